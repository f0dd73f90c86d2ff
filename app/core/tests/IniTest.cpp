/*
 * Checks the ini functions, the TConfig record and the registry values kept in an ini file, by
 * running them on real files and comparing values, bytes, permission bits and inodes. Most tests
 * seed the fixture's file with WriteIni, act through the Ini functions or AppConfig, which must
 * both reach that same file, and then read it back with Read or IniBytes. IniBytes shows what is
 * on disk, while the read functions also see the changes of an open batch, so the two can differ
 * until the outermost Commit. Expected files are spelled out whole, so a change in line order,
 * blank lines or line ends fails a test.
 */
#include <QDateTime>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "core/IniUtils.h"
#include "core/PrivateProfile.h"
#include "core/RegistryValues.h"
#include "core/SysConfigs.h"
#include "vcl/Strings.h"

namespace {

using configtest::Joined;
using configtest::PathText;
using configtest::SettingsTest;

class IniTest : public SettingsTest {};

// Gives the value as UTF-8 in a std::string, so that it compares with plain literals, even with
// non-ASCII text in them.
std::string Read(const QString& file, const char* section, const char* key, const char* def) {
    return IniReadString(file, section, key, def).toStdString();
}

// Texts that are not wholly a number must read as the default. It is -5 here, a value that no text
// in the table spells, so a fallback can't be mistaken for a parsed number.
TEST_F(IniTest, IntegersReadDecimalAndBothHexadecimalForms) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Decimal texts must fit a signed 32-bit integer: 2147483648 is one too many and gives the
    // default instead of wrapping. Hexadecimal ones may fill all 32 bits, so 0xFFFFFFFF reads as
    // -1, while 0x100000000 needs a 33rd bit and gives the default. A bare 1F has no prefix and is
    // no number, and a prefix without digits isn't one either.
    const std::vector<Case> cases = {
        {"0x1F", 31},       {"0X10", 16},
        {"1F", -5},         {"$1F", 31},
        {"-$1F", -31},      {"42", 42},
        {"  12  ", 12},     {"-7", -7},
        {"+7", 7},          {"0x", -5},
        {"0x1G", -5},       {"1.5", -5},
        {"abc", -5},        {"2147483647", INT32_MAX},
        {"2147483648", -5}, {"-2147483648", INT32_MIN},
        {"0xFFFFFFFF", -1}, {"0x100000000", -5},
        {"--1", -5},        {"", -5},
    };
    // One key for each case, k0 onwards, so the loop below finds a case's value by its index.
    QString ini = QStringLiteral("[Numbers]\n");
    for (std::size_t i = 0; i < cases.size(); ++i)
        ini += QStringLiteral("k%1=%2\n").arg(i).arg(cases[i].text);
    WriteIni(ini.toStdString());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(IniReadInteger(Ini(), "Numbers", QStringLiteral("k%1").arg(i), -5),
                  cases[i].expected)
            << cases[i].text;
    }
    EXPECT_EQ(IniReadInteger(Ini(), "Numbers", "absent", 9), 9);
}

// A boolean is read as an integer, so the word yes is not true but unreadable. It is read with
// both defaults, because one alone could not tell a fallback from a parsed value.
TEST_F(IniTest, BooleansAreAnyNonZeroIntegerAndWriteAsZeroOrOne) {
    WriteIni("[B]\ntwo=2\nzero=0\nword=yes\nminus=-1\n");
    EXPECT_TRUE(IniReadBool(Ini(), "B", "two", false));
    EXPECT_FALSE(IniReadBool(Ini(), "B", "zero", true));
    EXPECT_TRUE(IniReadBool(Ini(), "B", "word", true));
    EXPECT_FALSE(IniReadBool(Ini(), "B", "word", false));
    EXPECT_TRUE(IniReadBool(Ini(), "B", "minus", false));
    EXPECT_TRUE(IniReadBool(Ini(), "B", "absent", true));
    // Writes replace the value where its key stands. The two lines not written to, word and minus,
    // keep their texts and are not normalized to 0 or 1.
    IniWriteBool(Ini(), "B", "two", false);
    IniWriteBool(Ini(), "B", "zero", true);
    EXPECT_EQ(IniBytes(), "[B]\ntwo=0\nzero=1\nword=yes\nminus=-1\n");
}

