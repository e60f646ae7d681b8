#include "station/RollChecking.h"

#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/PlantText.h"
#include "db/DbRecordset.h"
#include "db/DbTransaction.h"
#include "rules/RollMessages.h"
#include "rules/RollRules.h"
#include "rules/RollStatements.h"
#include "rules/RollValues.h"
#include "station/KeyCodes.h"
#include "station/StationContext.h"
#include "ui/StationForm.h"

#include <utility>
#include <vector>

namespace
{

// Display elements of a roll: 8..19 take columns 0..11 of the detail row.
constexpr int kFirstValueElement = 8;
constexpr int kLotElement = 12;
constexpr int kFirstCodeElement = 16; // yarn type, TG, TF, TFS
constexpr int kLastElement = 19;

// Columns of the detail row that the status and loop-length tests read.
constexpr int kShippedColumn = 12;    // CHULHA_STATUS
constexpr int kCheckColumn = 13;      // CHK_STATUS
constexpr int kTgColumn = 9;          // TG weave code
constexpr int kLoopLengthColumn = 16; // F, B, T follow

QLabel* display(const StationForm& form, qint16 index, int element)
{
    return index == kBaseRoll ? form.LBLSTD(element) : form.LBLMRG(element);
}

// What the tests read of the roll on the detail row, as the panel shows it.
RollRules::RollFacts factsOfRow(DbRecordset& rs)
{
    RollRules::RollFacts facts;
    facts.lot = rs.FieldValue(kLotElement - kFirstValueElement);
    for (int k = 0; k < 4; ++k)
        facts.codes[size_t(k)] = rs.FieldValue(kFirstCodeElement - kFirstValueElement + k);
    for (int k = 0; k < 3; ++k)
        facts.loops[size_t(k)] =
            RollValues::generalNumberText(rs.FieldValue(kLoopLengthColumn + k));
    facts.shipped = rs.FieldValue(kShippedColumn);
    facts.checkStatus = rs.FieldValue(kCheckColumn);
    facts.tgCode = rs.FieldValue(kTgColumn);
    return facts;
}

// Clears the value elements of both rolls: texts empty, weights "0", and the
// codes only when asked (a work-team change leaves them).
void clearRollDisplays(StationForm& form, bool codesToo)
{
    for (qint16 index : {kBaseRoll, kMergeRoll}) {
        for (int element = kFirstValueElement; element <= kLotElement; ++element)
            display(form, index, element)->clear();
        for (int element = kLotElement + 1; element < kFirstCodeElement; ++element)
            display(form, index, element)->setText(QStringLiteral("0"));
        if (codesToo) {
            for (int element = kFirstCodeElement; element <= kLastElement; ++element)
                display(form, index, element)->clear();
        }
    }
}

// The number of check rows of a roll number, or why the query failed.
Result<qint16> recordedCount(DbRecordset& rs, const QString& rollField)
{
    if (const Result<> opened = rs.OpenQuery(RollStatements::checkDuplicateQuery(rollField));
        !opened)
        return Result<qint16>::failure(opened);
    return RollValues::toInt16(rs.FieldValue(0));
}

} // namespace

RollChecking::RollChecking(StationContext& context)
    : ctx_(context), feedback_(context.form, [this](ScanCue cue) {
          if (ctx_.playTone)
              ctx_.playTone(cue);
      })
{
}

void RollChecking::refuse(const Message& message, qint16 index)
{
    feedback_.refused(index);
    ctx_.messages.show(message);
}

void RollChecking::RollFieldKeyed(qint16 index)
{
    feedback_.keyed(index);
}

// ---- Roll lookup and validation ----

void RollChecking::TXTMEG_BARCODE_KeyDown(qint16 index, int keyCode, int /*shift*/)
{
    if (keyCode != kEnterKey) {
        feedback_.keyed(index);
        return;
    }
    QLineEdit* field = ctx_.form.TXTMEG_BARCODE(index);
    field->setText(field->text().toUpper());
    ProcessRollEntry(index);
}

