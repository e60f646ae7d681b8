// Editing odbc.ini and freetds.conf: our values in, everything else as it was.
#include "db/IniText.h"

#include <gtest/gtest.h>

namespace
{

// The three keys written in each case; in the expected texts, added lines take them in this order
// and spelling, as "key = value" after the indent.
const IniValues Alias = {{"host", "db.plant"}, {"port", "14580"}, {"tds version", "7.0"}};

} // namespace

// Section names match whatever their case, and keys match ignoring case and runs of spaces, so
// "TDS  Version" is the tds version key; a changed value is rewritten as "key = value" after the
// line's own indentation and key spelling.
TEST(SetIniValues, EditsOneSectionAndKeepsEveryOtherLine)
{
    const struct {
        const char* name;
        QString before;
        QString after;
    } cases[] = {
        {"empty file", "", "[plantdb]\n\thost = db.plant\n\tport = 14580\n\ttds version = 7.0\n"},
        {"values already there: untouched, spacing and all",
         "[PlantDB]\n  Host=db.plant\n\tport   =  14580\n\tTDS  Version = 7.0   \n",
         "[PlantDB]\n  Host=db.plant\n\tport   =  14580\n\tTDS  Version = 7.0   \n"},
        {"changed values keep indentation and key spelling; comments are not keys",
         "[plantdb]\n;\tport = 1\n  HOST = old.host\n\t# tds version = 4.2\n\tTDS  "
         "Version=5.0\n\tclient charset = UTF-8\n",
         "[plantdb]\n;\tport = 1\n  HOST = db.plant\n\t# tds version = 4.2\n\tTDS  Version = "
         "7.0\n\tclient charset = UTF-8\n\tport = 14580\n"},
        {"missing keys go after the section's last key, before the next section's comments",
         "[global]\n\ttds version = auto\n\n[plantdb]\n\thost = db.plant\n\n# A typical "
         "server\n[eg]\n\thost = x\n",
         "[global]\n\ttds version = auto\n\n[plantdb]\n\thost = db.plant\n\tport = 14580\n\ttds "
         "version = 7.0\n\n# A typical server\n[eg]\n\thost = x\n"},
        {"a missing section is appended after one blank line; the last line gets its end",
         "# notes\n[eg]\n\thost = x",
         "# notes\n[eg]\n\thost = x\n\n[plantdb]\n\thost = db.plant\n\tport = 14580\n\ttds version "
         "= 7.0\n"},
        {"keys into a section that ends the file without a line end",
         "[plantdb]\n\thost = db.plant",
         "[plantdb]\n\thost = db.plant\n\tport = 14580\n\ttds version = 7.0\n"},
        {"every section of the name is updated, missing keys go to the last",
         "[plantdb]\n\tport = 1\n[other]\n\tport = 2\n[plantdb]\n\thost = h\n",
         "[plantdb]\n\tport = 14580\n[other]\n\tport = 2\n[plantdb]\n\thost = db.plant\n\ttds "
         "version = 7.0\n"},
        {"CR LF files stay CR LF", "[eg]\r\n\thost = x\r\n",
         "[eg]\r\n\thost = x\r\n\r\n[plantdb]\r\n\thost = db.plant\r\n\tport = 14580\r\n\ttds "
         "version = 7.0\r\n"},
    };
    // Each case passes a tab as the indent that lines added to the section begin with.
    for (const auto& c : cases)
        EXPECT_EQ(SetIniValues(c.before, "plantdb", Alias, "\t"), c.after) << c.name;
}

TEST(SetIniValues, SecondRunChangesNothing)
{
    // The first run appends a new [plantdb] section after the [eg] one; that output is the input
    // checked below.
    const QString once = SetIniValues("# top\n[eg]\n\thost = x\n", "plantdb", Alias, "\t");
    // Editing is idempotent: once the keys hold their values, a rerun returns the text unchanged,
    // and the uppercase section name finds the same section.
    EXPECT_EQ(SetIniValues(once, "plantdb", Alias, "\t"), once);
    EXPECT_EQ(SetIniValues(once, "PLANTDB", Alias, "\t"), once);
}

TEST(SetIniValues, ANullValueRemovesTheKeyFromThatSectionOnly)
{
    // A data source that named its Server now names its Servername: FreeTDS
    // refuses one that names both.
    const IniValues values = {{"Servername", "db.plant"}, {"Server", QString()}};
    const struct {
        const char* name;
        QString before;
        QString after;
    } cases[] = {
        {"the old key's line goes, the new key follows the last",
         "[DSN]\nDriver = FreeTDS\nSERVER = db.plant\nPort = 14580\n[Other]\nServer = keep\n",
         "[DSN]\nDriver = FreeTDS\nPort = 14580\nServername = db.plant\n[Other]\nServer = keep\n"},
        {"nothing to remove", "[DSN]\nServername = db.plant\n", "[DSN]\nServername = db.plant\n"},
        {"new section", "", "[DSN]\nServername = db.plant\n"},
        {"every line of it, comments kept", "[DSN]\n; Server = old\nServer = a\nServer = b\n",
         "[DSN]\n; Server = old\nServername = db.plant\n"},
    };
    // No indent is passed, so an added key line starts at the left margin, as "Servername =
    // db.plant" shows; every Server line in [DSN] goes, the one in [Other] stays, and a
    // commented-out Server line is kept.
    for (const auto& c : cases)
        EXPECT_EQ(SetIniValues(c.before, "DSN", values), c.after) << c.name;
}

// IniKeyOf lowercases the key and collapses inner spaces to one; a comment after ; or #, a section
// header, a line with nothing before = and a line without = all give a null string.
TEST(IniKeyOf, KeysCommentsAndHeaders)
{
    EXPECT_EQ(IniKeyOf("\tTDS   Version = 7.0"), "tds version");
    EXPECT_EQ(IniKeyOf("Driver=FreeTDS"), "driver");
    EXPECT_EQ(IniKeyOf(";\tdump file = /tmp/x"), QString());
    EXPECT_EQ(IniKeyOf("  # port = 1"), QString());
    EXPECT_EQ(IniKeyOf("[a=b]"), QString());
    EXPECT_EQ(IniKeyOf("= value"), QString());
    EXPECT_EQ(IniKeyOf("no value"), QString());
}