// Blanks around a value go first, then one pair of equal quotes around it. Blanks inside the
// quotes stay, which makes quoting the way to keep them. Quotes that don't match, or a single
// quote character that can't be both ends of a pair, are part of the value.
TEST_F(IniTest, ValuesAreTrimmedUnquotedAndCutAt2047Units) {
    const std::string long3000(3000, 'x');
    WriteIni(
        "[S]\n"
        "spaced =   a b   \n"
        "double=\"  quoted  \"\n"
        "single='one'\n"
        "mixed=\"half'\n"
        "lone=\"\n"
        "empty=\"\"\n"
        "long=" +
        long3000 +
        "\n"
        "utf=Zürich ✓\n");
    EXPECT_EQ(Read(Ini(), "S", "spaced", "-"), "a b");
    EXPECT_EQ(Read(Ini(), "S", "double", "-"), "  quoted  ");
    EXPECT_EQ(Read(Ini(), "S", "single", "-"), "one");
    EXPECT_EQ(Read(Ini(), "S", "mixed", "-"), "\"half'");
    EXPECT_EQ(Read(Ini(), "S", "lone", "-"), "\"");
    EXPECT_EQ(Read(Ini(), "S", "empty", "-"), "");
    // 3000 characters are stored but 2047 come back; the rest is dropped without an error.
    EXPECT_EQ(Read(Ini(), "S", "long", "-"), long3000.substr(0, 2047));
    EXPECT_EQ(Read(Ini(), "S", "utf", "-"), "Zürich ✓");
}

// Folding covers A to Z only, so Ä and ä name two different sections. A write finds its line by
// the same comparison and keeps the spelling of section and key already in the file, where an
// exact comparison would add a second key.
TEST_F(IniTest, NamesCompareWithAsciiLettersFolded) {
    WriteIni("[SyStem]\nDefLanguage=DEU\n[Ä]\nkey=upper\n");
    EXPECT_EQ(Read(Ini(), "system", "deflanguage", "-"), "DEU");
    EXPECT_EQ(Read(Ini(), "SYSTEM", "DEFLANGUAGE", "-"), "DEU");
    EXPECT_EQ(Read(Ini(), "ä", "key", "-"), "-");
    IniWriteString(Ini(), "system", "DEFLANGUAGE", "FRA");
    EXPECT_EQ(IniBytes(), "[SyStem]\nDefLanguage=FRA\n[Ä]\nkey=upper\n");
}

TEST_F(IniTest, MissingFileSectionOrKeyReadsTheDefault) {
    const QString missing = PathText(folder / "none" / "absent.ini");
    EXPECT_EQ(Read(missing, "S", "k", "def"), "def");
    EXPECT_EQ(IniReadInteger(missing, "S", "k", 3), 3);
    WriteIni("[S]\nk=v\n");
    EXPECT_EQ(Read(Ini(), "T", "k", "def"), "def");
    EXPECT_EQ(Read(Ini(), "S", "x", "def"), "def");
    // An empty file name counts as a missing file and gives the default too.
    EXPECT_EQ(Read(QString(), "S", "k", "def"), "def");
}

// A new key goes behind the last line before the section's closing blank line, here after b=2, so
// the trailing comment stays at the end. A changed key keeps its place. A new section goes to the
// end of the file with a blank line before it. Line ends become a bare line feed, and the last
// line, c=3, gets the one it lacked.
TEST_F(IniTest, WritesKeepCommentsAndPlaceNewKeysAndSections) {
    const std::string before =
        "; settings of a test\r\n"
        "orphan=before any section\n"
        "[First]\n"
        "# a comment inside\n"
        "a=1\n"
        "not a key line\n"
        "b=2\n"
        "\n"
        "; trailing comment of First\n"
        "[Second]\n"
        "c=3";
    WriteIni(before);
    IniWriteString(Ini(), "First", "new", "x");
    IniWriteString(Ini(), "First", "a", "one");
    IniWriteString(Ini(), "Third", "d", "4");
    EXPECT_EQ(IniBytes(),
              "; settings of a test\n"
              "orphan=before any section\n"
              "[First]\n"
              "# a comment inside\n"
              "a=one\n"
              "not a key line\n"
              "b=2\n"
              "new=x\n"
              "\n"
              "; trailing comment of First\n"
              "[Second]\n"
              "c=3\n"
              "\n"
              "[Third]\n"
              "d=4\n");
    // A key above the first header belongs to no section, so the section that follows doesn't own
    // it.
    EXPECT_EQ(Read(Ini(), "First", "orphan", "-"), "-");
}

