// Whatever an operator types, pastes or a scanner misreads into the truck
// field or a roll field, the real station answers with the rule's message and
// the database changes by the rows the rules allow, and no more.
#include "app/StationProgram.h"
#include "rules/RollMessages.h"
#include "station/WorkerRoster.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/RecordingMessageBox.h"
#include "ui/StationForm.h"

#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Each text is entered into the truck field and into both roll fields, once typed key by key and
// once pasted, so each entry here is tried four or more times.
QStringList corpus()
{
    const QString rtl = QStringLiteral("\u200F\u05E2\u05D1\u05E8\u05D9\u05EA\u200E 12");
    QStringList texts = {
        QStringLiteral("'"),
        QStringLiteral("''"),
        QStringLiteral("O'BRIEN"),
        QStringLiteral("\u2019\u2018"),
        QStringLiteral("\u02BC\uFF07\u2032"),
        QStringLiteral("%"),
        QStringLiteral("_"),
        QStringLiteral("%_%"),
        QStringLiteral(";"),
        QStringLiteral("--"),
        QStringLiteral("/*"),
        QStringLiteral("*/ --"),
        QStringLiteral("'; DELETE FROM MK_CHK_ROLLNUM; --"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("T") + QChar(0) + QStringLiteral("' OR ''='"),
        QStringLiteral("\x01\x02\x1b\x7f"),
        QStringLiteral("\t"),
        QStringLiteral("A\r\nB"),
        QStringLiteral("\uB864\uBC88\uD638"),
        QStringLiteral("\uD2B8\uB7ED 51\uAC00-1234"),
        rtl,
        QStringLiteral("\u202Eabc"),
        QStringLiteral("\\"),
        QStringLiteral("ISNULL("),
        QStringLiteral("GETDATE()"),
        QStringLiteral("NULL"),
        QString(),
        QStringLiteral(" "),
        QStringLiteral("             "),
        QStringLiteral("\u3000"),
    };
    // Pasted into a roll field, this long text meets the 13-character limit that the roll test
    // checks for every entry.
    texts << QStringLiteral("A'%_;-/*\uD55C").repeated(1250); // 10,000 characters pasted
    return texts;
}

// Names a shown box by comparing its text, title and icon with each RollMessages message; a box
// that matches none comes back as "other: " plus its text, so a failure shows what actually
// appeared.
QString boxName(const Message& m)
{
    using namespace RollMessages;
    const std::pair<const char*, Message> known[] = {
        {"B1", noBaseRoll()},           {"V1", noRollNumber()},      {"V2", sameRollTwice()},
        {"S1", existenceQueryFailed()}, {"S2", detailQueryFailed()}, {"V3", rollNotFound()},
        {"W1", registerQueryFailed()},  {"W2", alreadyRecorded()},   {"W3", insertFailed()},
        {"W4", deleteFailed()},
    };
    // All three parts must agree, and the first match in the table gives the name.
    for (const auto& [name, message] : known)
        if (message.text == m.text && message.title == m.title && message.icon == m.icon)
            return QString::fromLatin1(name);
    return QStringLiteral("other: ") + m.text;
}

// Drives a StationProgram inside the test process; every box it shows goes to the recording box
// instead of a real dialog.
class HostileInput : public ::testing::Test
{
protected:
    HostileInput() : plant(5)
    {
        // These are set before the station is built, so that it reads the plant folder's
        // configuration and database.
        qputenv("STATION_SYSTEM_DIR", plant.path().toUtf8());
        qputenv("ODBCSYSINI", plant.path().toUtf8());
        qputenv("FREETDSCONF", plant.path(QStringLiteral("freetds.conf")).toUtf8());
        // Rows of other loads that a wildcard or a broken quote would touch.
        for (const char* truck : {"", "T", "%", "'"})
            queryRows(plant.databasePath(),
                      QStringLiteral("INSERT INTO MK_CHK_ROLLNUM VALUES ('D%1', '2000/01/01', "
                                     "'%2', 'W1', 'N', '2000-01-01 00:00:00')")
                          .arg(queryRows(plant.databasePath(),
                                         QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM"))
                                   .first())
                          .arg(QString::fromLatin1(truck).replace(u'\'', QStringLiteral("''"))));
        // The form is loaded and shown before any test, so its fields take the key events.
        station = std::make_unique<StationProgram>(boxes);
        station->Form_Load();
        station->showStation();
    }
    ~HostileInput() override
    {
        // The station is destroyed first, while the environment it was started with is still set.
        station.reset();
        qunsetenv("STATION_SYSTEM_DIR");
    }

    // Returns the names of the boxes shown since the last call, in order, and clears them, so each
    // step checks only its own boxes.
    QStringList answers()
    {
        QStringList names;
        for (const Message& m : boxes.shown)
            names << boxName(m);
        boxes.clear();
        return names;
    }

    void chooseWorker()
    {
        StationForm& f = station->form();
        f.BTN_S(1)->click();
        // Picks cell (2, 1) of the roster, and the assert confirms that it selected W1.
        station->workers().SS2_Click(2, 1); // W1, first in the roster
        ASSERT_EQ(f.LBLWORK_CODE()->text(), QStringLiteral("W1"));
    }

    // Typed key by key as a keyboard or scanner would, or pasted whole.
    void enter(QLineEdit* field, const QString& text, bool pasted)
    {
        // Cleared first so that the previous case's text is not left in the field.
        field->clear();
        if (pasted)
            field->insert(text);
        else
            type(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // One key event per character, carrying the character, as a keyboard
    // or a scanner in keyboard mode sends it.
    static void type(QLineEdit* field, const QString& text)
    {
        for (const QChar c : text) {
            // Only printable ASCII from 0x21 to 0x7e gets a key code, taken from the upper-case
            // character: 'a' is sent as Qt::Key_A. A space, control characters and non-ASCII go as
            // Key_unknown but still carry their text.
            const bool ascii = c.unicode() > 0x20 && c.unicode() < 0x7f;
            QTest::sendKeyEvent(QTest::Click, field,
                                ascii ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
        }
    }

    PlantFolder plant;
    RecordingMessageBox boxes;
    std::unique_ptr<StationProgram> station;
};

TEST_F(HostileInput, TruckNumbersAreRecordedAsTypedAndCancelTakesOnlyThatRow)
{
    // Taken after the fixture's extra rows, so any change to those rows shows up in the final
    // comparison.
    const QString before = digestOf(plant.databasePath());
    StationForm& f = station->form();
    int cases = 0;
    for (bool pasted : {false, true}) {
        for (const QString& text : corpus()) {
            SCOPED_TRACE((pasted ? "pasted " : "typed ") + text.left(40).toStdString());
            chooseWorker();
            answers();
            enter(f.TXTTRUCK_NO(), text, pasted);
            // Read back from the field rather than taken from the corpus, because the stored row
            // is checked against what the field actually holds.
            const QString truck = f.TXTTRUCK_NO()->text();
            const bool nul = truck.contains(QChar(0));
            // A NUL fails every statement that carries it, as a whole.
            EXPECT_EQ(answers(), nul ? QStringList{"W1"} : QStringList());
            enter(f.TXTMEG_BARCODE(0), rollNumber(1), false);
            EXPECT_EQ(answers(), nul ? QStringList{"W3"} : QStringList());
            const QStringList mine = queryRows(
                plant.databasePath(),
                QStringLiteral("SELECT TRUCK_NO FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '%1'")
                    .arg(rollNumber(1)));
            EXPECT_EQ(mine, nul ? QStringList() : QStringList{truck});
            // Cancel must remove only this load's row, so the digest returns to its starting value
            // after every case.
            f.CmdMer_Cancel()->click();
            EXPECT_EQ(answers(), nul ? QStringList{"W4"} : QStringList());
            EXPECT_EQ(digestOf(plant.databasePath()), before);
            ++cases;
        }
    }
    recordFigure(QStringLiteral("hostile truck numbers (typed and pasted)"),
                 QString::number(cases));
}

TEST_F(HostileInput, RollFieldsGetTheRuleMessageAndChangeNothing)
{
    const QString before = digestOf(plant.databasePath());
    StationForm& f = station->form();
    chooseWorker();
    enter(f.TXTTRUCK_NO(), QStringLiteral("T9"), false);
    answers();
    int cases = 0;
    // The base roll field first; then, with a base roll accepted, the merge roll field.
    for (int index : {0, 1}) {
        // For the merge field, a valid base roll is accepted first without a box, and the digest
        // of that state becomes the reference.
        if (index == 1) {
            enter(f.TXTMEG_BARCODE(0), rollNumber(2), false);
            ASSERT_EQ(answers(), QStringList());
        }
        QLineEdit* field = f.TXTMEG_BARCODE(index);
        const QString afterBase = digestOf(plant.databasePath());
        for (bool pasted : {false, true}) {
            for (const QString& text : corpus()) {
                SCOPED_TRACE(QStringLiteral("field %1 %2 %3")
                                 .arg(index)
                                 .arg(pasted ? "pasted" : "typed", text.left(40))
                                 .toStdString());
                field->clear();
                if (pasted)
                    field->insert(text);
                else
                    type(field, text);
                // Read before Return and upper-cased; the expected box is worked out from this
                // text.
                const QString entered = field->text().toUpper();
                QTest::keyClick(field, Qt::Key_Return);
                QString trailingTrimmed = entered;
                while (trailingTrimmed.endsWith(u' '))
                    trailingTrimmed.chop(1);
                QString expected;
                if (index == 0 && trailingTrimmed.isEmpty())
                    expected = QStringLiteral("B1");
                else if (entered.isEmpty())
                    expected = QStringLiteral("V1");
                else if (entered.contains(QChar(0)))
                    expected = QStringLiteral("S1");
                else
                    expected = QStringLiteral("V3");
                EXPECT_EQ(answers(), QStringList{expected});
                EXPECT_LE(entered.size(), 13);
                // A refused roll must leave the database exactly as it was after the base roll.
                EXPECT_EQ(digestOf(plant.databasePath()), afterBase);
                ++cases;
            }
        }
    }
    // Cancelling the load removes base roll 2's row, which brings the digest back to the one taken
    // before the test.
    f.CmdMer_Cancel()->click();
    EXPECT_EQ(answers(), QStringList());
    EXPECT_EQ(digestOf(plant.databasePath()), before);
    recordFigure(QStringLiteral("hostile roll numbers (two fields, typed and pasted)"),
                 QString::number(cases));
}

} // namespace
