// The resource-library settings file: where managers find it, which element each takes, how
// numbers read, and the folder placeholders.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "base/resource/ResourceLibSettings.h"
#include "journa/Journa.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied at once, because setenv may invalidate the pointer getenv
        // returned. m_had tells a variable that was set but empty from one that was not set.
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_had) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Seven managers, each there for a selection rule: type 0 without the group, no type at all, type
// 0 with the group, two of type 5 (one written " 5x"), a named one of type 2, and a type 2 with
// Settings. Every width is different, so the number read tells which element was chosen.
constexpr const char* kFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MoxResourceLib>\r\n"
    "<ResourceMgr><ResourceMgrType>0</ResourceMgrType><ResThumbWidth>1</ResThumbWidth></"
    "ResourceMgr>\r\n"
    "<ResourceMgr><ThumbnaiInfo><ResThumbWidth>2</ResThumbWidth></ThumbnaiInfo></ResourceMgr>\r\n"
    "<ResourceMgr><ResourceMgrType>0</ResourceMgrType><ThumbnaiInfo><ResThumbWidth>3</"
    "ResThumbWidth>"
    "</ThumbnaiInfo></ResourceMgr>\r\n"
    "<ResourceMgr><ResourceMgrType>5</ResourceMgrType><ThumbWidth>50</ThumbWidth></ResourceMgr>\r\n"
    "<ResourceMgr><ResourceMgrType> 5x</ResourceMgrType><ThumbHeight>7</ThumbHeight>"
    "<ThumbWidth>51</ThumbWidth></ResourceMgr>\r\n"
    "<ResourceMgr name=\"MoxMotionResourceMgr\"><ResourceMgrType>2</ResourceMgrType>"
    "<ThumbWidth>60</ThumbWidth></ResourceMgr>\r\n"
    "<ResourceMgr><ResourceMgrType>2</ResourceMgrType><Settings><ThumbWidth>70</ThumbWidth>"
    "</Settings></ResourceMgr>\r\n"
    "</MoxResourceLib>\r\n";

class SettingsFile : public ::testing::Test {
protected:
    // Each test gets its own fixture object, so a test may rewrite the file without affecting the
    // others.
    void SetUp() override { WriteFileBytes(m_scratch / "MoxResourceLib.xml", kFile); }
    std::u16string Folder() const { return win::Utf8ToUtf16(m_scratch.Path().string()); }
    bool Load(CResourceLibSettings& settings) {
        // InFolder joins folder and file name without a separator, so the slash is added here.
        return settings.Load(
            CResourceLibSettings::SettingsFilePath(Folder() + u"/", SettingsLocation::InFolder));
    }
    ScratchFolder m_scratch;
};

}  // namespace