void RollChecking::ProcessRollEntry(qint16 index)
{
    StationForm& form = ctx_.form;
    StationState& state = ctx_.state;
    QLineEdit* base = form.TXTMEG_BARCODE(kBaseRoll);
    QLineEdit* merge = form.TXTMEG_BARCODE(kMergeRoll);
    const ScanStart start = state.scanStart(index, base->text(), merge->text());
    // A closed field takes no key, so no scan comes from it.
    if (start == ScanStart::FieldClosed)
        return;
    feedback_.startScan();

    if (start == ScanStart::NoBaseRoll) {
        refuse(RollMessages::noBaseRoll(), kBaseRoll);
        merge->clear();
        // After OK or Cancel the base roll field is closed and cannot take the
        // focus; a new load starts with the choice of a worker, so the focus
        // goes to the worker button then.
        if (state.open().baseRoll)
            base->setFocus();
        else
            form.LBLWORKER()->setFocus();
        return;
    }

    if (!ValidateRoll(index))
        return;

    // The load's worker, truck and base roll are fixed from the first accepted roll on.
    state.truckTyped(form.TXTTRUCK_NO()->text());
    if (!state.rollPassed())
        return; // the look-up let no roll pass
    showOpenInputs();

    // Whether or not a row was written, the operator moves on to the next roll;
    // a refusal was shown by the register.
    if (RegisterRollCheck(index))
        feedback_.accepted(index);

    state.mergeOpened();
    showOpenInputs();
    form.Rev_barcode()->setText(merge->text());
    merge->clear();
    merge->setFocus();
}

bool RollChecking::ValidateRoll(qint16 index)
{
    StationForm& form = ctx_.form;
    StationState& state = ctx_.state;
    DbRecordset& rs = ctx_.QueryRs;
    QLineEdit* field = form.TXTMEG_BARCODE(index);
    // A refused roll stays on show, selected: the scanner's next characters
    // replace it instead of being added to it (and cut at 13 characters, which
    // would check the refused roll again). Keypad keys still add to the text.
    const auto refuseRoll = [&](const Message& message, bool focus) {
        refuse(message, index);
        if (focus)
            field->setFocus();
        field->selectAll();
        return false;
    };

    field->setText(field->text().toUpper());

    switch (state.scanStart(index, form.TXTMEG_BARCODE(kBaseRoll)->text(),
                            form.TXTMEG_BARCODE(kMergeRoll)->text())) {
    case ScanStart::FieldClosed: // nothing comes from a closed field
        return false;
    case ScanStart::NoBaseRoll: // told by ProcessRollEntry
    case ScanStart::LookUp:
        break;
    case ScanStart::NoRollNumber:
        return refuseRoll(RollMessages::noRollNumber(), true);
    case ScanStart::SameRollTwice:
        refuse(RollMessages::sameRollTwice(), index);
        field->clear();
        field->setFocus();
        return false;
    }

    // The existence query and the detail query travel together (one round
    // trip to the plant's server) and are answered in their order: a roll
    // the first does not find is not found, whatever the second returned
    // (the embedded engine does not ask it). A request the server refuses
    // whole (SQL Server compiles it whole before anything runs) answered
    // nothing: the existence query's failure. Across a network the duplicate
    // test travels with them, so a roll refused as recorded costs that one
    // round trip too; its answer waits for the register, after the roll's
    // own tests, as it always has.
    std::vector<Statement> lookUp = {RollStatements::rollExistenceQuery(field->text()),
                                     RollStatements::rollDetailQuery(field->text())};
    recordedAtLookUp_.reset();
    const bool duplicateTestToo = rs.AcrossNetwork();
    if (duplicateTestToo)
        lookUp.push_back(RollStatements::checkDuplicateQuery(field->text()));
    const DbRecordset::Answered looked = rs.OpenQueries(lookUp);
    if (looked.statements < 1)
        return refuseRoll(RollMessages::existenceQueryFailed(), false);
    if (rs.IsEOF()) {
        return refuseRoll(RollMessages::rollNotFound(), true);
    }

    if (looked.statements < 2)
        return refuseRoll(RollMessages::detailQueryFailed(), false);
    if (duplicateTestToo) {
        if (looked.statements < 3) {
            recordedAtLookUp_ = Result<qint16>::failure(looked.outcome);
        } else {
            rs.ShowResult(2);
            recordedAtLookUp_ = RollValues::toInt16(rs.FieldValue(0));
        }
    }
    rs.ShowResult(1);
    if (rs.IsEOF()) {
        return refuseRoll(RollMessages::rollNotFound(), true);
    }

    // The roll's data stays on display even when a test below refuses it.
    const RollRules::RollFacts roll = factsOfRow(rs);
    for (int column = 0; column <= kLastElement - kFirstValueElement; ++column)
        display(form, index, kFirstValueElement + column)->setText(rs.FieldValue(column));
    form.LblLL_F(index)->setText(roll.loops[0]);
    form.LblLL_B(index)->setText(roll.loops[1]);
    form.LblLL_T(index)->setText(roll.loops[2]);

    const std::optional<ScanRefusal> refusal = state.lookedUp(index, roll);
    if (!refusal)
        return true;
    if (refusal->differences)
        feedback_.showDifferences(*refusal->differences, state.base(), state.merge());
    return refuseRoll(RollRules::messageOf(refusal->refusal), refusal->focusBack);
}

