/*
 * Builds the roll-checking statements, each as a fixed StatementShape plus the values that fill
 * its gaps, so screen text never becomes statement text. Each function keeps its shape in a
 * function-local static, built on the first call from padded fixed lines joined by CR LF. The
 * helper lines() appends the start of the line where the next value goes. The detail and duplicate
 * queries pass the roll number through rollKey. The existence query and the insert take the
 * field's text unchanged.
 */
#include "rules/RollStatements.h"

#include "base/PlantText.h"

#include <QStringList>

namespace
{

// Every fixed line ends in CR LF, never a bare LF.
const QString kCrLf = QStringLiteral("\r\n");

// Fixed lines, each followed by CR LF, then the start of the next line.
QString lines(const QStringList& fixedLines, const QString& next)
{
    // Example: lines({"A  ", "B  "}, "WHERE X = ") gives "A  \r\nB  \r\nWHERE X = ". The value's
    // literal follows right after it, on the same line.
    return fixedLines.join(kCrLf) + kCrLf + next;
}

// A roll number as the detail and duplicate queries look it up.
QString rollKey(const QString& rollField)
{
    // Only trailing blanks go: " r12  " becomes " R12", and the leading blank stays part of the
    // lookup.
    return trimTrailingSpaces(rollField).toUpper();
}

} // namespace

