// The team roster in the worker grid, paging, and the choice of a worker.
#include "tests/station/RoadFixture.h"

#include "db/EmbeddedConnection.h"

#include <QApplication>
#include <QFile>
#include <QMap>

namespace
{

// The text the load's box must carry when the roster query fails, compared whole, so its padding
// spaces and CRLF breaks are part of what is checked.
const QString kServerErrorText =
    QStringLiteral(" 서버와의 연결이 원활하지 않습니다.  관리자에게 문의 하십시오.     \r\n\r\n "
                   "Server not connected, please contact the administrator     ");
// The text expected when a team has more workers than the grid holds; the 41-worker test below
// expects it once, with 40 workers kept.
const QString kTooManyText =
    QStringLiteral("등록된 작업자가 너무 많습니다.  관리자에게 문의 하십시오.     \r\n\r\nToo many "
                   "registered workers, please contact the administrator     ");

// The members used unqualified here (form, workers, ctx, messages, session, dir, addWorkers,
// execSql) come from the fixture; each test starts from it.
class WorkerRosterTest : public RoadFixture
{
protected:
    // The display cell text the tests expect for worker n: the name padded to two digits, CRLF,
    // then the code padded to three, e.g. display(7) gives "Worker 07\r\n(E007)".
    static QString display(int n)
    {
        return QStringLiteral("Worker %1\r\n(E%2)")
            .arg(n, 2, 10, QLatin1Char('0'))
            .arg(n, 3, 10, QLatin1Char('0'));
    }
    // The display cell of worker n (1-based, in name order).
    static int colOf(int n) { return 2 * ((n - 1) / 5) + 2; }
    // Workers fill five rows down a column pair, then move to the next pair. Worker 21 gives colOf
    // = 2 * 4 + 2 = 10 and rowOf = 1, the first cell of the second page; worker 20 gives (8, 5).
    static int rowOf(int n) { return (n - 1) % 5 + 1; }

    // The roster grid is the form's SS2; every check reads it through here.
    RosterGrid* grid() const { return form.SS2(); }

    // The team-group button the operator selected, as the state keeps it and
    // the button shows it.
    void selectTeam(int index)
    {
        // The state is set before the button so the team code the state keeps and the highlighted
        // button agree when a test reads either.
        ctx.state.teamSelected(index);
        selectTeamButton(index);
    }
    // The worker chosen before (none for an empty code, as a team-group
    // button leaves it), as the state keeps it and the panel shows it.
    void chosenBefore(const QString& code, const QString& name)
    {
        // An empty code clears the choice instead of recording a worker with an empty code.
        if (code.isEmpty())
            ctx.state.workerCleared();
        else
            ctx.state.rosterTouched(code, name);
        // Pushes the state just set into the panel's labels, as the panel would show it.
        workers.showWorker();
    }