TEST_F(IniTest, LinesNobodyChangesKeepTheirBytes) {
    // A byte-order mark, a Latin-1 comment and value (not UTF-8), and a line the reader ignores.
    WriteIni("\xEF\xBB\xBF; Caf\xE9\r\n[S]\r\nlatin=Z\xFCrich\r\nk=1\r\n");
    // The byte FC is not valid UTF-8, so the reader gives U+FFFD for it, the three bytes EF BF BD.
    // Only the value handed out is changed that way.
    EXPECT_EQ(Read(Ini(), "S", "latin", "-"), "Z\xEF\xBF\xBDrich");
    // Writing k must not send the other lines through that conversion, or E9 and FC would be lost
    // for good. The byte-order mark and the carriage returns do go.
    IniWriteInteger(Ini(), "S", "k", 2);
    EXPECT_EQ(IniBytes(), "; Caf\xE9\n[S]\nlatin=Z\xFCrich\nk=2\n");
}

// Of two keys that differ only in case the first one counts, so /dup.vxp never shows up.
TEST_F(IniTest, SectionKeysValuesExistenceAndErase) {
    WriteIni(
        "[Projects]\nProject0=/a.vxp\nEmpty=\nproject0=/dup.vxp\nProject1=/b.vxp\n"
        "[Other]\nk=v\n");
    TStringList keys;
    // The list is emptied before it is filled, otherwise stale would still be its first entry.
    keys.Add("stale");
    IniReadSectionKeys(Ini(), "projects", keys);
    EXPECT_EQ(Joined(keys), "Project0|Empty|Project1");
    TStringList values;
    // AppConfig leaves out keys without a value, but the call with true below gives bare values
    // and keeps the empty one, hence the two bars in a row. ValueExists still finds Empty.
    AppConfig.ReadSectionValues("Projects", values);
    EXPECT_EQ(Joined(values), "Project0=/a.vxp|Project1=/b.vxp");
    TStringList bare;
    IniReadSectionValues(Ini(), "Projects", bare, true);
    EXPECT_EQ(Joined(bare), "/a.vxp||/b.vxp");
    EXPECT_TRUE(AppConfig.ValueExists("PROJECTS", "project1"));
    EXPECT_TRUE(AppConfig.ValueExists("Projects", "Empty"));
    EXPECT_FALSE(AppConfig.ValueExists("Projects", "Project2"));
    AppConfig.EraseSection("projects");
    EXPECT_EQ(IniBytes(), "[Other]\nk=v\n");
    // A section that is gone empties the list as well; it doesn't leave the earlier names in it.
    IniReadSectionKeys(Ini(), "Projects", keys);
    EXPECT_EQ(keys.Count(), 0);
}

// Names past the buffer's end are dropped whole, with no error. 744 names take 744 * 11 + 1 = 8185
// units; one more would need 8196.
TEST_F(IniTest, SectionKeysFillAtMostTheProfileBuffer) {
    std::string ini = "[Many]\n";
    for (int i = 0; i < 1000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Key%07d", i);
        ini += std::string(key) + "=v\n";
    }
    WriteIni(ini);
    TStringList keys;
    IniReadSectionKeys(Ini(), "Many", keys);
    // Ten units and a terminator each, one more terminator at the end: 744 names fit 8192.
    ASSERT_EQ(keys.Count(), 744);
    // Numbering starts at 0, so the last name that fits shows that the first 744 were kept, in
    // file order.
    EXPECT_EQ(keys.Get(743).toStdString(), "Key0000743");
}