TEST(ResourceLibSettings, ManagersFindTheFileByTheirOwnPathRule) {
    // For BesideFolder a trailing slash changes the result: "/res/Motion" leads to the file in
    // /res, "/res/Motion/" to the one inside Motion.
    const struct {
        const char16_t* folder;
        SettingsLocation location;
        const char16_t* path;
    } cases[] = {
        {u"/res/", SettingsLocation::InFolder, u"/res/MoxResourceLib.xml"},
        {u"/res/Motion", SettingsLocation::BesideFolder, u"/res/MoxResourceLib.xml"},
        {u"/res/Motion/", SettingsLocation::BesideFolder, u"/res/Motion/MoxResourceLib.xml"},
        {u"Motion", SettingsLocation::BesideFolder, u"MoxResourceLib.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CResourceLibSettings::SettingsFilePath(c.folder, c.location), c.path);
}

TEST(ResourceLibSettings, NumbersReadFromTheStartOfTheText) {
    // "- 5" gives 0 because digits must follow the sign directly. The two eleven-digit numbers lie
    // outside INT and stop at its limits instead of wrapping round.
    const struct {
        const char16_t* text;
        INT value;
    } cases[] = {
        {u" 240abc", 240},
        {u"abc", 0},
        {u"", 0},
        {u"-12", -12},
        {u"+7", 7},
        {u"\t\r\n 5", 5},
        {u"- 5", 0},
        {u"99999999999", INT_MAX},
        {u"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSettingsNumber(c.text), c.value);
}

TEST_F(SettingsFile, EachManagerTakesItsOwnElement) {
    // For type 5 both the fourth and fifth managers match, since " 5x" reads as 5, and the last
    // one gives 51. For captions the named manager has type 2 too but no Settings, so the one
    // after it gives 70.
    const struct {
        const char* label;
        INT type;
        const char16_t* group;
        bool lastWins;
        const char16_t* key;
        INT value;
    } cases[] = {
        // The type-0 element without ThumbnaiInfo is passed over; one without a type counts as 0.
        {"media files", 0, u"ThumbnaiInfo", false, u"ResThumbWidth", 2},
        {"sub-pictures, last one wins", 5, nullptr, true, u"ThumbWidth", 51},
        {"captions take the first with Settings", 2, u"Settings", false, u"ThumbWidth", 70},
    };
    for (const auto& c : cases) {
        // A new object for each case, so no position left by an earlier selection can help or
        // hinder.
        CResourceLibSettings settings;
        ASSERT_TRUE(Load(settings)) << c.label;
        ASSERT_TRUE(settings.SelectByType(c.type, c.group, c.lastWins)) << c.label;
        EXPECT_EQ(settings.GetNumber(c.key), c.value) << c.label;
        // A key that is absent reads as 0, the same as a stored 0.
        EXPECT_EQ(settings.GetNumber(u"Missing"), 0) << c.label;
    }
    CResourceLibSettings motion;
    ASSERT_TRUE(Load(motion));
    ASSERT_TRUE(motion.SelectByName(u"MoxMotionResourceMgr"));
    // The name leads to the manager that the captions case passes over.
    EXPECT_EQ(motion.GetNumber(u"ThumbWidth"), 60);
    // The name differs only in letter case, which is enough to miss.
    EXPECT_FALSE(motion.SelectByName(u"moxmotionresourcemgr"));
    EXPECT_FALSE(motion.SelectByType(9, nullptr, false));
}

TEST_F(SettingsFile, KeysAreFoundInAnyOrder) {
    CResourceLibSettings settings;
    ASSERT_TRUE(Load(settings));
    ASSERT_TRUE(settings.SelectByType(5, nullptr, true));
    // In the file ThumbHeight comes before ThumbWidth. Reading width, height and width again works
    // only if each lookup covers the whole element and does not just go on from the last key
    // found.
    EXPECT_EQ(settings.GetNumber(u"ThumbWidth"), 51);
    EXPECT_EQ(settings.GetNumber(u"ThumbHeight"), 7);
    EXPECT_EQ(settings.GetNumber(u"ThumbWidth"), 51);
}

TEST(ResourceLibSettings, UnusableFilesAreNotLoaded) {
    // The first file is well-formed and is refused for its root name; the second never closes
    // ResourceMgr and is refused by the parser.
    const struct {
        const char* label;
        const char* bytes;
    } cases[] = {
        {"other root", "<Settings><ResourceMgr/></Settings>"},
        {"ill-formed", "<MoxResourceLib><ResourceMgr></MoxResourceLib>"},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        WriteFileBytes(scratch / "MoxResourceLib.xml", c.bytes);
        CResourceLibSettings settings;
        EXPECT_FALSE(settings.Load(win::Utf8ToUtf16((scratch / "MoxResourceLib.xml").string())))
            << c.label;
    }
    CResourceLibSettings settings;
    // A file that does not exist is reported by the same false as an unusable one.
    EXPECT_FALSE(settings.Load(u"/no/such/MoxResourceLib.xml"));
}

TEST(ResourceLibSettings, PlaceholdersBecomeFolders) {
    ScratchFolder scratch;
    const std::string home = scratch.Path().string();
    std::filesystem::create_directories(scratch / "config");
    // The wanted key stands behind a comment and another key, and its value has $HOME, a space and
    // a trailing slash, so skipping, expansion and trimming are all exercised.
    WriteFileBytes(scratch / "config" / "user-dirs.dirs",
                   "# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/My Papers/\"\n");
    // The guards are destroyed in reverse order at the end of the test, which restores the real
    // environment.
    ScopedEnvironment homeFolder("HOME", home);
    ScopedEnvironment configFolder("XDG_CONFIG_HOME", home + "/config");
    // Given without a trailing slash, so the expected "/var/tmp/q/Images/" depends on one being
    // added.
    ScopedEnvironment temporaryFolder("TMPDIR", "/var/tmp/q");
    char16_t app[512] = {};
    // The application folder varies with where the test runs, so the expected text is built from
    // the same call.
    ASSERT_GT(GetAppFolder(app, 512), 0);
    const std::u16string documents = win::Utf8ToUtf16(home) + u"/My Papers";
    const std::u16string application(app);
    // A lone $UserDocument$ gets no slash, but one followed by text does. Only the first $AppPath$
    // is expanded, and placeholders are case-sensitive, so $userdocument$ stays as it is.
    const struct {
        std::u16string text;
        std::u16string folder;
    } cases[] = {
        {u"$TempDir$Images/", u"/var/tmp/q/Images/"},
        {u"$UserDocument$", documents},
        {u"$UserDocument$Media/", documents + u"/Media/"},
        {u"$AppPath$a$AppPath$", application + u"/a$AppPath$"},
        {u"/plain/path/", u"/plain/path/"},
        {u"$userdocument$", u"$userdocument$"},
    };
    for (const auto& c : cases) {
        std::u16string folder;
        ASSERT_TRUE(ExpandPathMacros(c.text, folder));
        EXPECT_EQ(folder, c.folder) << win::Utf16ToUtf8(c.text);
    }
    // Without the user-dirs file the documents folder is ~/Documents.
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", home + "/none");
    std::u16string folder;
    // noConfig hides the value set by configFolder; being destroyed first, it puts that value back
    // before configFolder restores the original.
    ASSERT_TRUE(ExpandPathMacros(u"$UserDocument$", folder));
    EXPECT_EQ(folder, win::Utf8ToUtf16(home) + u"/Documents");
}

TEST_F(SettingsFile, FolderKeysExpandTheirPlaceholders) {
    // Replaces the file SetUp wrote, which has no folder key; it must happen before Load.
    WriteFileBytes(m_scratch / "MoxResourceLib.xml",
                   "<MoxResourceLib><ResourceMgr><ResourceMgrType>0</ResourceMgrType><ThumbnaiInfo>"
                   "<ImageSavePath>$TempDir$Saved/</ImageSavePath></ThumbnaiInfo></ResourceMgr>"
                   "</MoxResourceLib>");
    ScopedEnvironment temporaryFolder("TMPDIR", "/tmp");
    CResourceLibSettings settings;
    ASSERT_TRUE(Load(settings));
    ASSERT_TRUE(settings.SelectByType(0, u"ThumbnaiInfo", false));
    // Starts non-empty to show that a successful read replaces the old content instead of adding
    // to it.
    std::u16string folder = u"kept";
    ASSERT_TRUE(settings.GetFolder(u"ImageSavePath", folder));
    EXPECT_EQ(folder, u"/tmp/Saved/");
}