    // Checks the display cell and the code cell left of it for workers 1 to count.
    void expectWorkersFilled(int count)
    {
        for (int n = 1; n <= count; ++n) {
            EXPECT_EQ(grid()->cellText(colOf(n), rowOf(n)), display(n)) << "worker " << n;
            EXPECT_EQ(grid()->cellText(colOf(n) - 1, rowOf(n)),
                      QStringLiteral("E%1").arg(n, 3, 10, QLatin1Char('0')));
        }
    }
};

// Twenty workers fill four column pairs of five rows, exactly one page (columns 1 to 8), so there
// is no page label and both move buttons stay hidden.
TEST_F(WorkerRosterTest, TwentyWorkersFitOnePage)
{
    addWorkers(QStringLiteral("2060"), 20);
    workers.LoadTeamRoster(QStringLiteral("2060"));

    EXPECT_EQ(messages.count(), 0);
    expectWorkersFilled(20);
    EXPECT_EQ(grid()->cellText(colOf(20), rowOf(20)), display(20));
    EXPECT_EQ(colOf(20), 8);
    // Column 10 is where a 21st worker would go; it stays empty.
    EXPECT_TRUE(grid()->cellText(10, 1).isEmpty());
    EXPECT_EQ(grid()->maxRows(), 5);
    EXPECT_EQ(grid()->firstVisibleColumn(), 1);
    EXPECT_TRUE(form.lblEMP_PAGE()->text().isEmpty());
    EXPECT_TRUE(form.cmdMOVE(0)->isHidden());
    EXPECT_TRUE(form.cmdMOVE(1)->isHidden());
    // The grid's own columns count from 0: plant column c is grid column c - 1.
    for (int col = 1; col <= 15; col += 2)
        EXPECT_TRUE(grid()->QTableView::isColumnHidden(col - 1)) << "code column " << col;
    // Code columns (odd, checked just above) stay hidden while display columns 2 to 8 are shown.
    for (int col = 2; col <= 8; col += 2)
        EXPECT_FALSE(grid()->QTableView::isColumnHidden(col - 1)) << "display column " << col;
    // No worker was chosen, so no cell is marked.
    EXPECT_EQ(grid()->activeCol(), 0);
    EXPECT_EQ(grid()->activeRow(), 0);
    // The load leaves the grid repainting after filling it.
    EXPECT_FALSE(grid()->repaintSuspended());
}

// A 21st worker starts a second page at column 9; button 0 moves forward and button 1 back, so on
// page 1 only the forward one is enabled.
TEST_F(WorkerRosterTest, TwentyOneWorkersTakeTwoPages)
{
    addWorkers(QStringLiteral("2060"), 21);
    workers.LoadTeamRoster(QStringLiteral("2060"));

    expectWorkersFilled(21);
    EXPECT_EQ(grid()->cellText(10, 1), display(21));
    EXPECT_EQ(grid()->firstVisibleColumn(), 1);
    EXPECT_EQ(form.lblEMP_PAGE()->text(), QStringLiteral("1/2"));
    EXPECT_FALSE(form.cmdMOVE(0)->isHidden());
    EXPECT_FALSE(form.cmdMOVE(1)->isHidden());
    EXPECT_TRUE(form.cmdMOVE(0)->isEnabled());
    EXPECT_FALSE(form.cmdMOVE(1)->isEnabled());

    // Page 2 starts at column 9, the code column of worker 21 (colOf(21) - 1).
    workers.cmdMOVE_Click(0);
    EXPECT_EQ(grid()->firstVisibleColumn(), 9);
    EXPECT_EQ(form.lblEMP_PAGE()->text(), QStringLiteral("2/2"));
    EXPECT_FALSE(form.cmdMOVE(0)->isEnabled());
    EXPECT_TRUE(form.cmdMOVE(1)->isEnabled());
    // Back to page 1; the enabled states swap back with the label.
    workers.cmdMOVE_Click(1);
    EXPECT_EQ(grid()->firstVisibleColumn(), 1);
    EXPECT_EQ(form.lblEMP_PAGE()->text(), QStringLiteral("1/2"));
    // Paging only scrolls; the cells are not refilled.
    EXPECT_EQ(grid()->cellText(10, 1), display(21)) << "paging leaves the content";
}

// Opening the panel with a worker chosen on page 2 must scroll there and mark that worker's cell.
TEST_F(WorkerRosterTest, ChosenWorkerOnPageTwoIsShownAndMarked)
{
    addWorkers(QStringLiteral("2056"), 21);
    selectTeam(3);
    // The name is given with spaces around it; the marking still finds worker 21 at cell (10, 1).
    chosenBefore(QStringLiteral("E021"), QStringLiteral("  ") + display(21) + QStringLiteral(" "));

    // Opening the panel loads the highlighted team, button 3, which the button test below names as
    // 2056.
    workers.LBLWORKER_Click();

    EXPECT_EQ(grid()->firstVisibleColumn(), 9);
    EXPECT_EQ(form.lblEMP_PAGE()->text(), QStringLiteral("2/2"));
    // Worker 21's display cell, (10, 1), is the marked one, so the grid shows page 2.
    EXPECT_EQ(grid()->activeCol(), 10);
    EXPECT_EQ(grid()->activeRow(), 1);
    EXPECT_TRUE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_EQ(backColorValue(form.cmdWORKER_TEAM(3)), kSelectedColor);
}

// A team of 41 gets the too-many box and keeps only 40 workers, two full pages of columns 1 to 16.
TEST_F(WorkerRosterTest, FortyOneWorkersAreCutToForty)
{
    // A worker of another team was marked by the load before.
    addWorker(QStringLiteral("2052"), QStringLiteral("K001"), QStringLiteral("Kim"));
    // Worker K002 sits at row 2 of team 2052, so loading that team with K002 chosen marks row 2.
    addWorker(QStringLiteral("2052"), QStringLiteral("K002"), QStringLiteral("Lan"));
    chosenBefore(QStringLiteral("K002"), QStringLiteral("Lan\r\n(K002)"));
    workers.LoadTeamRoster(QStringLiteral("2052"));
    ASSERT_EQ(grid()->activeRow(), 2);
    // The choice is cleared before the large load, so any mark left at row 2 would come from the
    // earlier load.
    chosenBefore(QString(), QString());

    addWorkers(QStringLiteral("2060"), 41);
    // Taken when the box is shown: cell (2, 1), the current row and the marked row. "-10" means an
    // empty cell, current row -1 and marked row 0, so the grid was emptied and unmarked before the
    // box appeared.
    messages.snapshot = [this] {
        return grid()->cellText(2, 1) + QString::number(grid()->currentRow()) +
               QString::number(grid()->activeRow());
    };

    workers.LoadTeamRoster(QStringLiteral("2060"));

    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, kTooManyText);
    EXPECT_EQ(messages.last().title, QStringLiteral("Server Error"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_EQ(messages.snapshots.first(), QStringLiteral("-10"))
        << "the box comes before any row, and the last team's worker is no longer marked";
    expectWorkersFilled(40);
    // Worker 40 lands at colOf = 2 * 7 + 2 = 16, rowOf = 5, the last cell of page 2.
    EXPECT_EQ(grid()->cellText(16, 5), display(40));
    EXPECT_EQ(form.lblEMP_PAGE()->text(), QStringLiteral("1/2"));
    EXPECT_FALSE(form.cmdMOVE(0)->isHidden());
    EXPECT_FALSE(grid()->repaintSuspended());
}

// Team 2054's only worker is added with an extra "1" argument and must not be listed; the empty
// load must clear cells and mark but not paging.
TEST_F(WorkerRosterTest, TeamWithoutActiveWorkersEmptiesTheGridOnly)
{
    addWorkers(QStringLiteral("2060"), 21);
    addWorker(QStringLiteral("2054"), QStringLiteral("E900"), QStringLiteral("Retired"),
              QStringLiteral("1"));
    // Worker 3 chosen before the 2060 load, so its display cell (2, 3) is marked and stays marked
    // after paging to page 2.
    chosenBefore(QStringLiteral("E003"), display(3));
    workers.LoadTeamRoster(QStringLiteral("2060"));
    workers.cmdMOVE_Click(0);
    ASSERT_EQ(grid()->activeCol(), 2);
    ASSERT_EQ(grid()->activeRow(), 3);

    // The load of a team with nothing to show.
    workers.LoadTeamRoster(QStringLiteral("2054"));

    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(grid()->maxRows(), 5);
    // All 16 columns by 5 rows, including where team 2060's workers were.
    for (int col = 1; col <= 16; ++col)
        for (int row = 1; row <= 5; ++row)
            EXPECT_TRUE(grid()->cellText(col, row).isEmpty()) << col << "," << row;
    // The page state of the previous load stays.
    EXPECT_EQ(form.lblEMP_PAGE()->text(), QStringLiteral("2/2"));
    // The page 2 scroll from the move above is not reset.
    EXPECT_EQ(grid()->firstVisibleColumn(), 9);
    EXPECT_FALSE(form.cmdMOVE(0)->isHidden());
    // The mark of worker 3 is gone with the cells.
    EXPECT_EQ(grid()->activeCol(), 0);
    EXPECT_EQ(grid()->activeRow(), 0);
}

// Reloads must not leave cells of an earlier, larger team.
TEST_F(WorkerRosterTest, EachLoadShowsOnlyItsOwnTeamAlsoWhenLoadedAgain)
{
    // The grid keeps its cell items from load to load: a smaller team after a
    // larger one, the same team again, and the larger one back must each
    // leave exactly their own workers, in the cells and in what the view shows.
    addWorkers(QStringLiteral("2060"), 21);
    addWorker(QStringLiteral("2054"), QStringLiteral("K1"), QStringLiteral("Kim"));
    addWorker(QStringLiteral("2054"), QStringLiteral("K2"), QStringLiteral("Lee"));
    // Only the worker panel is shown, so the grid is in view while the loads run.
    showOnly({form.SPWORKER()});
    // Checks every cell of the 16 by 5 grid both by cellText and by the model's data; cells
    // missing from the map must be empty, since value() gives an empty string for them.
    const auto expectOnly = [this](const QMap<QPair<int, int>, QString>& cells) {
        for (int col = 1; col <= 16; ++col)
            for (int row = 1; row <= 5; ++row) {
                const QString want = cells.value({col, row});
                EXPECT_EQ(grid()->cellText(col, row), want) << col << "," << row;
                // The model counts rows and columns from 0, while the grid's plant cells count
                // from 1.
                const QModelIndex index = grid()->model()->index(row - 1, col - 1);
                EXPECT_EQ(grid()->model()->data(index).toString(), want) << col << "," << row;
            }
    };
    // Team 2060's 21 workers placed by colOf and rowOf, code cell left of each display cell.
    QMap<QPair<int, int>, QString> large;
    for (int n = 1; n <= 21; ++n) {
        large[{colOf(n), rowOf(n)}] = display(n);
        large[{colOf(n) - 1, rowOf(n)}] = QStringLiteral("E%1").arg(n, 3, 10, QLatin1Char('0'));
    }
    // Team 2054's two workers in the first column pair, codes as given without padding.
    const QMap<QPair<int, int>, QString> small = {{{1, 1}, QStringLiteral("K1")},
                                                  {{2, 1}, QStringLiteral("Kim\r\n(K1)")},
                                                  {{1, 2}, QStringLiteral("K2")},
                                                  {{2, 2}, QStringLiteral("Lee\r\n(K2)")}};

    // Larger then smaller, the same smaller again, then the larger back.
    for (const QString& team : {QStringLiteral("2060"), QStringLiteral("2054"),
                                QStringLiteral("2054"), QStringLiteral("2060")}) {
        SCOPED_TRACE(team.toStdString());
        workers.LoadTeamRoster(team);
        // Lets queued view updates run before the model and cells are compared.
        QApplication::processEvents();
        expectOnly(team == QLatin1String("2060") ? large : small);
        EXPECT_FALSE(grid()->repaintSuspended());
    }
    EXPECT_EQ(messages.count(), 0);
}

// A query that fails on the second load reports the server error and leaves the first load's
// cells.
TEST_F(WorkerRosterTest, FailedQueryKeepsTheGrid)
{
    addWorkers(QStringLiteral("2060"), 3);
    workers.LoadTeamRoster(QStringLiteral("2060"));
    // With the worker table gone, the next load's query can only fail.
    ASSERT_TRUE(execSql(QStringLiteral("DROP TABLE TCFUSER")));

    workers.LoadTeamRoster(QStringLiteral("2060"));

    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, kServerErrorText);
    EXPECT_EQ(messages.last().title, QStringLiteral("Server Error"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    // Worker 3 of the first load is still shown.
    EXPECT_EQ(grid()->cellText(2, 3), display(3));
}

// A deleted database file is reported when the panel opens, and the panel opens anyway.
TEST_F(WorkerRosterTest, LostConnectionIsReportedAndReopeningCarriesOn)
{
    addWorkers(QStringLiteral("2060"), 3);
    selectTeam(1);
    // As the last test shows, a team-group button loads 2060 whatever its index, so the grid holds
    // 2060's three workers before the file goes.
    workers.cmdWORKER_TEAM_Click(1);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("plant.db"))));
    session.Connection().embedded->takeInFileNotes(); // as the watch's thread does a moment later