// ---- Check register ----

void RollChecking::TXTTRUCK_NO_KeyDown(int keyCode, int /*shift*/)
{
    // The key has not changed the field yet: the truck is the text before it.
    ctx_.state.truckTyped(ctx_.form.TXTTRUCK_NO()->text());
    if (keyCode == kEnterKey) {
        // The truck number is not tested: an empty truck field opens a load too.
        ctx_.state.truckEntered();
        showOpenInputs();
        ctx_.form.TXTMEG_BARCODE(kBaseRoll)->setFocus();
    }
    RefreshRollCount();
}

void RollChecking::RefreshRollCount()
{
    DbRecordset& rs = ctx_.QueryRs;
    const LoadKey key = ctx_.state.key();
    const Statement sql = RollStatements::checkCountQuery(key.checkDate, key.truck, key.workerCode);
    if (!rs.OpenQuery(sql)) {
        refuse(RollMessages::registerQueryFailed());
        return;
    }
    const qint16 count = RollValues::toInt16(rs.FieldValue(0));
    ctx_.form.LBLROLL1()->setText(QString::number(count));
}

void RollChecking::showOpenInputs()
{
    StationForm& form = ctx_.form;
    const OpenInputs& open = ctx_.state.open();
    // In this order: closing the field that has the focus hands it on.
    form.LBLWORKER()->setEnabled(open.worker);
    form.TXTTRUCK_NO()->setEnabled(open.truck);
    form.TXTMEG_BARCODE(kBaseRoll)->setEnabled(open.baseRoll);
    form.TXTMEG_BARCODE(kMergeRoll)->setEnabled(open.mergeRoll);
}

// A roll number is recorded once in the whole table, also when two stations
// scan the same roll at the same moment. So the duplicate test runs inside the
// write transaction: on the embedded engine BeginTrans takes the database's
// write lock at once, and a second station's transaction waits until this one
// has committed, then finds the row. On an engine where the transaction does
// not exclude a concurrent test, the unique roll number of the check table is
// the backstop: the second insert fails, and a fresh duplicate test tells a
// roll recorded meanwhile by another station (reported as already recorded)
// from a real failure to write. When the lock stays busy past the wait, the
// statements still run without it: the duplicate test may then tell the
// operator the roll is recorded, and the unique roll number keeps the insert
// from adding a second row.
bool RollChecking::RegisterRollCheck(qint16 index)
{
    StationForm& form = ctx_.form;
    DbRecordset& rs = ctx_.QueryRs;
    const QString rollField = form.TXTMEG_BARCODE(index)->text();

    if (std::optional<Result<qint16>> recorded = std::exchange(recordedAtLookUp_, std::nullopt))
        return RegisterInOneRequest(index, rollField, *recorded);

    DbTransaction transaction(rs);

    const Result<qint16> recorded = recordedCount(rs, rollField);
    if (!recorded || recorded.value() > 0) {
        // Nothing is written; the write lock goes before the box waits.
        transaction.rollback();
        refusedAsRecorded(recorded, index);
        return false;
    }

    // The roll is written as it stands in the field, trailing blanks included.
    const LoadKey key = ctx_.state.key();
    const Statement insert =
        RollStatements::checkInsertStatement(rollField, key.checkDate, key.truck, key.workerCode);
    if (const Result<> inserted = rs.ExecuteSql(insert); !inserted) {
        transaction.rollback();
        refuseFailedWrite(inserted, rollField, index);
        return false;
    }

    if (const Result<> committed = transaction.commit(); !committed) {
        // Rolled back (the commit met a lock past the wait): nothing was
        // written, the operator scans the roll again.
        stationLog(QStringLiteral("database: roll %1 not recorded: %2")
                       .arg(escapeForLog(rollField), escapeForLog(committed.error())),
                   LogPriority::Warning);
        refuse(RollMessages::insertFailed(), index);
        return false;
    }
    RefreshRollCount();
    return true;
}

// Across a network the register costs one round trip: the insert and the
// load's count go together in one transaction, all or nothing, the duplicate
// test having come with the look-up. Between the two requests another
// station may record the roll: the check table's unique roll number refuses
// this insert then, as it refuses any racing insert on SQL Server, where a
// transaction does not keep another station's test out. A count that fails
// takes the insert back with it: the roll is not recorded, and the operator
// scans it again.
bool RollChecking::RegisterInOneRequest(qint16 index, const QString& rollField,
                                        const Result<qint16>& recorded)
{
    if (refusedAsRecorded(recorded, index))
        return false;
    DbRecordset& rs = ctx_.QueryRs;
    const LoadKey key = ctx_.state.key();
    const Result<> written = rs.ExecuteTogether(
        {RollStatements::checkInsertStatement(rollField, key.checkDate, key.truck, key.workerCode)},
        RollStatements::checkCountQuery(key.checkDate, key.truck, key.workerCode));
    if (!written) {
        refuseFailedWrite(written, rollField, index);
        return false;
    }
    ctx_.form.LBLROLL1()->setText(QString::number(RollValues::toInt16(rs.FieldValue(0))));
    return true;
}

