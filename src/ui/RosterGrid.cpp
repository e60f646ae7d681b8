#include "ui/RosterGrid.h"

#include "ui/StationWidgets.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace
{

constexpr int kGridColumns = 16;           // eight pairs: code column, display column
constexpr int kColumnsPerPage = 8;         // four pairs fill the visible width
constexpr double kPixelsPerRowUnit = 1.14; // five rows of 60 units fill the grid
constexpr int kHeaderHeight = 28;

// Shows a cell's CR LF as a line break; the cell keeps its exact text.
class RosterDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.userType() == QMetaType::QString)
            return QStyledItemDelegate::displayText(screenText(value.toString()), locale);
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

// A cell of the grid. Its text lives in the grid's own table of cell texts,
// so a roster load writes plain texts and the view hears of them once, rather
// than items being taken out, set and put back cell by cell.
class RosterGrid::Cell : public QTableWidgetItem
{
public:
    Cell(const RosterGrid* grid, qsizetype index) : grid_(grid), index_(index)
    {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setTextAlignment(Qt::AlignCenter);
    }
    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return grid_->texts_.value(index_);
        return QTableWidgetItem::data(role);
    }
    void setData(int role, const QVariant& value) override
    {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && index_ < grid_->texts_.size())
            const_cast<RosterGrid*>(grid_)->texts_[index_] = value.toString();
        QTableWidgetItem::setData(role, value); // tells the view
    }

private:
    const RosterGrid* grid_;
    qsizetype index_;
};

RosterGrid::RosterGrid(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(kGridColumns);
    setRowCount(5);
    makeCells(0);
    setItemDelegate(new RosterDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(true);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    horizontalHeader()->setHighlightSections(false);

    // The chosen worker's cell wears the team-selection colour.
    QPalette pal = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(0xA6, 0xA2, 0x55));
        pal.setColor(group, QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    }
    setPalette(pal);

    QStringList headers;
    for (int col = 1; col <= kGridColumns; ++col)
        headers << (col % 2 == 0 && col <= 8 ? QStringLiteral("%1검단실").arg(col / 2) : QString());
    setHorizontalHeaderLabels(headers);

    // The code columns never show.
    hiddenColumns_.resize(kGridColumns);
    for (int col = 1; col <= kGridColumns; ++col)
        hiddenColumns_[col - 1] = col % 2 == 1;
    for (int row = 1; row <= 5; ++row)
        setRowHeightUnits(row, 60);

    connect(this, &QTableWidget::cellClicked, this,
            [this](int row, int column) { emit cellTouched(column + 1, row + 1); });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        activeCol_ = row < 0 || column < 0 ? 0 : column + 1;
        activeRow_ = row < 0 || column < 0 ? 0 : row + 1;
    });
    applyPage();
}

RosterGrid::~RosterGrid() = default;

void RosterGrid::makeCells(int fromRow)
{
    // Rows gone take their texts along; rows added start empty.
    texts_.resize(qsizetype(rowCount()) * kGridColumns);
    for (int row = fromRow; row < rowCount(); ++row)
        for (int col = 0; col < kGridColumns; ++col)
            setItem(row, col, new Cell(this, qsizetype(row) * kGridColumns + col));
}

qsizetype RosterGrid::cellIndex(int col, int row) const
{
    // texts_ holds a text for every cell of the grid's rows (see makeCells).
    if (col < 1 || col > kGridColumns || row < 1 || qsizetype(row) * kGridColumns > texts_.size())
        return -1;
    return qsizetype(row - 1) * kGridColumns + (col - 1);
}

void RosterGrid::cellsChanged(int fromRow, int fromCol, int toRow, int toCol)
{
    if (repaintSuspended())
        return; // announced once when repaint resumes
    QAbstractItemModel* cells = model();
    emit cells->dataChanged(cells->index(fromRow, fromCol), cells->index(toRow, toCol));
}

void RosterGrid::setMaxRows(int rows)
{
    // The view must hear of rows coming and going, also while repaint is suspended.
    const bool quiet = model()->signalsBlocked();
    model()->blockSignals(false);
    const int before = rowCount();
    setRowCount(qMax(0, rows));
    makeCells(qMin(before, rowCount())); // rows that come back are empty
    model()->blockSignals(quiet);
}

