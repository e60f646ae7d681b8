// The station's faces are cut down at build time: a character the screen
// shows but the cut face lacks would be drawn from another face (another
// look, another width) or as an empty box. These tests read the cut faces
// themselves, not through Qt's fallback.
#include "faces/StationFaces.h"
#include "rules/RollMessages.h"
#include "station/StartupTexts.h"
#include "ui/ControlCatalogue.h"
#include "ui/StationWidgets.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QRawFont>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <iconv.h>

namespace
{

// One cut face file: the family name it must report and whether its weight must reach QFont::Bold,
// as the first test checks.
struct CutFace {
    const char* file;
    QString family;
    bool bold;
};

// The mono face has no bold file; the fontconfig test below expects its bold to be drawn with
// synthetic bold.
const CutFace kCutFaces[] = {
    {"station-sans-kr.otf", kStationSansFamily, false},
    {"station-sans-kr-bold.otf", kStationSansFamily, true},
    {"station-mono-kr.otf", kStationMonoFamily, false},
};

// The 2,350 Hangul syllables of KS X 1001, in which Korean names and texts
// are written (rows 0xB0 to 0xC8 of EUC-KR).
QString ksX1001Syllables()
{
    QString all;
    // Converts each two-byte EUC-KR code to UTF-16LE; a code iconv rejects adds nothing, so a gap
    // shows up in the count checked by the caller.
    iconv_t cd = iconv_open("UTF-16LE", "EUC-KR");
    // Lead bytes 0xB0 to 0xC8 are 25 rows and trail bytes 0xA1 to 0xFE are 94 cells each, so 25 ×
    // 94 = 2,350 codes in all.
    for (int lead = 0xB0; lead <= 0xC8; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            char in[2] = {char(lead), char(trail)};
            char16_t out[2] = {};
            // iconv advances the pointers and counts it is given, so each code gets a fresh set.
            char* inp = in;
            char* outp = reinterpret_cast<char*>(out);
            // The output has room for two UTF-16 units; a syllable takes one, so only out[0] is
            // kept.
            size_t inLeft = 2, outLeft = sizeof out;
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
                all += QChar(out[0]);
        }
    }
    iconv_close(cd);
    return all;
}

// Every text the station draws from its own sources, and every letter a
// worker's or customer's name brings: the Hangul syllables of KS X 1001 and
// the Vietnamese alphabet with its tone marks.
QString textsTheScreenShows()
{
    QString all;
    for (const ControlSpec& spec : controlCatalogue()) {
        // A control may have no caption or legend; a null pointer counts as empty text.
        all += QString::fromUtf8(spec.caption ? spec.caption : "");
        all += QString::fromUtf8(spec.legend ? spec.legend : "");
    }
    using namespace RollMessages;
    // Each message adds both its text and its title, since both reach the screen.
    for (const Message& m : {noBaseRoll(), noRollNumber(), sameRollTwice(), existenceQueryFailed(),
                             detailQueryFailed(), rollNotFound(), alreadyShipped(), alreadyMerged(),
                             notInspected(), lotDiffers(), registerQueryFailed(), alreadyRecorded(),
                             insertFailed(), deleteFailed(), codesDiffer(), loopLengthsDiffer()})
        all += m.text + m.title;
    using namespace StartupTexts;
    all +=
        kAlreadyRunningKo + kAlreadyRunningEn + kInitFailedFirst + kInitFailedSecond + kTitleError;
    const QString syllables = ksX1001Syllables();
    // Fewer than 2,350 means iconv failed some codes, and those syllables would go unchecked.
    EXPECT_EQ(syllables.size(), 2350);
    all += syllables;
    // The Vietnamese letters with breves, circumflexes, horns and đ, then each vowel under the
    // five tone marks, in capitals and small letters.
    all += QString::fromUtf8("ĂÂĐÊÔƠƯăâđêôơư"
                             "ÀÁẢÃẠẰẮẲẴẶẦẤẨẪẬÈÉẺẼẸỀẾỂỄỆÌÍỈĨỊÒÓỎÕỌỒỐỔỖỘỜỚỞỠỢÙÚỦŨỤỪỨỬỮỰỲÝỶỸỴ"
                             "àáảãạằắẳẵặầấẩẫậèéẻẽẹềếểễệìíỉĩịòóỏõọồốổỗộờớởỡợùúủũụừứửữựỳýỷỹỵ");
    // Printable ASCII, 0x20 to 0x7E.
    for (char16_t c = 0x20; c < 0x7F; ++c)
        all += QChar(c);
    return all;
}

