-- The tables of the plant database that the dispatch station reads and
-- writes, as they stand on the plant's SQL Server (collation
-- Korean_Wansung_CI_AS, code page 949). plant.sql holds the same tables for
-- the embedded engine.
--
-- Codes and plant texts are varchar in the Korean code page (customer names
-- are Korean); worker names are nvarchar, since the teams' names are Korean
-- and Vietnamese and code page 949 has no Vietnamese letters. Weights are kg
-- to two decimals, loop lengths to two decimals, counts and serials int,
-- the check time datetime. Work dates are texts (yyyyMMdd on the production
-- rows, yyyy/MM/dd on the check rows), as the station writes them.

CREATE TABLE TCFUSER (
    EMP_CODE   varchar(10)   NOT NULL,
    EMP_KNAME  nvarchar(50)  NULL,
    TEAM_CODE  varchar(10)   NULL,
    USE_OX     varchar(1)    NOT NULL DEFAULT '0',
    CONSTRAINT PK_TCFUSER PRIMARY KEY (EMP_CODE)
);

CREATE TABLE MK_DAYMAKE (
    ROLL_NUM      varchar(20)   NOT NULL,
    JOB_DATE      varchar(8)    NULL,
    MACH_CODE     varchar(10)   NULL,
    ORD_SERL      int           NULL,
    DAY_GUBUN     varchar(1)    NULL,
    LOT_NO        varchar(20)   NULL,
    WEIGHT        numeric(9,2)  NOT NULL DEFAULT 0,
    BAD_KG        numeric(9,2)  NOT NULL DEFAULT 0,
    ADD_KG        numeric(9,2)  NOT NULL DEFAULT 0,
    CHULHA_STATUS varchar(1)    NULL,
    CHK_STATUS    varchar(1)    NULL,
    NOTE          varchar(200)  NULL,
    CONSTRAINT PK_MK_DAYMAKE PRIMARY KEY (ROLL_NUM)
);

CREATE TABLE MK_DAY_ORDER (
    ORDER_DATE varchar(8)   NOT NULL,
    MACH_CODE  varchar(10)  NOT NULL,
    ORD_SERL   int          NOT NULL,
    DAY_GUBUN  varchar(1)   NOT NULL,
    COM_CODE   varchar(10)  NULL,
    PO_NO      varchar(30)  NULL,
    WS_SERL    int          NULL,
    NAME_NO    int          NULL,
    SMP_NO     varchar(20)  NULL,
    BODY_GUBUN varchar(2)   NULL,
    CONSTRAINT PK_MK_DAY_ORDER PRIMARY KEY (ORDER_DATE, MACH_CODE, ORD_SERL, DAY_GUBUN)
);

CREATE TABLE MK_JSTYLE (
    COM_CODE varchar(10)  NOT NULL,
    PO_NO    varchar(30)  NOT NULL,
    STYLE_NO varchar(30)  NULL,
    CONSTRAINT PK_MK_JSTYLE PRIMARY KEY (COM_CODE, PO_NO)
);

CREATE TABLE SMP_REQ (
    SMP_NO     varchar(20)  NOT NULL,
    BODY_GUBUN varchar(2)   NOT NULL,
    SERL       int          NOT NULL,
    TG_CODE    varchar(10)  NULL,
    TF_CODE    varchar(10)  NULL,
    TFS_CODE   varchar(10)  NULL,
    CONSTRAINT PK_SMP_REQ PRIMARY KEY (SMP_NO, BODY_GUBUN, SERL)
);

CREATE TABLE MK_WORKSHEET (
    COM_CODE   varchar(10)   NOT NULL,
    PO_NO      varchar(30)   NOT NULL,
    WS_SERL    int           NOT NULL,
    WS_NAME    varchar(100)  NULL,
    YARN_GUBUN varchar(20)   NULL,
    TG_CODE    varchar(10)   NULL,
    TF_CODE    varchar(10)   NULL,
    TFS_CODE   varchar(10)   NULL,
    CONSTRAINT PK_MK_WORKSHEET PRIMARY KEY (COM_CODE, PO_NO, WS_SERL)
);

CREATE TABLE MK_WS_PATTERN (
    COM_CODE   varchar(10)   NOT NULL,
    PO_NO      varchar(30)   NOT NULL,
    WS_SERL    int           NOT NULL,
    NAME_NO    int           NOT NULL,
    GUBUN_NAME varchar(50)   NULL,
    LL_F       numeric(5,2)  NULL,
    LL_B       numeric(5,2)  NULL,
    LL_T       numeric(5,2)  NULL,
    CONSTRAINT PK_MK_WS_PATTERN PRIMARY KEY (COM_CODE, PO_NO, WS_SERL, NAME_NO)
);

CREATE TABLE TSL15 (
    CODE  varchar(10)   NOT NULL,
    SNAME varchar(100)  NULL,
    CONSTRAINT PK_TSL15 PRIMARY KEY (CODE)
);

CREATE TABLE MK_CHK_ROLLNUM (
    ROLL_NUM   varchar(20)  NOT NULL,
    CHK_DATE   varchar(10)  NULL,
    TRUCK_NO   varchar(20)  NULL,
    EMP_CODE   varchar(10)  NULL,
    CHULHA_CHK varchar(1)   NULL,
    INS_DATE   datetime     NULL
);

CREATE UNIQUE INDEX UX_MK_CHK_ROLLNUM_ROLL_NUM ON MK_CHK_ROLLNUM (ROLL_NUM);
CREATE INDEX IX_TCFUSER_TEAM ON TCFUSER (TEAM_CODE, USE_OX, EMP_KNAME);
CREATE INDEX IX_MK_CHK_ROLLNUM_LOAD ON MK_CHK_ROLLNUM (CHK_DATE, TRUCK_NO, EMP_CODE);
