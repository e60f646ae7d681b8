#pragma once

#include <QList>
#include <QString>
#include <QTableWidget>

// The worker roster grid SS2. Columns and rows are numbered as the plant's
// rules number them: column 0 and row 0 are the headers and hold no worker,
// cells are 1-based.
class RosterGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit RosterGrid(QWidget* parent = nullptr);
    ~RosterGrid() override;

    void setMaxRows(int rows); // rows 1..rows
    int maxRows() const;
    void setRowHeightUnits(int row, int units); // the grid's row-height unit
    void setCellText(int col, int row, const QString& text);
    void clearCells(); // every cell empty, the rows kept
    QString cellText(int col, int row) const;
    void setColumnHidden(int col, bool hidden);
    void setFirstVisibleColumn(int col); // page 1: 1, page 2: 9
    int firstVisibleColumn() const;
    void setActiveCell(int col, int row); // (0, 0) marks no worker
    int activeCol() const;
    int activeRow() const;
    void suspendRepaint();
    void resumeRepaint();
    bool repaintSuspended() const;
signals:
    void cellTouched(int col, int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Cell;
    void applyPage();
    void makeCells(int fromRow);                 // items for the rows from fromRow (0-based) on
    qsizetype cellIndex(int col, int row) const; // -1 outside the grid
    void cellsChanged(int fromRow, int fromCol, int toRow, int toCol);

    QList<bool> hiddenColumns_; // by column 1..16 at index col - 1
    QList<QString> texts_;      // the cells' texts, by (row - 1) * columns + col - 1
    int firstVisible_ = 1;
    int activeCol_ = 0;
    int activeRow_ = 0;
};