    // Opening the panel loads again and meets the lost file.
    workers.LBLWORKER_Click();

    ASSERT_EQ(messages.count(), 1);
    // The lost file is reported under a different title and icon from the query failure above.
    EXPECT_EQ(messages.last().title, QStringLiteral("자료 관리"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Exclamation);
    EXPECT_FALSE(messages.last().text.isEmpty());
    EXPECT_TRUE(form.isPanelVisible(form.SPWORKER())) << "the panel is shown all the same";
    EXPECT_EQ(grid()->cellText(2, 3), display(3));
    EXPECT_FALSE(grid()->repaintSuspended());
}

// A grid some earlier load left frozen is not left so by a load the
// database cannot give: every later roster would be hidden behind it.
TEST_F(WorkerRosterTest, ALoadTheDatabaseCannotGiveLeavesTheGridRepainting)
{
    // A load that fails for the lost file must still resume painting a grid left suspended before
    // it.
    addWorkers(QStringLiteral("2060"), 3);
    workers.LoadTeamRoster(QStringLiteral("2060"));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("plant.db"))));
    session.Connection().embedded->takeInFileNotes(); // as the watch's thread does a moment later
    // Frozen here by the test, as an earlier load could leave it.
    grid()->suspendRepaint();

    workers.LoadTeamRoster(QStringLiteral("2060"));

    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().title, QStringLiteral("자료 관리"));
    EXPECT_FALSE(grid()->repaintSuspended());
    EXPECT_EQ(grid()->cellText(2, 3), display(3)) << "the grid keeps what it showed";
}

