// rollcheck-demo-db PATH [--rolls N] [--seed S]
// Builds a demo plant database for the station: work teams with active and
// inactive workers, orders with worksheets, sample requests and combinations,
// a fixed set of showcase rolls (listed in schema/README.md and printed at the
// end), and N further rolls drawn from a fixed generator, so the same seed
// always gives the same content.
#include "RollcheckVersion.h"
#include "db/PlantSchema.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// splitmix64: a generator written out here so every machine draws the same numbers.
class DemoRandom
{
public:
    // Any seed is accepted as the starting state. The same seed always replays the same sequence
    // of draws.
    explicit DemoRandom(quint64 seed) : state_(seed) {}
    // Each call first advances the state by a fixed constant. It then scrambles a copy with
    // xor-shifts and multiplications, so the returned value is never the state itself.
    quint64 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns next() modulo n, a value from 0 to n-1; n must be above zero. For example, below(2)
    // gives 0 or 1, and below(10) indexes a ten-entry name table.
    int below(int n) { return int(next() % quint64(n)); }

private:
    quint64 state_;
};

// One prepared INSERT, reused for every row of its table.
class Insert
{
public:
    // If preparing fails, fail prints the engine's message and ends the process with status 1, so
    // an Insert that exists always holds a prepared statement.
    Insert(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail(db);
        db_ = db;
    }
    // Copying is deleted so each prepared statement has exactly one owner, and it is finalized
    // once when that owner goes out of scope.
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // Values: const char* (null for NULL), int or double, in column order.
    template <typename... Values> void row(Values... values)
    {
        // The fold binds the arguments left to right to parameters 1, 2, 3 and so on; the
        // pre-increment matters because SQLite numbers its parameters from 1. For example,
        // row("C001", 5) binds ?1 = "C001" and ?2 = 5.
        int index = 0;
        (bind(++index, values), ...);
        // Any step result other than DONE, such as a constraint error, ends the process. The reset
        // afterwards makes the statement runnable again for the next row, and each row binds every
        // parameter anew.
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            fail(db_);
        sqlite3_reset(stmt_);
    }

private:
    // A null pointer becomes SQL NULL rather than empty text; a null CHK_STATUS in the showcase
    // rolls relies on this. SQLITE_TRANSIENT makes the engine copy the text, so callers may
    // overwrite their snprintf buffers on the next loop pass.
    void bind(int i, const char* text)
    {
        if (text)
            sqlite3_bind_text(stmt_, i, text, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt_, i);
    }
    // Takes std::string values such as workerName's result, passing the byte length so the engine
    // does not have to look for a terminator.
    void bind(int i, const std::string& text)
    {
        sqlite3_bind_text(stmt_, i, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, int value) { sqlite3_bind_int(stmt_, i, value); }
    void bind(int i, double value) { sqlite3_bind_double(stmt_, i, value); }
    // Shared by the constructor and row: prints the engine's last error for this connection and
    // exits with status 1.
    [[noreturn]] static void fail(sqlite3* db)
    {
        std::fprintf(stderr, "rollcheck-demo-db: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "rollcheck-demo-db: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

const char* const KoreanFamily[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"};
const char* const KoreanGiven[] = {"민준", "서연", "도윤", "하은", "지호",
                                   "수빈", "예준", "지우", "현우", "유진"};
const char* const VietFamily[] = {"Nguyễn", "Trần", "Lê",   "Phạm", "Hoàng",
                                  "Huỳnh",  "Võ",   "Đặng", "Bùi",  "Đỗ"};
const char* const VietMiddle[] = {"Văn", "Thị", "Minh", "Thu", "Ngọc", "Đức"};
const char* const VietGiven[] = {"An",    "Lan",  "Hùng", "Mai",  "Tuấn",
                                 "Hương", "Dũng", "Linh", "Phúc", "Trang"};

// Picks Korean or Vietnamese with equal odds. A Korean name joins family and given name with no
// space; a Vietnamese name has three space-separated parts. The index bounds 10 and 6 match the
// table sizes.
std::string workerName(DemoRandom& random)
{
    if (random.below(2) == 0)
        return std::string(KoreanFamily[random.below(10)]) + KoreanGiven[random.below(10)];
    return std::string(VietFamily[random.below(10)]) + " " + VietMiddle[random.below(6)] + " " +
           VietGiven[random.below(10)];
}

// Team: active workers are written with USE_OX "0" and inactive ones with "1".
struct Team {
    const char* code;
    int active;
    int inactive;
};

// 2060 is the team every team-group button loads: more than one page.
const Team Teams[] = {
    {"2052", 20, 3}, {"2054", 8, 2}, {"2056", 45, 2}, {"2058", 0, 3}, {"2060", 21, 2}};

// Each employee code is the team code without its first two characters, followed by a three-digit
// running number; for example, team "2060" worker 5 gives "60005". Numbers 1 to active are active
// workers, and the rest are inactive.
void addWorkers(sqlite3* db, DemoRandom& random)
{
    Insert worker(
        db, "INSERT INTO TCFUSER (EMP_CODE, EMP_KNAME, TEAM_CODE, USE_OX) VALUES (?1, ?2, ?3, ?4)");
    for (const Team& team : Teams) {
        const int total = team.active + team.inactive;
        for (int n = 1; n <= total; ++n) {
            char code[16];
            std::snprintf(code, sizeof code, "%s%03d", team.code + 2, n);
            worker.row(std::string(code), workerName(random), team.code,
                       n <= team.active ? "0" : "1");
        }
    }
    // Stored with blanks around name and code: the station trims what it shows.
    worker.row(" 54901 ", "  Trần Thị Hoa  ", "2054", "0");
}

// An order with its style, worksheet (optional), sample request and combination (optional).
struct Order {
    // com and po key the style, worksheet and combination rows. A null code pointer is stored as
    // NULL, and llF, llB and llT are the loop lengths written to the combination row.
    const char* com;
    const char* po;
    int wsSerl;
    int nameNo;
    bool worksheet;
    bool pattern;
    const char* yarn;
    const char* tg;
    const char* tf;
    const char* tfs;
    double llF, llB, llT;
    const char* smpNo;
};

// The style number is formatted from styleNo, so 7 gives "ST-0007". The style and sample request
// rows are always written; the worksheet and combination rows are written only when their flags
// are set.
void addOrder(Insert& jstyle, Insert& worksheet, Insert& sample, Insert& pattern, const Order& o,
              int styleNo)
{
    char style[32];
    std::snprintf(style, sizeof style, "ST-%04d", styleNo);
    jstyle.row(o.com, o.po, style);
    char wsName[64];
    // A null yarn prints as empty text; for example, yarn "CM30" with wsSerl 1 gives "CM30 SINGLE
    // JERSEY 1".
    std::snprintf(wsName, sizeof wsName, "%s SINGLE JERSEY %d", o.yarn ? o.yarn : "", o.wsSerl);
    if (o.worksheet)
        worksheet.row(o.com, o.po, o.wsSerl, wsName, o.yarn, o.tg, o.tf, o.tfs);
    // The sample request carries other codes: they show only when the worksheet is missing.
    sample.row(o.smpNo, "B", o.wsSerl, o.worksheet ? "SMP-TG" : o.tg, o.worksheet ? "SMP-TF" : o.tf,
               o.worksheet ? "SMP-TFS" : o.tfs);
    if (o.pattern) {
        char gubun[32];
        // The combination name comes from nameNo, so nameNo 2 gives "COMBO 2".
        std::snprintf(gubun, sizeof gubun, "COMBO %d", o.nameNo);
        pattern.row(o.com, o.po, o.wsSerl, o.nameNo, gubun, o.llF, o.llB, o.llT);
    }
}

// chulha and chk go to CHULHA_STATUS and CHK_STATUS: nullptr is stored as NULL and "" as empty
// text. what is printed at the end of main.
struct Showcase {
    const char* roll;
    int order; // index into the showcase orders, -1: no order
    const char* lot;
    const char* chulha;
    const char* chk;
    const char* what;
};

// Orders of the showcase rolls. Index 0 is the base kind.
const Order ShowOrders[] = {
    {"C001", "PO-2403-01", 1, 1, true, true, "CM30", "TG01", "TF01", "TFS01", 12.5, 13.0, 0.0,
     "S-0001"},
    // the same kind, loop lengths entered as 12.50
    {"C001", "PO-2403-02", 1, 1, true, true, "CM30", "TG01", "TF01", "TFS01", 12.50, 13.00, 0.00,
     "S-0002"},
    // another weave code
    {"C002", "PO-2403-03", 1, 1, true, true, "CM30", "TG02", "TF01", "TFS01", 12.5, 13.0, 0.0,
     "S-0003"},
    // another loop length
    {"C002", "PO-2403-04", 1, 1, true, true, "CM30", "TG01", "TF01", "TFS01", 13.5, 13.0, 0.0,
     "S-0004"},
    {"C003", "PO-2403-05", 1, 1, true, true, "CD40", " QLX07 ", "TF07", "TFS07", 11.0, 11.5, 0.0,
     "S-0005"},
    {"C003", "PO-2403-06", 1, 1, true, true, "CD40", "QLX04", "TF04", "TFS04", 11.0, 11.5, 0.0,
     "S-0006"},
    {"C003", "PO-2403-07", 1, 1, true, true, "CD40", "QLX08 ", "TF08", "TFS08", 11.0, 11.5, 0.0,
     "S-0007"},
    {"C003", "PO-2403-08", 1, 1, true, true, "CD40", "QLX05", "TF05", "TFS05", 11.0, 11.5, 0.0,
     "S-0008"},
    // no worksheet: codes from the sample request
    {"C004", "PO-2403-09", 2, 1, false, true, "", "SR-TG", "SR-TF", "SR-TFS", 10.0, 10.5, 0.0,
     "S-0009"},
    {"C004", "PO-2403-10", 2, 1, false, true, "", "SR-TG", "SR-TF", "SR-TFS", 10.0, 10.5, 0.0,
     "S-0010"},
    // no worksheet and no codes anywhere
    {"C004", "PO-2403-11", 3, 1, false, false, "", nullptr, nullptr, nullptr, 0.0, 0.0, 0.0,
     "S-0011"},
    // the base kind without a combination row: loop lengths fall back to 0.00
    {"C005", "PO-2403-12", 1, 1, true, false, "CM30", "TG01", "TF01", "TFS01", 0.0, 0.0, 0.0,
     "S-0012"},
    // the base kind with loop lengths stored as 0
    {"C005", "PO-2403-13", 1, 1, true, true, "CM30", "TG01", "TF01", "TFS01", 0.0, 0.0, 0.0,
     "S-0013"},
};

// The order field indexes ShowOrders, and -1 marks a roll without an order.
const Showcase Showcases[] = {
    {"2403010000001", 0, "L2403A", "N", "Y", "base roll, passes every test"},
    {"2403010000002", 0, "L2403A", "N", "",
     "same kind and lot as ...001: merge accepted (empty CHK_STATUS)"},
    {"2403010000003", 0, "L2403B", "N", "Y", "lot differs from ...001: LOT NO message"},
    {"2403010000004", 1, "L2403A", "N", nullptr,
     "loop lengths entered as 12.50: merge with ...001 accepted (NULL CHK_STATUS)"},
    {"2403010000005", 2, "L2403A", "N", "Y", "weave code TG02 against TG01: code message"},
    {"2403010000006", 3, "L2403A", "N", "Y", "loop length F 13.5 against 12.5: loop message"},
    {"2403010000007", 0, "L2403A", "Y", "Y", "already shipped"},
    {"2403010000008", 0, "L2403A", "Y", "M", "shipped and merged: the shipped message only"},
    {"2403010000009", 0, "L2403A", "N", "M", "already merged"},
    {"2403010000010", 4, "L2403C", "N", "N", "not inspected, TG \" QLX07 \": exempt, passes"},
    {"2403010000011", 5, "L2403C", "N", "N", "not inspected, TG QLX04: exempt, passes"},
    {"2403010000012", 6, "L2403C", "N", "N", "not inspected, TG \"QLX08 \": exempt, passes"},
    {"2403010000013", 7, "L2403C", "N", "N", "not inspected, TG QLX05: not-inspected message"},
    {"2403010000014", 10, "L2403D", "N", "N",
     "not inspected, no weave code at all: not-inspected message"},
    {"2403010000015", 8, "L2403D", "N", "Y", "no worksheet: codes from the sample request"},
    {"2403010000016", 9, "L2403D", "N", "Y",
     "no worksheet, same sample codes as ...015: merge accepted"},
    {"2403010000017", -1, "L2403E", "N", "Y",
     "no order: empty customer, style, codes; loop lengths 0"},
    {"2403010000018", 11, "L2403F", "N", "Y",
     "no combination row: loop lengths 0.00 from the fallback"},
    {"2403010000019", 12, "L2403F", "N", "Y",
     "loop lengths stored as 0: merge with ...018 accepted"},
    {"2403010000020", 0, "L2403A ", "N", "Y",
     "lot \"L2403A \" (a trailing blank): LOT NO message against ...001"},
    {"2403010000021", 0, "L2403A", "N", "Y",
     "already recorded yesterday on truck 99: already-registered message"},
};

// Five customers. The bulk orders cycle through them with i % 5, so order 7 belongs to C003.
const char* const Customers[][2] = {
    {"C001", "HANSOL VINA"}, {"C002", "한세 베트남"},   {"C003", "SAIGON KNIT"},
    {"C004", "태광 비나"},   {"C005", "MIRAE TEXTILE"},
};

// Every insert runs inside one BEGIN/COMMIT, and any failure exits before COMMIT. The generator is
// drawn from in a fixed sequence: worker names, then bulk orders, then bulk rolls. Changing an
// earlier draw therefore shifts everything after it for the same seed.
void build(sqlite3* db, int rolls, quint64 seed)
{
    DemoRandom random(seed);
    exec(db, "BEGIN");
    addWorkers(db, random);
    {
        // The braces end the customer statement's life as soon as its five rows are in.
        Insert customer(db, "INSERT INTO TSL15 (CODE, SNAME) VALUES (?1, ?2)");
        for (const auto& c : Customers)
            customer.row(c[0], c[1]);
    }
    Insert jstyle(db, "INSERT INTO MK_JSTYLE (COM_CODE, PO_NO, STYLE_NO) VALUES (?1, ?2, ?3)");
    Insert worksheet(
        db, "INSERT INTO MK_WORKSHEET (COM_CODE, PO_NO, WS_SERL, WS_NAME, YARN_GUBUN, TG_CODE, "
            "TF_CODE, TFS_CODE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    Insert sample(db, "INSERT INTO SMP_REQ (SMP_NO, BODY_GUBUN, SERL, TG_CODE, TF_CODE, TFS_CODE) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    Insert pattern(db, "INSERT INTO MK_WS_PATTERN (COM_CODE, PO_NO, WS_SERL, NAME_NO, GUBUN_NAME, "
                       "LL_F, LL_B, LL_T) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    Insert dayOrder(
        db,
        "INSERT INTO MK_DAY_ORDER (ORDER_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN, COM_CODE, PO_NO, "
        "WS_SERL, NAME_NO, SMP_NO, BODY_GUBUN) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    Insert roll(db, "INSERT INTO MK_DAYMAKE (ROLL_NUM, JOB_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN, "
                    "LOT_NO, WEIGHT, "
                    "BAD_KG, ADD_KG, CHULHA_STATUS, CHK_STATUS, NOTE) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");

    // Showcase orders run on machine S01 on 2024-03-01, one order serial each.
    int style = 1;
    // Showcase order i gets order serial i + 1 on machine S01, which is the serial that each
    // showcase roll computes from its order index below.
    for (size_t i = 0; i < std::size(ShowOrders); ++i) {
        const Order& o = ShowOrders[i];
        addOrder(jstyle, worksheet, sample, pattern, o, style++);
        dayOrder.row("20240301", "S01", int(i + 1), "D", o.com, o.po, o.wsSerl, o.nameNo, o.smpNo,
                     "B");
    }
    for (const Showcase& s : Showcases) {
        // A roll without an order points at an order serial that has no row.
        const int serial = s.order < 0 ? 99 : s.order + 1;
        roll.row(s.roll, "20240301", "S01", serial, "D", s.lot, 25.0, 0.3, 0.5, s.chulha, s.chk,
                 nullptr);
    }
    {
        Insert check(db, "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, "
                         "CHULHA_CHK, INS_DATE) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        // This earlier check record is what makes roll ...021 already registered.
        check.row("2403010000021", "2024/02/29", "99", "60001", "N", "2024-02-29 15:20:00");
    }

    // Everyday orders for the bulk rolls: 8 customers' worth of styles, 3 kinds of yarn.
    const int dayOrders = 240;
    const char* const yarns[] = {"CM30", "CD40", "PE75"};
    // The machine cycles M01 to M40 by i % 40, the serial is 1 + i / 40, the date is day 1 + i %
    // 28 of February, and odd i is shift "N". For example, i = 45 gives M06, serial 2, 20240218
    // and "N".
    for (int i = 0; i < dayOrders; ++i) {
        char po[24], smp[16], tg[16], tf[16], tfs[16], mach[8];
        std::snprintf(po, sizeof po, "PO-24%04d", i + 1);
        std::snprintf(smp, sizeof smp, "S-%05d", 100 + i);
        // The kind, from 0 to 11, sets all three codes alike; kind 3 gives TG03, TF03 and TFS03.
        const int kind = random.below(12);
        std::snprintf(tg, sizeof tg, "TG%02d", kind);
        std::snprintf(tf, sizeof tf, "TF%02d", kind);
        std::snprintf(tfs, sizeof tfs, "TFS%02d", kind);
        std::snprintf(mach, sizeof mach, "M%02d", 1 + i % 40);
        // Braced initialisers are evaluated in order, so the draws happen in field order on every
        // compiler. A worksheet comes 9 times in 10 and a combination 19 in 20. F runs 10.0 to
        // 13.5 and B 10.5 to 14.0 in steps of 0.5, and T is 2.5 one time in four.
        const Order o{Customers[i % 5][0],
                      po,
                      1 + random.below(3),
                      1 + random.below(2),
                      random.below(10) != 0,
                      random.below(20) != 0,
                      yarns[random.below(3)],
                      tg,
                      tf,
                      tfs,
                      10.0 + random.below(8) * 0.5,
                      10.5 + random.below(8) * 0.5,
                      random.below(4) == 0 ? 2.5 : 0.0,
                      smp};
        addOrder(jstyle, worksheet, sample, pattern, o, style++);
        char date[16];
        std::snprintf(date, sizeof date, "202402%02d", 1 + i % 28);
        dayOrder.row(date, mach, 1 + i / 40, i % 2 ? "N" : "D", o.com, o.po, o.wsSerl, o.nameNo,
                     o.smpNo, "B");
    }
    // Each roll picks a bulk order and rebuilds that order's date, machine, serial and shift with
    // the same formulas, so it points at that order's MK_DAY_ORDER row. The roll number is "1" and
    // twelve digits (i = 0 gives "1000000000001"); order 7 gives lots L240021 to L240023.
    for (int i = 0; i < rolls; ++i) {
        const int order = random.below(dayOrders);
        char number[16], date[16], mach[8], lot[16];
        std::snprintf(number, sizeof number, "1%012d", i + 1);
        std::snprintf(date, sizeof date, "202402%02d", 1 + order % 28);
        std::snprintf(mach, sizeof mach, "M%02d", 1 + order % 40);
        std::snprintf(lot, sizeof lot, "L24%04d", order * 3 + random.below(3));
        // Out of 100: CHULHA_STATUS is "Y" for 3. CHK_STATUS is "Y" for 80, "" for 8 (80 to 87),
        // "N" for 7 (88 to 94) and "M" for 5 (95 to 99).
        const int status = random.below(100);
        const char* chulha = status < 3 ? "Y" : "N";
        const char* chk = status < 80 ? "Y" : status < 88 ? "" : status < 95 ? "N" : "M";
        // The weight runs from 18.0 to 32.9 kg. Bad weight is 0.0 to 0.9 for one roll in four, and
        // the added weight is 0.5 for one roll in ten.
        const double weight = 18.0 + random.below(150) * 0.1;
        const double bad = random.below(4) == 0 ? random.below(10) * 0.1 : 0.0;
        roll.row(number, date, mach, 1 + order / 40, order % 2 ? "N" : "D", lot, weight, bad,
                 random.below(10) == 0 ? 0.5 : 0.0, chulha, chk, nullptr);
    }
    exec(db, "COMMIT");
}

const char Usage[] =
    "usage: rollcheck-demo-db PATH [--rolls N] [--seed S]\n"
    "       rollcheck-demo-db --version\n"
    "\n"
    "Builds a demo plant database for the station's embedded engine at PATH (a file\n"
    "already there is replaced): work teams, orders and worksheets, the showcase\n"
    "rolls it prints at the end, and N further rolls (default 2000) drawn from a\n"
    "fixed generator, so the same seed S (default 2024) always gives the same plant.\n";

[[noreturn]] void usage()
{
    std::fputs(Usage, stderr);
    std::exit(2);
}

} // namespace

// --version and --help are recognised only as the sole argument, before the Qt application is
// created.
int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("rollcheck-demo-db %s\n", ROLLCHECK_VERSION);
        return 0;
    }
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString path;
    qlonglong rolls = 2000;
    quint64 seed = 2024;
    // --rolls and --seed take the following argument. A dash argument that is not one of those, or
    // a second path, prints usage and exits. A --rolls with nothing after it falls through to the
    // dash test and so also prints usage.
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--rolls") && i + 1 < args.size())
            rolls = args[++i].toLongLong(&ok);
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toULongLong(&ok);
        else if (args[i].startsWith(u'-') || !path.isEmpty())
            usage();
        else
            path = args[i];
        // The range check keeps the count within the int that build receives; a number that fails
        // to parse also prints usage.
        if (!ok || rolls < 0 || rolls > 99999999)
            usage();
    }
    if (path.isEmpty())
        usage();
    // Removes the database and any side files a previous run left, so the tables are created in an
    // empty file.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));

    sqlite3* handle = nullptr;
    // A failed open can still return a handle, which is closed before returning.
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "rollcheck-demo-db: cannot create %s: %s\n", qPrintable(path),
                     sqlite3_errmsg(handle));
        sqlite3_close(handle);
        return 1;
    }
    // A fresh file that is thrown away on failure: no journal while loading.
    exec(handle, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536");
    // Tables come before the rows and indexes after them, so the bulk inserts run without index
    // upkeep.
    if (!createPlantTables(handle)) {
        std::fprintf(stderr, "rollcheck-demo-db: %s\n", sqlite3_errmsg(handle));
        return 1;
    }
    build(handle, int(rolls), seed);
    if (!createPlantIndexes(handle)) {
        std::fprintf(stderr, "rollcheck-demo-db: %s\n", sqlite3_errmsg(handle));
        return 1;
    }
    // Stations read while another writes: leave the file in WAL mode.
    exec(handle, "PRAGMA synchronous=NORMAL; PRAGMA journal_mode=WAL; ANALYZE");
    if (sqlite3_close(handle) != SQLITE_OK) {
        std::fprintf(stderr, "rollcheck-demo-db: %s\n", sqlite3_errmsg(handle));
        return 1;
    }

    std::printf("Demo plant database %s: %lld everyday rolls, seed %llu.\n", qPrintable(path),
                rolls, static_cast<unsigned long long>(seed));
    // These counts are fixed text: team 2054 shows 9 because addWorkers adds one extra active
    // worker to its 8.
    std::printf(
        "Work teams 2052 (20 active), 2054 (9), 2056 (45), 2058 (none active), 2060 (21).\n");
    std::printf("Showcase rolls:\n");
    for (const Showcase& s : Showcases)
        std::printf("  %s  %s\n", s.roll, s.what);
    return 0;
}
