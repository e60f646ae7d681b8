/*
 * Builds, on the first call, the fixed list of tables that the station's statements name, each
 * with its columns and what the station uses it for. The list is a function-local static, so every
 * caller gets a reference to the same list, in the order a scan meets the tables.
 */
#include "preflight/PlantRequirements.h"

// Each entry gives a table name, its column names and the usedFor text. The check table's entry
// takes its name from CheckTableName rather than from a literal of its own.
const QList<PlantTable>& stationTables()
{
    // In the order a scan meets them; the columns as rules/RollStatements.cpp
    // and rules/RosterText.cpp name them.
    static const QList<PlantTable> tables = {
        {"TCFUSER", {"TEAM_CODE", "EMP_CODE", "EMP_KNAME", "USE_OX"}, "the worker roster"},
        {"MK_DAYMAKE",
         {"ROLL_NUM", "JOB_DATE", "MACH_CODE", "ORD_SERL", "DAY_GUBUN", "LOT_NO", "WEIGHT",
          "BAD_KG", "ADD_KG", "CHULHA_STATUS", "CHK_STATUS", "NOTE"},
         "the roll lookup"},
        {"MK_DAY_ORDER",
         {"ORDER_DATE", "MACH_CODE", "ORD_SERL", "DAY_GUBUN", "COM_CODE", "PO_NO", "WS_SERL",
          "NAME_NO", "SMP_NO", "BODY_GUBUN"},
         "the roll lookup"},
        {"MK_JSTYLE", {"COM_CODE", "PO_NO", "STYLE_NO"}, "the roll lookup"},
        {"SMP_REQ",
         {"SMP_NO", "BODY_GUBUN", "SERL", "TG_CODE", "TF_CODE", "TFS_CODE"},
         "the roll detail"},
        {"MK_WORKSHEET",
         {"COM_CODE", "PO_NO", "WS_SERL", "WS_NAME", "YARN_GUBUN", "TG_CODE", "TF_CODE",
          "TFS_CODE"},
         "the roll detail"},
        {"MK_WS_PATTERN",
         {"COM_CODE", "PO_NO", "WS_SERL", "NAME_NO", "GUBUN_NAME", "LL_F", "LL_B", "LL_T"},
         "the roll detail"},
        {"TSL15", {"CODE", "SNAME"}, "the roll detail"},
        {CheckTableName,
         {"ROLL_NUM", "CHK_DATE", "TRUCK_NO", "EMP_CODE", "CHULHA_CHK", "INS_DATE"},
         "recording the checked rolls"},
    };
    return tables;
}