// Spaces around the code are kept in the hidden code cell but trimmed from both parts of the
// display text.
TEST_F(WorkerRosterTest, SpacesAroundNameAndCode)
{
    addWorker(QStringLiteral("2060"), QStringLiteral(" 123  "), QStringLiteral("  Lan "));
    workers.LoadTeamRoster(QStringLiteral("2060"));
    EXPECT_EQ(grid()->cellText(1, 1), QStringLiteral(" 123  ")) << "the code cell keeps them";
    EXPECT_EQ(grid()->cellText(2, 1), QStringLiteral("Lan\r\n(123)"));

    // Text left in the truck field; choosing a worker must empty it for a new load.
    form.TXTTRUCK_NO()->setText(QStringLiteral("old truck"));
    // Touches the display cell of worker 1.
    workers.SS2_Click(2, 1);

    EXPECT_EQ(form.LBLWORK_CODE()->text(), QStringLiteral("123"));
    EXPECT_EQ(form.LBLWORKER()->text(), QStringLiteral("Lan\r\n(123)"));
    // Choosing a worker closes the roster and opens the checking panel.
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_TRUE(form.isPanelVisible(form.SPFAB_MERGE()));
    EXPECT_TRUE(form.TXTTRUCK_NO()->isEnabled());
    EXPECT_TRUE(form.TXTTRUCK_NO()->text().isEmpty());
    // Focus goes to the emptied truck field.
    EXPECT_EQ(form.focusWidget(), form.TXTTRUCK_NO());
}