TEST(StationFacesTest, CutFacesHoldEveryCharacterTheScreenShows)
{
    const QDir dir(stationFacesDir());
    const QString texts = textsTheScreenShows();
    for (const CutFace& face : kCutFaces) {
        // QRawFont reads the one file at 20 pixels, so a character counts as present only if this
        // file holds it.
        const QRawFont raw(dir.filePath(QString::fromLatin1(face.file)), 20);
        ASSERT_TRUE(raw.isValid()) << face.file << " in " << qPrintable(dir.path());
        EXPECT_EQ(raw.familyName(), face.family) << face.file;
        EXPECT_EQ(raw.weight() >= QFont::Bold, face.bold) << face.file;
        QString missing;
        // Spaces and control characters are skipped; each lacking character is listed once, so the
        // failure names every gap.
        for (const QChar c : texts)
            if (!c.isSpace() && c.unicode() >= 0x20 && !raw.supportsCharacter(c) &&
                !missing.contains(c))
                missing += c;
        EXPECT_TRUE(missing.isEmpty()) << face.file << " lacks: " << qPrintable(missing);
    }
}

TEST(StationFacesTest, TheStationAsksForItsCutFacesAndGetsThem)
{
    struct Case {
        Face face;
        bool bold;
        QString family;
    } cases[] = {
        {Face::Gulim, false, kStationSansFamily},
        {Face::Gulim, true, kStationSansFamily},
        {Face::GulimChe, false, kStationMonoFamily},
    };
    for (const Case& c : cases) {
        // The first family asked for must be the cut face, and QFontInfo then shows which family
        // the font system actually matched.
        const QFont font = stationFont(c.face, 12, c.bold);
        EXPECT_EQ(font.families().value(0), c.family);
        const QFontInfo shown(font);
        EXPECT_EQ(shown.family(), c.family) << "the cut face was not found";
        EXPECT_EQ(shown.bold(), c.bold) << qPrintable(c.family);
    }
}

TEST(StationFacesTest, ACharacterTheCutFacesLackIsDrawnFromTheSystemFace)
{
    // 똠 is not among the syllables of KS X 1001; 漢 is a Han character.
    const QRawFont cut(QDir(stationFacesDir()).filePath(QStringLiteral("station-sans-kr.otf")), 20);
    ASSERT_TRUE(cut.isValid());
    // Each character must be absent from the cut face yet present in the font the station builds,
    // so it can only come from a later family in that font's list.
    for (const char32_t rare : {U'똠', U'漢'}) {
        EXPECT_FALSE(cut.supportsCharacter(rare));
        for (const Face face : {Face::Gulim, Face::GulimChe})
            EXPECT_TRUE(QFontMetrics(stationFont(face, 12, false)).inFontUcs4(rare)) << int(rare);
    }
    // The second family of each list is the system face that supplies what the cut faces lack.
    EXPECT_EQ(stationSansFamilies().value(1), kSystemSansFamily);
    EXPECT_EQ(stationMonoFamilies().value(1), kSystemMonoFamily);
}