bool RollChecking::refusedAsRecorded(const Result<qint16>& recorded, qint16 index)
{
    // Not known whether the roll is recorded: nothing is written.
    if (!recorded)
        refuse(RollMessages::registerQueryFailed(), index);
    else if (recorded.value() > 0)
        refuse(RollMessages::alreadyRecorded(), index);
    return !recorded || recorded.value() > 0;
}

// A write refused, nothing of it in the table. Another station recorded the
// roll between the duplicate test and this insert: the table's unique key
// refused it, and the operator is told it is recorded. A deadlock or any
// other failure wrote nothing: the operator scans the roll again.
void RollChecking::refuseFailedWrite(const Result<>& written, const QString& rollField,
                                     qint16 index)
{
    DbRecordset& rs = ctx_.QueryRs;
    const bool duplicate = written.kind() == FailureKind::DuplicateKey;
    // The box says only that the roll was not saved; the log keeps why.
    if (!duplicate)
        stationLog(QStringLiteral("database: roll %1 not recorded: %2")
                       .arg(escapeForLog(rollField), escapeForLog(written.error())),
                   LogPriority::Warning);
    // A roll is told recorded only when a count says so; a count that
    // failed too leaves the answer of a failed write.
    const auto recordedMeanwhile = [&] {
        const Result<qint16> count = recordedCount(rs, rollField);
        return count && count.value() > 0;
    };
    refuse(duplicate || recordedMeanwhile() ? RollMessages::alreadyRecorded()
                                            : RollMessages::insertFailed(),
           index);
}

void RollChecking::DeleteTruckChecks()
{
    DbRecordset& rs = ctx_.QueryRs;
    ctx_.state.truckTyped(ctx_.form.TXTTRUCK_NO()->text());
    const LoadKey key = ctx_.state.key();
    DbTransaction transaction(rs);
    const Statement sql =
        RollStatements::checkDeleteStatement(key.checkDate, key.truck, key.workerCode);
    if (!rs.ExecuteSql(sql)) {
        transaction.rollback();
        refuse(RollMessages::deleteFailed());
    } else if (!transaction.commit()) {
        refuse(RollMessages::deleteFailed());
    }
}

// ---- The end of a load ----

void RollChecking::CmdMer_OK_Click()
{
    // The load's rows were written roll by roll; OK only ends the load, and
    // what follows a load (its sheet at the bay's printer) comes after.
    // A load whose base roll never passed recorded nothing: no sheet follows.
    const LoadKey load = ctx_.state.key();
    const bool recorded = ctx_.state.stage() == LoadStage::MergeRolls;
    endLoad();
    if (recorded && ctx_.loadConfirmed)
        ctx_.loadConfirmed(load);
}

void RollChecking::CmdMer_Cancel_Click()
{
    // Deletes every row of the work date, truck and worker on the screen, also
    // those of earlier loads of that truck and worker on that work date.
    DeleteTruckChecks();
    endLoad();
}

void RollChecking::endLoad()
{
    StationForm& form = ctx_.form;
    ctx_.state.loadEnded();
    showOpenInputs();
    form.TXTMEG_BARCODE(kBaseRoll)->clear();
    form.TXTMEG_BARCODE(kMergeRoll)->clear();
    clearRollDisplays(form, true);
    form.LBLROLL1()->clear();
    form.TXTTRUCK_NO()->clear();
    form.Rev_barcode()->clear();
    feedback_.clear();
    form.LBLWORKER()->setFocus();
}

void RollChecking::ResetRollPanel()
{
    StationForm& form = ctx_.form;
    ctx_.state.rollPanelReset();
    form.TXTMEG_BARCODE(kBaseRoll)->clear();
    form.TXTMEG_BARCODE(kMergeRoll)->clear();
    // The codes stay; they are rewritten before they are next compared.
    clearRollDisplays(form, false);
    for (qint16 index : {kBaseRoll, kMergeRoll}) {
        form.LblLL_F(index)->clear();
        form.LblLL_B(index)->clear();
        form.LblLL_T(index)->clear();
    }
    form.TXTTRUCK_NO()->clear();
    form.LBLROLL1()->clear();
    form.Rev_barcode()->clear();
    showOpenInputs();
    feedback_.clear();
}