// The worker a touch chooses is the one the roster was loaded with: what the
// grid's cells hold is only shown, never read back.
TEST_F(WorkerRosterTest, TheTouchChoosesFromTheLoadedRosterNotFromTheCells)
{
    // Six workers put worker 6 at colOf = 4, rowOf = 1, the first cell of the second column pair.
    addWorkers(QStringLiteral("2060"), 6);
    workers.LoadTeamRoster(QStringLiteral("2060"));
    ASSERT_EQ(workers.roster().size(), 6);
    // Both cells of worker 6 are overwritten before the touch.
    grid()->setCellText(3, 1, QStringLiteral("X999"));
    grid()->setCellText(4, 1, QStringLiteral("Somebody else"));

    workers.SS2_Click(4, 1);

    // The touch gives worker 6 from the loaded roster, not the overwritten cells.
    EXPECT_EQ(form.LBLWORK_CODE()->text(), QStringLiteral("E006"));
    EXPECT_EQ(form.LBLWORKER()->text(), display(6));
    EXPECT_EQ(ctx.state.workerCode(), QStringLiteral("E006"));
}

// Cell (4, 2) would hold worker 7, so with two workers it is empty.
TEST_F(WorkerRosterTest, TouchOnAnEmptyCell)
{
    addWorkers(QStringLiteral("2060"), 2);
    workers.LoadTeamRoster(QStringLiteral("2060"));
    showOnly({form.SPWORKER()});
    chosenBefore(QString(), QString()); // as a team-group button leaves it

    // No worker chosen yet: the checking panel opens, the truck field stays shut.
    workers.SS2_Click(4, 2);
    // With nothing chosen the code label stays empty, yet the panels still switch.
    EXPECT_TRUE(form.LBLWORK_CODE()->text().isEmpty());
    EXPECT_TRUE(form.isPanelVisible(form.SPFAB_MERGE()));
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_FALSE(form.TXTTRUCK_NO()->isEnabled());

    // A worker chosen before stays chosen; the truck field is emptied for a new load.
    chosenBefore(QStringLiteral("E001"), display(1));
    form.TXTTRUCK_NO()->setText(QStringLiteral("29A"));
    form.showPanel(form.SPWORKER());
    // Touching the same empty cell again, now with a worker chosen.
    workers.SS2_Click(4, 2);
    EXPECT_EQ(form.LBLWORK_CODE()->text(), QStringLiteral("E001"));
    EXPECT_EQ(form.LBLWORKER()->text(), display(1));
    // The choice stays and the truck field is emptied and opened.
    EXPECT_TRUE(form.TXTTRUCK_NO()->text().isEmpty());
    EXPECT_TRUE(form.TXTTRUCK_NO()->isEnabled());
}