// The station's own font configuration must draw exactly as the system's
// does: the same face files, hinting, antialiasing, filters and synthetic
// bold for every face the screen uses.
TEST(StationFacesTest, TheStationsFontConfigurationDrawsAsTheSystemsDoes)
{
    const QString dir = stationFacesDir();
    FcConfig* station = makeStationFontConfig(dir);
    ASSERT_NE(station, nullptr) << "no fonts.conf in " << qPrintable(dir);
    FcConfig* system = FcInitLoadConfigAndFonts();
    ASSERT_NE(system, nullptr);
    // The system configuration gets the faces folder as application fonts, so both configurations
    // can match the same files.
    const QByteArray folder = QFile::encodeName(dir);
    ASSERT_TRUE(
        FcConfigAppFontAddDir(system, reinterpret_cast<const FcChar8*>(folder.constData())));

    // Matches a request the way drawing does: config substitutions, then defaults, then the best
    // match, with each drawing property rendered as "name=value" text.
    const auto matched = [](FcConfig* config, const char* family, int weight, double pixels) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddInteger(pattern, FC_WEIGHT, weight);
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixels);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        QStringList drawing;
        for (const char* property :
             {FC_FILE, FC_INDEX, FC_ANTIALIAS, FC_HINTING, FC_HINT_STYLE, FC_AUTOHINT,
              FC_LCD_FILTER, FC_RGBA, FC_EMBOLDEN, FC_EMBEDDED_BITMAP, FC_MATRIX}) {
            FcValue value;
            QString text = QString::fromLatin1(property) + u'=';
            // A missing match or property leaves "name=" with no value, so both lists keep the
            // same order and still compare line by line.
            if (match && FcPatternGet(match, property, 0, &value) == FcResultMatch) {
                FcPattern* one = FcPatternCreate();
                FcPatternAdd(one, property, value, FcTrue);
                FcChar8* unparsed = FcNameUnparse(one);
                text += QString::fromUtf8(reinterpret_cast<const char*>(unparsed));
                FcStrFree(unparsed);
                FcPatternDestroy(one);
            }
            drawing << text;
        }
        if (match)
            FcPatternDestroy(match);
        return drawing;
    };
    struct Case {
        const char* family;
        int weight;
        double pixels;
    } cases[] = {
        {"Station Sans KR", FC_WEIGHT_REGULAR, 15},
        {"Station Sans KR", FC_WEIGHT_BOLD, 24},
        {"Station Mono KR", FC_WEIGHT_REGULAR, 21},
        {"Station Mono KR", FC_WEIGHT_BOLD, 15}, // drawn with synthetic bold
    };
    for (const Case& c : cases) {
        // Equal text means the same file, index and rendering settings. The "/station-" path check
        // ensures the match is a cut file and not some other face that both configurations would
        // pick alike.
        const QString mine = matched(station, c.family, c.weight, c.pixels).join(u"; ");
        EXPECT_EQ(mine.toStdString(),
                  matched(system, c.family, c.weight, c.pixels).join(u"; ").toStdString())
            << c.family << " " << c.weight;
        EXPECT_TRUE(mine.contains(QLatin1String("/station-"))) << qPrintable(mine);
    }
    FcConfigDestroy(system);

    // A character the cut faces lack comes first from the face they were cut from.
    for (const auto& [family, fallback] : {std::pair{"Station Sans KR", "Noto Sans CJK KR"},
                                           std::pair{"Station Mono KR", "Noto Sans Mono CJK KR"}}) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcConfigSubstitute(station, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // With trimming off, FcFontSort returns every font ordered by how well it matches the
        // family.
        FcFontSet* sorted = FcFontSort(station, pattern, FcFalse, nullptr, &result);
        QString first;
        // Stops at the first font whose character set holds 0x6F22; that font's family must be the
        // one the cut face was made from.
        for (int i = 0; sorted && i < sorted->nfont && first.isEmpty(); ++i) {
            FcCharSet* chars = nullptr;
            FcChar8* name = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch &&
                FcCharSetHasChar(chars, 0x6F22) &&
                FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
                first = QString::fromUtf8(reinterpret_cast<const char*>(name));
        }
        EXPECT_EQ(first, QString::fromLatin1(fallback)) << family;
        // FcFontSort may return null, so the set is freed only when there is one.
        if (sorted)
            FcFontSetDestroy(sorted);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(station);
}

} // namespace