// Date-times are written in one fixed form that doesn't depend on the locale. Reading also accepts
// the system locale's short date with its long time.
TEST_F(IniTest, DateTimesRoundTripAndUnreadableTextsGiveTheDefault) {
    const TDateTime stamp = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0);
    IniWriteDateTime(Ini(), "Update", "LastCheck", stamp);
    EXPECT_EQ(Read(Ini(), "Update", "LastCheck", ""), "2024-02-29 13:05:09");
    EXPECT_DOUBLE_EQ(IniReadDateTime(Ini(), "Update", "LastCheck", 0), stamp);
    QLocale locale = QLocale::system();
    QString localeText = locale.toString(
        QDateTime(QDate(2023, 7, 1), QTime(8, 30, 0)),
        locale.dateFormat(QLocale::ShortFormat) + u' ' + locale.timeFormat(QLocale::LongFormat));
    IniWriteString(Ini(), "Update", "Local", localeText);
    TDateTime local = IniReadDateTime(Ini(), "Update", "Local", 0);
    TDateTimeParts parts = DecodeDateTime(local);
    // With day 1 and month 7, a reader that swapped the two would give month 1.
    EXPECT_EQ(parts.month, 7) << localeText.toStdString();
    EXPECT_EQ(parts.hour, 8);
    // February 30 has the right form but is no date even in a leap year, and a date without a time
    // is not accepted either.
    for (const char* bad : {"", "2024-02-30 10:00:00", "yesterday", "2024-01-01"}) {
        IniWriteString(Ini(), "Update", "Bad", bad);
        EXPECT_DOUBLE_EQ(IniReadDateTime(Ini(), "Update", "Bad", 12.5), 12.5) << bad;
    }
}

TEST_F(IniTest, RefusedWriteRaisesAndKeepsTheFile) {
    // Too long a name for the replacement's temporary file beside it.
    const auto path = folder / std::string(250, 'n');
    testsupport::WriteFileBytes(path, "[S]\nk=old\n");
    const QString file = PathText(path);
    try {
        IniWriteString(file, "S", "k", "new");
        FAIL() << "no exception";
    } catch (const EIniError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Unable to write to ") + file);
    }
    EXPECT_THROW(IniEraseSection(file, "S"), EIniError);
    EXPECT_EQ(testsupport::ReadFileBytes(path), "[S]\nk=old\n");
    // The value of the refused write must not linger in memory either: a read after it gives what
    // the file holds.
    EXPECT_EQ(IniReadString(file, "S", "k", ""), "old");
    // Inside a batch the write only notes its change and doesn't raise; the error comes out at
    // Commit.
    TIniBatch batch(file);
    IniWriteInteger(file, "S", "n", 1);
    EXPECT_THROW(batch.Commit(), EIniError);
    EXPECT_EQ(testsupport::ReadFileBytes(path), "[S]\nk=old\n");
}