namespace RollStatements
{

// Each shape lists the fixed texts around its values; a value's literal,
// quotes included, stands between two of them.

Statement rollExistenceQuery(const QString& rollField)
{
    // Built once, on the first call, and reused by every later call. The padding blanks are part
    // of the text the server receives.
    static const QStringList fixedLines = {
        QStringLiteral("SELECT STYLE_NO                                    "),
        QStringLiteral("FROM MK_DAYMAKE A                                  "),
        QStringLiteral("     LEFT OUTER JOIN MK_DAY_ORDER B                "),
        QStringLiteral("          ON A.JOB_DATE = B.ORDER_DATE             "),
        QStringLiteral("          AND A.MACH_CODE = B.MACH_CODE            "),
        QStringLiteral("          AND A.ORD_SERL = B.ORD_SERL              "),
        QStringLiteral("          AND A.DAY_GUBUN = B.DAY_GUBUN            "),
        QStringLiteral("     LEFT OUTER JOIN MK_JSTYLE C                   "),
        QStringLiteral("          ON B.COM_CODE = C.COM_CODE               "),
        QStringLiteral("          AND B.PO_NO = C.PO_NO                    "),
    };
    // Two texts around one value: the WHERE line before the roll's literal, and a single blank
    // after it.
    static const StatementShape shape = {lines(fixedLines, QStringLiteral("WHERE A.ROLL_NUM = ")),
                                         QStringLiteral(" ")};
    // The field goes in as typed, so "r12 " is looked up as "r12 ", not as the "R12" the detail
    // query uses.
    return Statement(shape, {rollField});
}

Statement rollDetailQuery(const QString& rollField)
{
    // Column order is fixed: SNAME is 0 and REAL_KG is 7, the index kDetailNetWeightColumn names,
    // so moving a column shifts every index after it. ISNULL takes the worksheet's code first,
    // then the sample request's code, then an empty text. Loop lengths default to 0.00 the same
    // way.
    static const QStringList fixedLines = {
        QStringLiteral("SELECT F.SNAME,    C.STYLE_NO, D.WS_NAME, E.GUBUN_NAME, A.LOT_NO         "),
        QStringLiteral("       , A.WEIGHT, A.BAD_KG                                              "),
        QStringLiteral("       , (A.WEIGHT - A.BAD_KG) + A.ADD_KG AS REAL_KG                     "),
        QStringLiteral("       , D.YARN_GUBUN                                                    "),
        QStringLiteral("       , ISNULL(D.TG_CODE, ISNULL(D1.TG_CODE, ''))                       "),
        QStringLiteral("       , ISNULL(D.TF_CODE, ISNULL(D1.TF_CODE, ''))                       "),
        QStringLiteral("       , ISNULL(D.TFS_CODE, ISNULL(D1.TFS_CODE, ''))                     "),
        QStringLiteral("       , A.CHULHA_STATUS                                                 "),
        QStringLiteral("       , A.CHK_STATUS, A.ADD_KG                                          "),
        QStringLiteral("       , ISNULL(A.NOTE, '') AS NOTE                                      "),
        QStringLiteral("       , ISNULL(E.LL_F, 0.00)                                            "),
        QStringLiteral("       , ISNULL(E.LL_B, 0.00)                                            "),
        QStringLiteral("       , ISNULL(E.LL_T, 0.00)                                            "),
        QStringLiteral("FROM MK_DAYMAKE A                                                        "),
        QStringLiteral("     LEFT OUTER JOIN MK_DAY_ORDER B                                      "),
        QStringLiteral("          ON A.JOB_DATE = B.ORDER_DATE AND A.MACH_CODE = B.MACH_CODE     "),
        QStringLiteral("          AND A.ORD_SERL = B.ORD_SERL AND A.DAY_GUBUN = B.DAY_GUBUN      "),
        QStringLiteral("     LEFT OUTER JOIN MK_JSTYLE C                                         "),
        QStringLiteral("          ON B.COM_CODE = C.COM_CODE AND B.PO_NO = C.PO_NO               "),
        QStringLiteral("     LEFT OUTER JOIN SMP_REQ D1 ON B.SMP_NO = D1.SMP_NO                  "),
        QStringLiteral("          AND B.BODY_GUBUN = D1.BODY_GUBUN AND B.WS_SERL = D1.SERL       "),
        QStringLiteral("     LEFT OUTER JOIN MK_WORKSHEET D ON B.COM_CODE = D.COM_CODE           "),
        QStringLiteral("          AND B.PO_NO = D.PO_NO AND B.WS_SERL = D.WS_SERL                "),
        QStringLiteral("     LEFT OUTER JOIN MK_WS_PATTERN E                                     "),
        QStringLiteral("          ON B.COM_CODE = E.COM_CODE AND B.PO_NO = E.PO_NO               "),
        QStringLiteral("          AND B.WS_SERL = E.WS_SERL AND B.NAME_NO = E.NAME_NO            "),
        QStringLiteral("     LEFT OUTER JOIN TSL15 F                                             "),
        QStringLiteral("          ON B.COM_CODE = F.CODE                                         "),
    };
    static const StatementShape shape = {lines(fixedLines, QStringLiteral("WHERE A.ROLL_NUM = ")),
                                         QStringLiteral(" ")};
    // rollKey turns "ab123  " into "AB123" before the lookup.
    return Statement(shape, {rollKey(rollField)});
}

Statement checkCountQuery(const QString& checkDate, const QString& truckNo,
                          const QString& workerCode)
{
    // Four texts around three values: the date, the truck and the worker, in that order, each
    // condition on its own padded line.
    static const StatementShape shape = {
        lines({QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM           ")},
              QStringLiteral("WHERE CHK_DATE = ")),
        lines({QStringLiteral("    ")}, QStringLiteral("AND TRUCK_NO = ")),
        lines({QStringLiteral("     ")}, QStringLiteral("AND EMP_CODE = ")),
        QStringLiteral(" "),
    };
    // The values fill the gaps in order, so checkDate, truckNo and workerCode must stay in this
    // order.
    return Statement(shape, {checkDate, truckNo, workerCode});
}

Statement checkDuplicateQuery(const QString& rollField)
{
    static const StatementShape shape = {
        lines({QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM                            ")},
              QStringLiteral("WHERE ROLL_NUM = ")),
        QStringLiteral(" "),
    };
    // Any check row of the roll counts, whatever its date, truck or worker.
    return Statement(shape, {rollKey(rollField)});
}

Statement checkInsertStatement(const QString& rollField, const QString& checkDate,
                               const QString& truckNo, const QString& workerCode)
{
    // Five texts around four values. CHULHA_CHK is the fixed 'N' and INS_DATE is the server's
    // GETDATE(), so only ROLL_NUM, CHK_DATE, TRUCK_NO and EMP_CODE come from the caller.
    static const StatementShape shape = {
        lines({QStringLiteral(
                   "SET NOCOUNT ON                                                        "),
               QStringLiteral(
                   "INSERT INTO MK_CHK_ROLLNUM                                            "),
               QStringLiteral(
                   "       (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK, INS_DATE) ")},
              QStringLiteral("VALUES (")),
        lines({QStringLiteral(",                              ")}, QStringLiteral("        ")),
        lines({QStringLiteral(",                                    ")},
              QStringLiteral("        ")),
        lines({QStringLiteral(",                                   ")}, QStringLiteral("        ")),
        lines({QStringLiteral(", 'N',                          ")},
              QStringLiteral("        GETDATE()) ")),
    };
    // rollField skips rollKey here, so the stored ROLL_NUM is the text as typed, while
    // checkDuplicateQuery searches with rollKey applied.
    return Statement(shape, {rollField, checkDate, truckNo, workerCode});
}

Statement checkDeleteStatement(const QString& checkDate, const QString& truckNo,
                               const QString& workerCode)
{
    // SET NOCOUNT ON, as in the insert, keeps SQL Server from sending a rows-affected message for
    // the DELETE.
    static const StatementShape shape = {
        lines({QStringLiteral("SET NOCOUNT ON                                "),
               QStringLiteral("DELETE from MK_CHK_ROLLNUM                    ")},
              QStringLiteral("WHERE CHK_DATE = ")),
        lines({QStringLiteral("    ")}, QStringLiteral("AND TRUCK_NO = ")),
        lines({QStringLiteral("     ")}, QStringLiteral("AND EMP_CODE = ")),
        QStringLiteral(" "),
    };
    // The same three conditions as checkCountQuery, so it removes exactly the rows that query
    // counts.
    return Statement(shape, {checkDate, truckNo, workerCode});
}

} // namespace RollStatements