int RosterGrid::maxRows() const
{
    return rowCount();
}

void RosterGrid::setRowHeightUnits(int row, int units)
{
    if (row >= 1 && row <= rowCount())
        setRowHeight(row - 1, qRound(units * kPixelsPerRowUnit));
}

void RosterGrid::setCellText(int col, int row, const QString& text)
{
    const qsizetype index = cellIndex(col, row);
    if (index < 0 || texts_[index] == text)
        return;
    texts_[index] = text;
    cellsChanged(row - 1, col - 1, row - 1, col - 1);
}

void RosterGrid::clearCells()
{
    for (QString& text : texts_)
        text.clear();
    // An empty grid marks no worker, as one emptied of its rows would not.
    setActiveCell(0, 0);
    if (rowCount() > 0)
        cellsChanged(0, 0, rowCount() - 1, columnCount() - 1);
}

QString RosterGrid::cellText(int col, int row) const
{
    const qsizetype index = cellIndex(col, row);
    return index < 0 ? QString() : texts_[index];
}

void RosterGrid::setColumnHidden(int col, bool hidden)
{
    if (col < 1 || col > columnCount() || hiddenColumns_[col - 1] == hidden)
        return;
    hiddenColumns_[col - 1] = hidden;
    applyPage();
}

void RosterGrid::setFirstVisibleColumn(int col)
{
    const int first = qBound(1, col, columnCount());
    if (first == firstVisible_) {
        // The page stands; only its start is brought back into view.
        horizontalScrollBar()->setValue(0);
        return;
    }
    firstVisible_ = first;
    applyPage();
}

int RosterGrid::firstVisibleColumn() const
{
    return firstVisible_;
}

void RosterGrid::applyPage()
{
    // A page is the eight columns from the first visible one; a column shows
    // when it is on the page and not hidden (the code columns always are).
    // The viewport is the grid less its frame (no scroll bars, no row header);
    // worked out here so the widths are right before the grid is first shown.
    const int viewWidth = width() - 2 * frameWidth();
    const int columnWidth = viewWidth / 4;
    int lastShown = -1;
    for (int col = 1; col <= columnCount(); ++col) {
        const bool hidden = hiddenColumns_.value(col - 1, false);
        const bool onPage = col >= firstVisible_ && col < firstVisible_ + kColumnsPerPage;
        QTableWidget::setColumnHidden(col - 1, hidden || !onPage);
        setColumnWidth(col - 1, columnWidth);
        if (!hidden && onPage)
            lastShown = col - 1;
    }
    if (lastShown >= 0)
        setColumnWidth(lastShown, viewWidth - 3 * columnWidth);
    horizontalScrollBar()->setValue(0);
}

void RosterGrid::setActiveCell(int col, int row)
{
    if (col < 1 || row < 1 || col > columnCount() || row > rowCount()) {
        clearSelection();
        setCurrentCell(-1, -1);
        activeCol_ = 0;
        activeRow_ = 0;
        return;
    }
    setCurrentCell(row - 1, col - 1);
    activeCol_ = col;
    activeRow_ = row;
}

int RosterGrid::activeCol() const
{
    return activeCol_;
}

int RosterGrid::activeRow() const
{
    return activeRow_;
}

void RosterGrid::suspendRepaint()
{
    if (repaintSuspended())
        return;
    setUpdatesEnabled(false);
    // Cell writes are not announced one by one while suspended: resuming
    // announces them all at once, and the grid is painted once.
    model()->blockSignals(true);
}

void RosterGrid::resumeRepaint()
{
    if (!repaintSuspended())
        return;
    QAbstractItemModel* cells = model();
    cells->blockSignals(false);
    if (rowCount() > 0 && columnCount() > 0)
        emit cells->dataChanged(cells->index(0, 0),
                                cells->index(rowCount() - 1, columnCount() - 1));
    setUpdatesEnabled(true);
}

bool RosterGrid::repaintSuspended() const
{
    return !updatesEnabled();
}

void RosterGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    applyPage();
}
