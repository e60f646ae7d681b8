// The station's faces are cut down at build time: a character the screen
// shows but the cut face lacks would be drawn from another face (another
// look, another width) or as an empty box. These tests read the cut faces
// themselves, not through Qt's fallback.
#include "app/StartupTexts.h"
#include "rolls/RollMessages.h"
#include "ui/ControlCatalogue.h"
#include "ui/StationFaces.h"
#include "ui/StationWidgets.h"

#include <QDir>
#include <QFontInfo>
#include <QRawFont>
#include <gtest/gtest.h>
#include <iconv.h>

namespace {

struct CutFace {
    const char* file;
    QString family;
    bool bold;
};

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
    iconv_t cd = iconv_open("UTF-16LE", "EUC-KR");
    for (int lead = 0xB0; lead <= 0xC8; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            char in[2] = {char(lead), char(trail)};
            char16_t out[2] = {};
            char* inp = in;
            char* outp = reinterpret_cast<char*>(out);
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
        all += QString::fromUtf8(spec.caption ? spec.caption : "");
        all += QString::fromUtf8(spec.legend ? spec.legend : "");
    }
    using namespace RollMessages;
    for (const Message& m : {noBaseRoll(), noRollNumber(), sameRollTwice(), existenceQueryFailed(),
                             detailQueryFailed(), rollNotFound(), alreadyShipped(), alreadyMerged(), notInspected(),
                             lotDiffers(), registerQueryFailed(), alreadyRecorded(), insertFailed(), deleteFailed(),
                             codesDiffer(), loopLengthsDiffer()})
        all += m.text + m.title;
    using namespace StartupTexts;
    all += kAlreadyRunningKo + kAlreadyRunningEn + kInitFailedFirst + kInitFailedSecond + kTitleError;
    const QString syllables = ksX1001Syllables();
    EXPECT_EQ(syllables.size(), 2350);
    all += syllables;
    all += QString::fromUtf8("ĂÂĐÊÔƠƯăâđêôơư"
                             "ÀÁẢÃẠẰẮẲẴẶẦẤẨẪẬÈÉẺẼẸỀẾỂỄỆÌÍỈĨỊÒÓỎÕỌỒỐỔỖỘỜỚỞỠỢÙÚỦŨỤỪỨỬỮỰỲÝỶỸỴ"
                             "àáảãạằắẳẵặầấẩẫậèéẻẽẹềếểễệìíỉĩịòóỏõọồốổỗộờớởỡợùúủũụừứửữựỳýỷỹỵ");
    for (char16_t c = 0x20; c < 0x7F; ++c)
        all += QChar(c);
    return all;
}

TEST(StationFacesTest, CutFacesHoldEveryCharacterTheScreenShows)
{
    const QDir dir(stationFacesDir());
    const QString texts = textsTheScreenShows();
    for (const CutFace& face : kCutFaces) {
        const QRawFont raw(dir.filePath(QString::fromLatin1(face.file)), 20);
        ASSERT_TRUE(raw.isValid()) << face.file << " in " << qPrintable(dir.path());
        EXPECT_EQ(raw.familyName(), face.family) << face.file;
        EXPECT_EQ(raw.weight() >= QFont::Bold, face.bold) << face.file;
        QString missing;
        for (const QChar c : texts)
            if (!c.isSpace() && c.unicode() >= 0x20 && !raw.supportsCharacter(c) && !missing.contains(c))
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
    for (const char32_t rare : {U'똠', U'漢'}) {
        EXPECT_FALSE(cut.supportsCharacter(rare));
        for (const Face face : {Face::Gulim, Face::GulimChe})
            EXPECT_TRUE(QFontMetrics(stationFont(face, 12, false)).inFontUcs4(rare)) << int(rare);
    }
    EXPECT_EQ(stationSansFamilies().value(1), kSystemSansFamily);
    EXPECT_EQ(stationMonoFamilies().value(1), kSystemMonoFamily);
}

} // namespace