// Button index 0 means none highlighted and gives an empty team code; 1 to 4 give the codes in the
// table.
TEST_F(WorkerRosterTest, HighlightedButtonNamesTheTeam)
{
    const char* codes[] = {"", "2052", "2054", "2056", "2058"};
    for (int index = 0; index <= 4; ++index) {
        // Each call highlights one button and must leave the others in the normal colour.
        selectTeam(index); // 0: none highlighted
        EXPECT_EQ(workers.CurrentTeamCode(), QString::fromLatin1(codes[index]));
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(backColorValue(form.cmdWORKER_TEAM(i)),
                      i == index ? kSelectedColor : kNormalColor);
    }
}

// Opening the panel from the checking panel loads the highlighted team, 2056, not 2060.
TEST_F(WorkerRosterTest, ReopeningLoadsTheHighlightedTeam)
{
    addWorkers(QStringLiteral("2060"), 2);
    addWorker(QStringLiteral("2056"), QStringLiteral("C1"), QStringLiteral("Team three"));
    selectTeam(3);
    showOnly({form.SPFAB_MERGE()});

    workers.SPWORKER_Click();

    EXPECT_EQ(grid()->cellText(2, 1), QStringLiteral("Team three\r\n(C1)"));
    // Only one worker is listed, so 2060's workers were not loaded.
    EXPECT_TRUE(grid()->cellText(2, 2).isEmpty());
    EXPECT_TRUE(form.isPanelVisible(form.SPWORKER()));

    // Closing returns to the checking panel without clearing the grid.
    workers.BTNCLOSE_Click();
    EXPECT_FALSE(form.isPanelVisible(form.SPWORKER()));
    EXPECT_TRUE(form.isPanelVisible(form.SPFAB_MERGE()));
    EXPECT_EQ(grid()->cellText(2, 1), QStringLiteral("Team three\r\n(C1)"));
}

// Button 2 loads 2060's worker even though team 2054 has one too.
TEST_F(WorkerRosterTest, TeamButtonLoadsWorkTeam2060)
{
    addWorkers(QStringLiteral("2060"), 1);
    addWorker(QStringLiteral("2054"), QStringLiteral("B1"), QStringLiteral("Team two"));
    workers.cmdWORKER_TEAM_Click(2);
    EXPECT_EQ(grid()->cellText(2, 1), display(1));
    EXPECT_EQ(backColorValue(form.cmdWORKER_TEAM(2)), kSelectedColor);
    EXPECT_EQ(backColorValue(form.cmdWORKER_TEAM(1)), kNormalColor);
    // Focus moves to Picture1 after the click.
    EXPECT_EQ(form.focusWidget(), form.Picture1());
    // The form is never shown in the test, so the button stays hidden though highlighted.
    EXPECT_TRUE(form.cmdWORKER_TEAM(2)->isHidden()) << "never shown";
}

} // namespace