TEST_F(IniTest, FilesAreCreatedPrivateAndTightenedAtTheFirstWrite) {
    IniWriteString(Ini(), "S", "k", "v");
    struct stat status {};
    ASSERT_EQ(stat(IniPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const auto wide = folder / "wide.ini";
    testsupport::WriteFileBytes(wide, "[S]\n");
    // chmod is not subject to the umask, so the file surely starts with group and others allowed
    // in.
    ASSERT_EQ(chmod(wide.c_str(), 0664), 0);
    IniWriteInteger(PathText(wide), "S", "k", 1);
    ASSERT_EQ(stat(wide.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(testsupport::ReadFileBytes(wide), "[S]\nk=1\n");
}

// An equal value, found here under names in another case, must not replace the file. The inode
// shows it, since a replacement would bring a new one. The permissions are narrowed to 0600 even
// so.
TEST_F(IniTest, WritingWhatIsThereLeavesTheFileButTightensIt) {
    WriteIni("[S]\nk=1\n");
    ASSERT_EQ(chmod(IniPath().c_str(), 0644), 0);
    struct stat before {};
    ASSERT_EQ(stat(IniPath().c_str(), &before), 0);
    IniWriteInteger(Ini(), "s", "K", 1);
    AppConfig.EraseSection("Absent");
    struct stat after {};
    ASSERT_EQ(stat(IniPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(folder / "absent.ini"));
    // Erasing from a file that doesn't exist must not create it.
    IniEraseSection(PathText(folder / "absent.ini"), "S");
    EXPECT_FALSE(std::filesystem::exists(folder / "absent.ini"));
}

TEST_F(IniTest, AnotherWritersChangeIsSeen) {
    WriteIni("[S]\nk=first\n");
    EXPECT_EQ(Read(Ini(), "S", "k", ""), "first");
    // Same size, new inode (a replacement by rename).
    const auto other = folder / "other.ini";
    testsupport::WriteFileBytes(other, "[S]\nk=again\n");
    // first and again have five letters each, so a comparison of sizes alone would miss this
    // change.
    std::filesystem::rename(other, IniPath());
    EXPECT_EQ(Read(Ini(), "S", "k", ""), "again");
    // Same inode, another size (written in place).
    FILE* in = std::fopen(IniPath().c_str(), "w");
    ASSERT_NE(in, nullptr);
    std::fputs("[S]\nk=in place\n", in);
    std::fclose(in);
    EXPECT_EQ(Read(Ini(), "S", "k", ""), "in place");
    std::filesystem::remove(IniPath());
    EXPECT_EQ(Read(Ini(), "S", "k", "gone"), "gone");
}

// Only the outermost Commit touches the disk. The inner one hands its changes to the outer batch,
// so reads already give 2 while the file still holds k=0. S is erased and then written anew, which
// puts it behind T.
TEST_F(IniTest, BatchWritesOnceAndReadsSeeItsChanges) {
    WriteIni("[S]\nk=0\n");
    struct stat before {};
    ASSERT_EQ(stat(IniPath().c_str(), &before), 0);
    {
        TIniBatch outer(Ini());
        AppConfig.WriteInteger("S", "k", 1);
        {
            TIniBatch inner(Ini());
            AppConfig.WriteString("T", "name", "value");
            AppConfig.EraseSection("S");
            AppConfig.WriteInteger("S", "k", 2);
            inner.Commit();
        }
        EXPECT_EQ(AppConfig.ReadInteger("S", "k", 0), 2);
        EXPECT_EQ(IniBytes(), "[S]\nk=0\n");
        outer.Commit();
    }
    EXPECT_EQ(IniBytes(), "[T]\nname=value\n\n[S]\nk=2\n");
    struct stat after {};
    ASSERT_EQ(stat(IniPath().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    // A batch that changes nothing leaves the file alone.
    {
        TIniBatch idle(Ini());
        idle.Commit();
    }
    struct stat idle {};
    ASSERT_EQ(stat(IniPath().c_str(), &idle), 0);
    EXPECT_EQ(idle.st_ino, after.st_ino);
}

// Each line break character in a value becomes a blank, so \r\n gives two, and text after it can't
// start a header or key of its own. Names are trimmed before they are looked up or written; one
// that is empty after that raises EIniError and leaves the file as it was.
TEST_F(IniTest, WrittenNamesAndTextsStayOnTheirLine) {
    IniWriteString(Ini(), "S", "k", "one\ntwo\r\n[Injected]");
    EXPECT_EQ(Read(Ini(), "S", "k", ""), "one two  [Injected]");
    EXPECT_EQ(Read(Ini(), "Injected", "k", "-"), "-");
    IniWriteString(Ini(), " S ", " k ", "again");
    IniWriteString(Ini(), "T\n", "x", "1");
    EXPECT_EQ(IniBytes(), "[S]\nk=again\n\n[T]\nx=1\n");
    EXPECT_EQ(Read(Ini(), "  s", "K  ", ""), "again");
    EXPECT_THROW(IniWriteString(Ini(), "S", " ", "v"), EIniError);
    EXPECT_THROW(IniWriteString(Ini(), "", "k", "v"), EIniError);
    EXPECT_EQ(IniBytes(), "[S]\nk=again\n\n[T]\nx=1\n");
}

// Root key and path together form the section name, so the same path under HKEY_CURRENT_USER is
// another section and reads its default. Lookups ignore case here too.
TEST_F(IniTest, RegistryValuesLiveInTheirOwnPrivateFile) {
    const QString key = QStringLiteral("SOFTWARE\\Corvanta\\Corvanta Quellary");
    ASSERT_TRUE(RegWriteInteger(HKEY_LOCAL_MACHINE, key, "PID", 1001));
    const auto registry = folder / "config" / "Quellary" / "Registry.ini";
    EXPECT_EQ(RegistryIniPath(), PathText(registry));
    EXPECT_EQ(testsupport::ReadFileBytes(registry),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvanta\\Corvanta Quellary]\nPID=1001\n");
    EXPECT_EQ(RegReadInteger(HKEY_LOCAL_MACHINE, "software\\corvanta\\CORVANTA QUELLARY", "pid", 0),
              1001);
    EXPECT_EQ(RegReadInteger(HKEY_CURRENT_USER, key, "PID", 7), 7);
    EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, key, "Missing", "d"), "d");
    struct stat status {};
    ASSERT_EQ(stat(registry.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Settings are the user's own even when the program folder could be written (as this test's
// can): the program folder's file is only the defaults' place.
TEST_F(IniTest, ProgramSettingsFileIsTheUsersOwnOrNamedByTheEnvironment) {
    qputenv("QUELLARY_INI", (folder / "named.ini").string().c_str());
    EXPECT_EQ(ProgramIniPath(), PathText(folder / "named.ini"));
    // The variable is taken away before the second check, because while it is set it decides the
    // path. The folder of the user's file must exist once the path has been asked for.
    qunsetenv("QUELLARY_INI");
    EXPECT_EQ(ProgramIniPath(), PathText(folder / "config" / "Quellary" / "Quellary.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "config" / "Quellary"));
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ProgramDefaultsPath("Quellary.ini"),
              PathText(program.parent_path() / "Quellary.ini"));
}

// A record with defaults reads the keys its file lacks from them and never writes them.
TEST_F(IniTest, DefaultsFillInTheKeysTheUsersFileLacksAndAreNeverWritten) {
    const auto defaults = folder / "shared.ini";
    const std::string shared = "[System]\nLanguage=DEU\nPeriod=7\nShown=1\n[Empty]\n";
    testsupport::WriteFileBytes(defaults, shared);
    WriteIni("[System]\nPeriod=30\n");
    TConfig config;
    config.Init(Ini(), QStringLiteral("System"), PathText(defaults));
    EXPECT_EQ(config.ReadString("System", "Language", "ENG"), "DEU");
    EXPECT_EQ(config.ReadInteger("System", "Period", 0), 30) << "the user's own value wins";
    EXPECT_TRUE(config.ReadBool("System", "Shown", false));
    EXPECT_EQ(config.ReadString("System", "Missing", "d"), "d");
    EXPECT_TRUE(config.ValueExists("System", "Language"));
    TStringList values;
    config.ReadSectionValues("System", values);
    // The user's keys come first in the order of their file, then those that only the defaults
    // have. Period is listed once, with the user's 30.
    EXPECT_EQ(Joined(values), "Period=30|Language=DEU|Shown=1");

    config.WriteString("System", "Language", "ENG");
    // Erasing works on the user's file alone, so the 7 of the defaults shows through again.
    config.EraseKey("System", "Period");
    EXPECT_EQ(config.ReadString("System", "Language", ""), "ENG");
    EXPECT_EQ(config.ReadInteger("System", "Period", 0), 7) << "an erased key reads its default";
    EXPECT_EQ(IniBytes(), "[System]\nLanguage=ENG\n");
    EXPECT_EQ(testsupport::ReadFileBytes(defaults), shared);
}

// Without a file name a record still reads defaults and can be flushed, but a write raises, as the
// value would otherwise be lost unnoticed.
TEST_F(IniTest, ConfigRecordFlushesOnlyWithAFileName) {
    TConfig unset;
    EXPECT_FALSE(unset.IsSet());
    unset.Flush();
    EXPECT_EQ(unset.ReadString("S", "k", "d"), "d");
    EXPECT_THROW(unset.WriteString("S", "k", "v"), EIniError);
    WriteIni("[S]\nk=v\n");
    EXPECT_EQ(AppConfig.ReadString("S", "k", ""), "v");
    AppConfig.Flush();
    EXPECT_EQ(AppConfig.ReadString("S", "k", ""), "v");
}

}  // namespace
