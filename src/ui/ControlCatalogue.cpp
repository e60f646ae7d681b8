/*
 * Describes every control of the station's window as a ControlSpec row: name and index, kind,
 * container, position and size, caption, font face, size and weight, colours, alignment, picture,
 * legend and how it starts. kRows holds the hand-placed controls; buildCatalogue copies them and
 * appends the 26 letter keys and 12 number keys of the keypad, whose places are computed on a
 * grid. controlCatalogue builds that list once and hands out a read-only view of it, and
 * objectName turns a row's name and index into a single name for each control.
 */
#include "ui/ControlCatalogue.h"

#include <vector>

namespace
{

using K = ControlKind;
// Short aliases of enum values keep each row of the table within its columns. G and GC are the two
// faces the captions use.
constexpr Face G = Face::Gulim;     // 굴림
// GC is used by the page label, the two header titles lTitle3 and lTitle4, and both barcode boxes.
constexpr Face GC = Face::GulimChe; // 굴림체
// NoFace goes with a zero point size, on rows that show no text of their own: panels, picture
// boxes, the line and the picture buttons.
constexpr Face NoFace = Face::None;
// Left alignment covers the value labels of both roll panels and every caption on the merge-roll
// panel.
constexpr Align L = Align::Left;
// Centred: the buttons, picture buttons, the grid, the page label, the password box, the panel
// title Label16 and the print note.
constexpr Align C = Align::Centre;
// Right-aligned captions appear only on the base-roll panel; each ends at 120 + 1440 = 1560, 120
// short of its value at 1680.
constexpr Align R = Align::Right;
// NoPic marks rows without a picture of their own; picture buttons name theirs, and every
// generated key takes Picture::Key.
constexpr Picture NoPic = Picture::None;
// On marks most rows, every generated key among them; inner panels carry it even where their outer
// panel starts Hid.
constexpr Start On = Start::Shown;
// Off starts the truck number box and both barcode boxes disabled; WorkerRoster's SS2_Click
// enables the truck box only when the open load asks for a truck.
constexpr Start Off = Start::Disabled;
// Hid starts the worker, password and checking panels, the page arrows, LBLDATE, the worker code,
// the print note and the value holders parked at (0, 0) out of sight. LoadTeamRoster shows the
// arrows when a roster needs two pages.
constexpr Start Hid = Start::Hidden;
// HidOff is used only on the four cmdWORKER_TEAM buttons; markTeamButtons recolours them all the
// same.
constexpr Start HidOff = Start::HiddenDisabled;

// Back colour of each panel's outer frame: SP1, SPWORKER, SP2 and SPFAB_MERGE.
constexpr const char* kPanelFrame = "#A6A255";
// Back colour of the inner panels, of Picture2, and of the page arrows and page label on the
// worker panel.
constexpr const char* kPanelFace = "#E0E0E0";
// Back colour of the four BTN_S buttons and of the four team buttons.
constexpr const char* kNormal = "#D9D9E6";
// Text colour of the top bar's date and shift labels, LBLDATE1, LBLDN and LBLDATE.
constexpr const char* kTopBarText = "#5A5A89";
// Text colour of the English caption lines Label12_1 and Label13_1.
constexpr const char* kEnglishLine = "#D2048F";
// Text colour of Rev_barcode and of the hidden value holders with index 6 and 14 on both roll
// panels.
constexpr const char* kRed = "#FF0000";
// Back colour of the picture buttons that carry a two-line legend: BTNCLOSE, cmdEXIT, CmdMer_OK
// and CmdMer_Cancel.
constexpr const char* kPictureButton = "#C7C89B";
// Back colour of every keypad key: DELETE, the tall back arrow, and each key keySpec builds.
constexpr const char* kKey = "#E9E2E2";

// clang-format off
const ControlSpec kRows[] = {
//   name               idx kind               container      left   top  width height caption                      face    pts   bold  fore          back            align picture            legend                 start
    // Main areas of the window.
    {"Picture1",        -1, K::PictureBox,     "FRMFAC",        60,    60, 15205, 9375, "",                         NoFace,  0,    false, nullptr,      "#ECE9DF",      L, Picture::Background, nullptr,              On},

    // Top bar. LBLDN is designed auto-sized; its box holds the longest shift name.
    {"LBLDATE1",        -1, K::Label,          "Picture1",     240,   180,  2460,  360, "9999 / 99 / 99",           G,      18,    true,  kTopBarText,  nullptr,        L, NoPic,              nullptr,              On},
    {"LBLDN",           -1, K::Label,          "Picture1",    2910,   180,  4110,  360, "(주)",                     G,      18,    true,  kTopBarText,  nullptr,        L, NoPic,              nullptr,              On},
    {"LBLDATE",         -1, K::Label,          "Picture1",     240,   180,  2460,  360, "",                         G,      18,    true,  kTopBarText,  nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBL",             -1, K::TouchLabel,     "Picture1",    2730,   180,  4320,  675, "",                         NoFace,  0,    false, nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"BTN_S",            1, K::Button,         "Picture1",    7020,    90,  2025,  800, "ROZ 1",                    G,      12.75, true,  nullptr,      kNormal,        C, NoPic,              nullptr,              On},
    {"BTN_S",            2, K::Button,         "Picture1",    9045,    90,  2025,  800, "ROZ 2",                    G,      12.75, true,  nullptr,      kNormal,        C, NoPic,              nullptr,              On},
    {"BTN_S",            3, K::Button,         "Picture1",   11070,    90,  2025,  800, "ROZ 3",                    G,      12.75, true,  nullptr,      kNormal,        C, NoPic,              nullptr,              On},
    {"BTN_S",            4, K::Button,         "Picture1",   13095,    90,  2025,  800, "ROZ 4",                    G,      12.75, true,  nullptr,      kNormal,        C, NoPic,              nullptr,              On},

    // Idle panel.
    {"SP1",             -1, K::Panel,          "Picture1",    2790,  3600,  9030, 7125, "",                         NoFace,  0,    false, nullptr,      kPanelFrame,    L, NoPic,              nullptr,              On},
    {"SSPanel3",        -1, K::Panel,          "SP1",           90,    90,  8845, 6945, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     L, NoPic,              nullptr,              On},
    {"Picture2",        -1, K::PictureBox,     "SSPanel3",     210,   150,  8310, 6630, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     L, Picture::IdlePage,   nullptr,              On},

    // Worker panel.
    {"SPWORKER",        -1, K::Panel,          "Picture1",    3120,   630,  9030, 7095, "",                         NoFace,  0,    false, nullptr,      kPanelFrame,    L, NoPic,              nullptr,              Hid},
    {"SSPanel26",       -1, K::Panel,          "SPWORKER",      90,    90,  8845, 6945, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     L, NoPic,              nullptr,              On},
    {"Label12",          0, K::Label,          "SSPanel26",    270,   270,  1290,  225, "작업자 선택",              G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"Label12",          1, K::Label,          "SSPanel26",   1665,   285,  1785,  195, "(Choose WORKER)",          G,       9.75, false, kEnglishLine, nullptr,        L, NoPic,              nullptr,              On},
    {"Line1",           -1, K::Line,           "SSPanel26",    270,   540,  3150,   15, "",                         NoFace,  0,    false, nullptr,      "#808080",      L, NoPic,              nullptr,              On},
    {"cmdMOVE",          1, K::PictureButton,  "SSPanel26",   3915,    90,   585,  585, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     C, Picture::ArrowLeft,  nullptr,              Hid},
    {"lblEMP_PAGE",     -1, K::Label,          "SSPanel26",   4545,   270,   825,  285, "1/1",                      GC,     11.25, true,  nullptr,      kPanelFace,     C, NoPic,              nullptr,              On},
    {"cmdMOVE",          0, K::PictureButton,  "SSPanel26",   5430,    90,   585,  585, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     C, Picture::ArrowRight, nullptr,              Hid},
    {"BTNCLOSE",        -1, K::PictureButton,  "SSPanel26",   6650,    90,  2085,  585, "",                         NoFace,  0,    false, nullptr,      kPictureButton, C, Picture::Legend,     "닫 기\nCLOSE",       On},
    {"SS2",             -1, K::Grid,           "SSPanel26",    105,  1245,  8640, 5580, "",                         G,      11.25, true,  nullptr,      nullptr,        C, NoPic,              nullptr,              On},
    {"cmdWORKER_TEAM",   1, K::Button,         "SSPanel26",    120,   720,  2140,  510, "1검단실",                  G,       9,    false, nullptr,      kNormal,        C, NoPic,              nullptr,              HidOff},
    {"cmdWORKER_TEAM",   2, K::Button,         "SSPanel26",   2300,   720,  2140,  510, "2검단실",                  G,       9,    false, nullptr,      kNormal,        C, NoPic,              nullptr,              HidOff},
    {"cmdWORKER_TEAM",   3, K::Button,         "SSPanel26",   4470,   720,  2140,  510, "3검단실",                  G,       9,    false, nullptr,      kNormal,        C, NoPic,              nullptr,              HidOff},
    {"cmdWORKER_TEAM",   4, K::Button,         "SSPanel26",   6630,   720,  2130,  510, "4검단실",                  G,       9,    false, nullptr,      kNormal,        C, NoPic,              nullptr,              HidOff},

    // Password panel.
    {"SP2",             -1, K::Panel,          "Picture1",    5400,  2490,  9030, 7125, "",                         NoFace,  0,    false, nullptr,      kPanelFrame,    L, NoPic,              nullptr,              Hid},
    {"SSPanel6",        -1, K::Panel,          "SP2",           90,    90,  8845, 6945, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     L, NoPic,              nullptr,              On},
    {"Label13",          0, K::Label,          "SSPanel6",    2925,  2205,  2820,  225, "비밀번호를 입력하십시오.", G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"Label13",          1, K::Label,          "SSPanel6",    3240,  2565,  2265,  195, "Please enter password.",   G,       9.75, false, kEnglishLine, nullptr,        L, NoPic,              nullptr,              On},
    {"TXTPW",           -1, K::TextBox,        "SSPanel6",    2880,  3225,  2925,  480, "",                         G,      18,    true,  nullptr,      nullptr,        C, NoPic,              nullptr,              On},
    {"cmdEXIT",         -1, K::PictureButton,  "SSPanel6",    2880,  4050,  2925,  810, "",                         NoFace,  0,    false, nullptr,      kPictureButton, C, Picture::Legend,     "종 료\nPROGRAM END", On},

    // Checking panel.
    {"SPFAB_MERGE",     -1, K::Panel,          "Picture1",       0,   960, 15255, 7575, "",                         NoFace,  0,    false, nullptr,      kPanelFrame,    L, NoPic,              nullptr,              Hid},
    {"SSPanel4",        -1, K::Panel,          "SPFAB_MERGE",   60,    90, 15045, 7425, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     L, NoPic,              nullptr,              On},
    {"SSPanel2",        -1, K::Panel,          "SSPanel4",      60,    15, 14920, 1215, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     L, NoPic,              nullptr,              On},
    {"SPSTD",           -1, K::Panel,          "SSPanel4",      60,  1260, 14925, 3030, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     L, NoPic,              nullptr,              On},
    {"SP_MRG",          -1, K::Panel,          "SSPanel4",      60,  4320, 14920, 3030, "",                         NoFace,  0,    false, nullptr,      kPanelFace,     L, NoPic,              nullptr,              On},

    // Checking panel header.
    {"lTitle3",         -1, K::Label,          "SSPanel2",     570,   150,  1215,  420, "작업자",                   GC,      9,    false, nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLWORKER",       -1, K::Button,         "SSPanel2",    1850,   100,  3915,  540, "",                         G,       9.75, true,  nullptr,      nullptr,        C, NoPic,              nullptr,              On},
    {"lTitle4",         -1, K::Label,          "SSPanel2",     570,   705,  1215,  420, "차량번호",                 GC,      9,    false, nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"TXTTRUCK_NO",     -1, K::TextBox,        "SSPanel2",    1850,   720,  3915,  420, "",                         G,      14.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Off},
    {"Label16",         -1, K::Label,          "SSPanel2",    6410,    90,  3105,  345, "원단 확인",                G,      18,    true,  "#0000FF",    nullptr,        C, NoPic,              nullptr,              On},
    {"LBLROLL",         -1, K::Label,          "SSPanel2",    7200,   840,   750,  225, "절 수 :",                  G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLROLL1",        -1, K::Label,          "SSPanel2",    8160,   840,   480,  225, "절수",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLWORK_CODE",    -1, K::Label,          "SSPanel2",   13290,   120,  1515,  180, "사번",                     G,       9,    false, nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    // The load sheet that did not come out of the bay's printer (shown until one does).
    {"LBL_PRINT_NOTE",  -1, K::Label,          "SSPanel2",    9900,   420,  4900,  720, "Phiếu xe chưa in\n출력 실패", G,      11.25, true,  "#C00000",    nullptr,        C, NoPic,              nullptr,              Hid},

    // Base-roll panel: captions right-aligned, values beside them.
    {"LBLSTD_FAB",      -1, K::Label,          "SPSTD",        120,   300,  1440,  225, "기준원단 :",               G,      11.25, true,  nullptr,      nullptr,        R, NoPic,              nullptr,              On},
    {"TXTMEG_BARCODE",   0, K::TextBox,        "SPSTD",       1680,   200,  3075,  375, "",                         GC,     15.75, false, nullptr,      nullptr,        L, NoPic,              nullptr,              Off},
    {"CmdMer_OK",       -1, K::PictureButton,  "SPSTD",       9480,   110,  1685,  675, "",                         NoFace,  0,    false, nullptr,      kPictureButton, C, Picture::Legend,     "Kiểm tra\n확 인",    On},
    {"CmdMer_Cancel",   -1, K::PictureButton,  "SPSTD",      11310,   110,  1685,  675, "",                         NoFace,  0,    false, nullptr,      kPictureButton, C, Picture::Legend,     "Hủy bỏ\n취 소",      On},
    {"LBLSTD",           0, K::Label,          "SPSTD",        120,   660,  1440,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        R, NoPic,              nullptr,              On},
    {"LBLSTD",           1, K::Label,          "SPSTD",        120,  1020,  1440,  225, "스 타 일 :",               G,      11.25, true,  nullptr,      nullptr,        R, NoPic,              nullptr,              On},
    {"LBLSTD",           2, K::Label,          "SPSTD",        120,  1380,  1440,  225, "원 단 명 :",               G,      11.25, true,  nullptr,      nullptr,        R, NoPic,              nullptr,              On},
    {"LBLSTD",           3, K::Label,          "SPSTD",        120,  1740,  1440,  225, "콤 보 명 :",               G,      11.25, true,  nullptr,      nullptr,        R, NoPic,              nullptr,              On},
    {"LBLSTD",           4, K::Label,          "SPSTD",        120,  2100,  1440,  225, "LOT NO :",                 G,      11.25, true,  nullptr,      nullptr,        R, NoPic,              nullptr,              On},
    {"LBLSTD",           7, K::Label,          "SPSTD",        120,  2460,  1440,  225, "중량 (Kg) :",              G,      11.25, true,  nullptr,      nullptr,        R, NoPic,              nullptr,              On},
    {"LBLSTD",           8, K::Label,          "SPSTD",       1680,   660,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLSTD",           9, K::Label,          "SPSTD",       1680,  1020,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLSTD",          10, K::Label,          "SPSTD",       1680,  1380,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLSTD",          11, K::Label,          "SPSTD",       1680,  1740,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLSTD",          12, K::Label,          "SPSTD",       1680,  2100,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    // The weight slot is designed auto-sized; its box holds a weight of any length.
    {"LBLSTD",          15, K::Label,          "SPSTD",       2000,  2460,  1500,  225, "0",                        G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    // Value holders of the base roll, never shown.
    {"LBLSTD",           5, K::Label,          "SPSTD",          0,     0,  1440,  225, "생산량(Kg) :",             G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLSTD",           6, K::Label,          "SPSTD",          0,     0,  1440,  225, "불 량 (Kg) :",             G,      11.25, true,  kRed,         nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLSTD",          13, K::Label,          "SPSTD",          0,     0,  1440,  225, "0",                        G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLSTD",          14, K::Label,          "SPSTD",          0,     0,  1440,  225, "0",                        G,      11.25, true,  kRed,         nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLSTD",          16, K::Label,          "SPSTD",          0,     0,  1440,  225, "YARN",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLSTD",          17, K::Label,          "SPSTD",          0,     0,  1440,  225, "TG",                       G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLSTD",          18, K::Label,          "SPSTD",          0,     0,  1440,  225, "TF",                       G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLSTD",          19, K::Label,          "SPSTD",          0,     0,  1440,  225, "TFS",                      G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LblLL_T",          0, K::Label,          "SPSTD",          0,     0,  1440,  225, "LL_T",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LblLL_B",          0, K::Label,          "SPSTD",          0,     0,  1440,  225, "LL_B",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LblLL_F",          0, K::Label,          "SPSTD",          0,     0,  1440,  225, "LL_F",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},

    // Merge-roll panel: captions left-aligned.
    {"LBLMRG_FAB",      -1, K::Label,          "SP_MRG",       405,   300,  1140,  225, "출고원단 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"TXTMEG_BARCODE",   1, K::TextBox,        "SP_MRG",      1680,   200,  3075,  375, "",                         GC,     15.75, false, nullptr,      nullptr,        L, NoPic,              nullptr,              Off},
    {"Rev_barcode",     -1, K::Label,          "SP_MRG",      4860,   240,  6930,  225, "",                         G,      11.25, true,  kRed,         nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",           0, K::Label,          "SP_MRG",       465,   660,  1080,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",           1, K::Label,          "SP_MRG",       465,  1020,  1080,  225, "스 타 일 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",           2, K::Label,          "SP_MRG",       465,  1380,  1080,  225, "원 단 명 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",           3, K::Label,          "SP_MRG",       465,  1740,  1080,  225, "콤 보 명 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",           4, K::Label,          "SP_MRG",       465,  2100,  1080,  225, "LOT NO :",                 G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",           7, K::Label,          "SP_MRG",       465,  2460,  1230,  225, "중량 (Kg) :",              G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",           8, K::Label,          "SP_MRG",      1680,   660,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",           9, K::Label,          "SP_MRG",      1680,  1020,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",          10, K::Label,          "SP_MRG",      1680,  1380,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",          11, K::Label,          "SP_MRG",      1710,  1740,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    {"LBLMRG",          12, K::Label,          "SP_MRG",      1680,  2100,  6720,  225, "거 래 처 :",               G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    // The weight slot is designed auto-sized; its box holds a weight of any length.
    {"LBLMRG",          15, K::Label,          "SP_MRG",      2000,  2460,  1500,  225, "0",                        G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              On},
    // Value holders of the merge roll, never shown.
    {"LBLSTD",          34, K::Label,          "SP_MRG",         0,     0,  1440,  225, "생산량(Kg) :",             G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLMRG",           6, K::Label,          "SP_MRG",         0,     0,  1440,  225, "불 량 (Kg) :",             G,      11.25, true,  kRed,         nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLMRG",          13, K::Label,          "SP_MRG",         0,     0,  1440,  225, "0",                        G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLMRG",          14, K::Label,          "SP_MRG",         0,     0,  1440,  225, "0",                        G,      11.25, true,  kRed,         nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLMRG",          16, K::Label,          "SP_MRG",         0,     0,  1440,  225, "YARN",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLMRG",          17, K::Label,          "SP_MRG",         0,     0,  1440,  225, "TG",                       G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLMRG",          18, K::Label,          "SP_MRG",         0,     0,  1440,  225, "TF",                       G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LBLMRG",          19, K::Label,          "SP_MRG",         0,     0,  1440,  225, "TFS",                      G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LblLL_T",          1, K::Label,          "SP_MRG",         0,     0,  1440,  225, "LL_T",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LblLL_B",          1, K::Label,          "SP_MRG",         0,     0,  1440,  225, "LL_B",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},
    {"LblLL_F",          1, K::Label,          "SP_MRG",         0,     0,  1440,  225, "LL_F",                     G,      11.25, true,  nullptr,      nullptr,        L, NoPic,              nullptr,              Hid},

    // Keypad strip, in front of Picture1's lower edge; its keys follow below.
    {"Picture4",        -1, K::PictureBox,     "FRMFAC",        60,  8580, 15225, 2835, "",                         NoFace,  0,    false, nullptr,      "#404040",      L, NoPic,              nullptr,              On},
    {"BTN_STR",         26, K::PictureButton,  "Picture4",    5760,  1920,  3675,  795, "",                         NoFace,  0,    false, nullptr,      kKey,           C, Picture::Key,        "DELETE",             On},
    {"BTN_NUM",         12, K::PictureButton,  "Picture4",   10440,    90,   840, 2595, "",                         NoFace,  0,    false, nullptr,      kKey,           C, Picture::BackArrow,  nullptr,              On},
};
// clang-format on

// The letter block: A to Z on ten columns, filled row by row.
constexpr int kKeyWidth = 840;
// Shared by every generated key. With the row tops 90, 990 and 1890, the third row ends at 1890 +
// 795 = 2685, where the back arrow, 90 + 2595, ends as well, so it spans all three rows.
constexpr int kKeyHeight = 795;
// Letter keys start 90 from their container's left, as the first row starts 90 from its top.
constexpr int kLetterLeft = 90;
// Left edges step by 945, a key's 840 plus a 105 gap. Letter i sits in column i % 10 and row i /
// 10: M, i = 12, lands at 90 + 945 * 2 = 1980 on row top 990; Z, i = 25, at 90 + 945 * 5 = 4815 on
// row top 1890.
constexpr int kLetterPitch = 945;
// Shared by the letter and number blocks. The third letter row holds U to Z, six keys, so Z's
// right edge is 4815 + 840 = 5655 and the DELETE key at 5760 follows it after the same 105 gap.
constexpr int kRowTops[] = {90, 990, 1890};

// The number block: four columns; legends by row, and the key index of each.
constexpr int kNumberLefts[] = {11385, 12330, 13275, 14220};
// Each entry is a key index, and through kNumberLegends its legend: digits 0 to 9 have their own
// digit as index, 10 is the minus and 11 the point. Read row by row the block shows 7 8 9 -, 4 5 6
// ., 1 2 3 0. Example: r = 1, c = 3 gives index 11 at left 14220, top 990, legend ".". The first
// left, 11385, lies 105 past the back arrow's right edge, 10440 + 840 = 11280, and the columns
// step by 945 like the letters.
constexpr int kNumberKeys[3][4] = {{7, 8, 9, 10}, {4, 5, 6, 11}, {1, 2, 3, 0}};
// Indexed by key index, not by grid position; its twelve entries cover indices 0 to 11 of
// kNumberKeys, and index 12 belongs to the back arrow in the table.
constexpr const char* kNumberLegends[] = {"0", "1", "2", "3", "4", "5",
                                          "6", "7", "8", "9", "-", "."};
// One legend per letter in order, so BTN_STR with index i shows letter i; index 26 is the DELETE
// key in the table.
constexpr const char* kLetterLegends[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                          "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                          "S", "T", "U", "V", "W", "X", "Y", "Z"};

// Builds one generated key's row, in the same field order as the table's columns.
ControlSpec keySpec(const char* name, int index, int left, int top, const char* legend)
{
    // Only name, index, position and legend vary: every key is a key-sized picture button on
    // Picture4 with an empty caption, no face, no text colour, the key back colour, centred, the
    // key picture, and shown at start.
    return {name,       index,        K::PictureButton, "Picture4", left,  top,     kKeyWidth,
            kKeyHeight, "",           NoFace,           0,          false, nullptr, kKey,
            C,          Picture::Key, legend,           On};
}

std::vector<ControlSpec> buildCatalogue()
{
    // The hand-placed rows come first in table order; there each container is listed before the
    // rows inside it, and Picture4 comes before the keys appended below.
    std::vector<ControlSpec> rows(std::begin(kRows), std::end(kRows));
    // Letters A to Z become BTN_STR indices 0 to 25, three rows of ten, ten and six.
    for (int i = 0; i < 26; ++i)
        rows.push_back(keySpec("BTN_STR", i, kLetterLeft + kLetterPitch * (i % 10),
                               kRowTops[i / 10], kLetterLegends[i]));
    // Three rows by four columns give the twelve number keys; they are appended in grid order, not
    // in index order.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // The key index picks the legend, while c picks the left edge and r the row top.
            const int index = kNumberKeys[r][c];
            rows.push_back(
                keySpec("BTN_NUM", index, kNumberLefts[c], kRowTops[r], kNumberLegends[index]));
        }
    return rows;
}

} // namespace

// A row with index -1 keeps its bare name; any other index is appended after an underscore.
// Example: Picture1 stays Picture1, BTN_S with index 3 becomes BTN_S_3, Label12 with index 0
// becomes Label12_0. No two rows in the table or among the generated keys share a name and index,
// so each control gets a name of its own.
QString ControlSpec::objectName() const
{
    // Names are plain char strings, read as UTF-8.
    const QString base = QString::fromUtf8(name);
    return index < 0 ? base : base + QLatin1Char('_') + QString::number(index);
}

std::span<const ControlSpec> controlCatalogue()
{
    // Built on the first call only; C++ runs the initialisation of a function-local static once
    // even when threads reach it together. The list is never changed afterwards, so the returned
    // span stays valid for the rest of the program.
    static const std::vector<ControlSpec> rows = buildCatalogue();
    return rows;
}
