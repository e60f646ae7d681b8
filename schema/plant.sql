-- Tables of the plant database that the dispatch station reads and writes.
-- Embedded engine (SQLite). Text key columns use the built-in RTRIM collation
-- so trailing blanks are ignored in comparisons, as on the plant's SQL Server.
-- Keys and lookup indexes are in plant-indexes.sql, created after bulk loads.

-- Workers. USE_OX '0' marks an active worker.
CREATE TABLE IF NOT EXISTS TCFUSER (
    EMP_CODE   TEXT NOT NULL COLLATE RTRIM,
    EMP_KNAME  TEXT COLLATE RTRIM,
    TEAM_CODE  TEXT COLLATE RTRIM,
    USE_OX     TEXT NOT NULL DEFAULT '0' COLLATE RTRIM
);

-- One row per produced roll.
CREATE TABLE IF NOT EXISTS MK_DAYMAKE (
    ROLL_NUM      TEXT NOT NULL COLLATE RTRIM,
    JOB_DATE      TEXT COLLATE RTRIM,
    MACH_CODE     TEXT COLLATE RTRIM,
    ORD_SERL      INTEGER,
    DAY_GUBUN     TEXT COLLATE RTRIM,
    LOT_NO        TEXT,
    WEIGHT        NUMERIC NOT NULL DEFAULT 0,
    BAD_KG        NUMERIC NOT NULL DEFAULT 0,
    ADD_KG        NUMERIC NOT NULL DEFAULT 0,
    CHULHA_STATUS TEXT,              -- 'Y': the roll has left the plant
    CHK_STATUS    TEXT,              -- 'M': merged into another roll, 'N': not inspected
    NOTE          TEXT
);

-- The machine's order of a production day: links a roll to its order.
CREATE TABLE IF NOT EXISTS MK_DAY_ORDER (
    ORDER_DATE TEXT NOT NULL COLLATE RTRIM,
    MACH_CODE  TEXT NOT NULL COLLATE RTRIM,
    ORD_SERL   INTEGER NOT NULL,
    DAY_GUBUN  TEXT NOT NULL COLLATE RTRIM,
    COM_CODE   TEXT COLLATE RTRIM,   -- customer
    PO_NO      TEXT COLLATE RTRIM,
    WS_SERL    INTEGER,              -- worksheet serial of the order
    NAME_NO    INTEGER,              -- combination of the worksheet
    SMP_NO     TEXT COLLATE RTRIM,   -- sample request the order came from
    BODY_GUBUN TEXT COLLATE RTRIM
);

-- Customer order style.
CREATE TABLE IF NOT EXISTS MK_JSTYLE (
    COM_CODE TEXT NOT NULL COLLATE RTRIM,
    PO_NO    TEXT NOT NULL COLLATE RTRIM,
    STYLE_NO TEXT
);

-- Sample request: weave codes when the order has no worksheet.
CREATE TABLE IF NOT EXISTS SMP_REQ (
    SMP_NO     TEXT NOT NULL COLLATE RTRIM,
    BODY_GUBUN TEXT NOT NULL COLLATE RTRIM,
    SERL       INTEGER NOT NULL,
    TG_CODE    TEXT,
    TF_CODE    TEXT,
    TFS_CODE   TEXT
);

-- Worksheet of an order: fabric name, yarn type and weave codes.
CREATE TABLE IF NOT EXISTS MK_WORKSHEET (
    COM_CODE   TEXT NOT NULL COLLATE RTRIM,
    PO_NO      TEXT NOT NULL COLLATE RTRIM,
    WS_SERL    INTEGER NOT NULL,
    WS_NAME    TEXT,
    YARN_GUBUN TEXT,
    TG_CODE    TEXT,
    TF_CODE    TEXT,
    TFS_CODE   TEXT
);

-- Combination of a worksheet: its name and the loop lengths.
CREATE TABLE IF NOT EXISTS MK_WS_PATTERN (
    COM_CODE   TEXT NOT NULL COLLATE RTRIM,
    PO_NO      TEXT NOT NULL COLLATE RTRIM,
    WS_SERL    INTEGER NOT NULL,
    NAME_NO    INTEGER NOT NULL,
    GUBUN_NAME TEXT,
    LL_F       NUMERIC,
    LL_B       NUMERIC,
    LL_T       NUMERIC
);

-- Customers.
CREATE TABLE IF NOT EXISTS TSL15 (
    CODE  TEXT NOT NULL COLLATE RTRIM,
    SNAME TEXT
);

-- Rolls checked onto trucks. A roll number is recorded only once.
CREATE TABLE IF NOT EXISTS MK_CHK_ROLLNUM (
    ROLL_NUM   TEXT NOT NULL COLLATE RTRIM UNIQUE,
    CHK_DATE   TEXT COLLATE RTRIM,   -- work date, yyyy/MM/dd
    TRUCK_NO   TEXT COLLATE RTRIM,
    EMP_CODE   TEXT COLLATE RTRIM,
    CHULHA_CHK TEXT,
    INS_DATE   DATETIME
);
