// The package installer on packages made here with libzip: every refusal leaves the theme's
// folder byte for byte and no staging folder behind; good packages install and swap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <map>

#include "ForgedPackage.h"
#include "patternum/Patternum.h"
#include "testsupport/ScratchFolder.h"
#include "theme/package/PackageInstaller.h"
#include "win/codepage.h"

namespace fs = std::filesystem;
using packagetest::DeclareUnpackedSize;
using packagetest::Noise;
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

// Decides how MakeZip writes an entry. File leaves the compression to libzip, Stored keeps the
// bytes verbatim so a test can find them in the package, and Symlink and Fifo differ from File
// only in the Unix mode they declare.
enum class Kind { File, Folder, Stored, Symlink, Fifo, Encrypted };

struct Entry {
    std::string name;
    std::string data;
    Kind kind = Kind::File;
};

// Writes a package; false when libzip refuses to make it (encryption it was built without).
bool MakeZip(const fs::path& path, const std::vector<Entry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops what an earlier package at this path held, so a loop can call MakeZip on
    // the same file for each case and get only that case's entries.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    bool made = true;
    for (const Entry& entry : entries) {
        zip_int64_t index = -1;
        if (entry.kind == Kind::Folder) {
            index = zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 leaves the buffer with the caller. libzip reads it only in
            // zip_close, so the entries must stay alive and unchanged until then.
            zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // A successful zip_file_add takes over the source; after a failed one it still belongs
            // to this function and has to be freed here.
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) {
            made = false;
            break;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.kind == Kind::Stored) zip_set_file_compression(zip, at, ZIP_CM_STORE, 0);
        // The upper 16 bits of the external attributes hold the Unix mode, file type included. For
        // a FIFO, S_IFIFO | 0644 is 0x11A4, stored as 0x11A40000. The data of a symlink entry is
        // its target.
        if (entry.kind == Kind::Symlink || entry.kind == Kind::Fifo)
            zip_file_set_external_attributes(
                zip, at, 0, ZIP_OPSYS_UNIX,
                static_cast<zip_uint32_t>(
                    (entry.kind == Kind::Symlink ? S_IFLNK | 0777 : S_IFIFO | 0644) << 16));
        if (entry.kind == Kind::Encrypted &&
            zip_file_set_encryption(zip, at, ZIP_EM_AES_256, "secret") != 0)
            made = false;
    }
    if (!made) {
        // Frees the archive without writing it, so a package that could not be made in full never
        // reaches the disk.
        zip_discard(zip);
        return false;
    }
    // Compression and writing happen in zip_close, so only its result tells whether the package
    // exists.
    return zip_close(zip) == 0;
}

// The text of a "Template.ini". Only the GUID varies, since that is what ties a folder or a
// package to a theme in these tests.
std::string Description(const std::string& guid) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Template>\r\n<Alians>Lakes</Alians>\r\n"
           "<GUID>" +
           guid + "</GUID>\r\n</Template>\r\n";
}

// The smallest timeline these tests install. It declares no MetaData attribute, so the template
// library accepts it without a "VideoData.flg".
const std::string kTimeline = "<?xml version=\"1.0\"?>\n<TimeLineProgram/>\n";

// What a folder holds: each path with its bytes (folders as "<dir>") and its permission bits.
std::map<std::string, std::pair<std::string, unsigned>> Snapshot(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, unsigned>> held;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        // lstat reads the item itself and does not follow a link. The mask drops the file type and
        // keeps the permission bits, so 0100644 is recorded as 0644.
        struct stat info {};
        ::lstat(item.path().c_str(), &info);
        held[fs::relative(item.path(), folder).string()] = {
            item.is_directory() ? "<dir>" : ReadFileBytes(item.path()), info.st_mode & 07777};
    }
    return held;
}

// Looks only at the direct children of the templates folder, where staging folders are named
// ".install-XXXXXX". rfind with position 0 matches at the start of the name alone, which makes it
// a prefix test.
bool HasStagingFolder(const fs::path& templates) {
    for (const auto& item : fs::directory_iterator(templates))
        if (item.path().filename().string().rfind(".install-", 0) == 0) return true;
    return false;
}

// The template library's own judgement of an installed folder.
bool TemplateLibraryAccepts(const std::string& folder) {
    IKQTemplateMgr* manager = nullptr;
    if (FAILED(CreateKQTemplateMgrInstance(reinterpret_cast<void**>(&manager))) || !manager)
        return false;
    IKQTemplate* added = nullptr;
    const std::u16string wide = win::Utf8ToUtf16(folder);
    // Stays 0 when the folder cannot be added, so a failed call counts as a refusal just like an
    // explicit "not valid".
    BYTE valid = 0;
    if (SUCCEEDED(manager->AddTemplateFolder(wide.c_str(), &added)) && added) {
        added->IsValid(&valid);
        added->Release();
    }
    manager->Release();
    return valid == 1;
}

// Gives each test its own scratch folder, GUID and options. Theme() and Install() must agree on
// the alias "Lakes", otherwise the snapshots would watch a folder the installer never touches.
class PackageInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        char guid[64];
        // The process id separates test processes and the serial separates tests within one.
        // Process 123456 gives "{00003456-1111-2222-3333-000000000001}" for its first test.
        std::snprintf(guid, sizeof guid, "{0000%04d-1111-2222-3333-%012d}", ::getpid() % 10000,
                      ++serial);
        m_guid = guid;
        fs::create_directories(Templates());
        // Without a validator no package is accepted, so a test that expects success depends on
        // this line.
        m_options.isValidTemplate = TemplateLibraryAccepts;
    }
    fs::path Templates() const { return m_scratch / "Templates"; }
    fs::path Theme() const { return Templates() / "Lakes"; }
    fs::path Zip() const { return m_scratch / "Template.zip"; }
    // An installed theme: description, timeline, thumbnail and a picture in a sub-folder.
    void MakeOldTheme() {
        // Creates the theme's folder and the sub-folder in one call. Nothing already there is
        // cleared, so a test that wants a fresh theme removes the old folder first.
        fs::create_directories(Theme() / "Pictures");
        WriteFileBytes(Theme() / "Template.ini", Description(m_guid));
        WriteFileBytes(Theme() / "Template.xml", kTimeline);
        WriteFileBytes(Theme() / "Thumbnail.jpg", "old thumbnail");
        WriteFileBytes(Theme() / "Pictures" / "a.jpg", "old picture");
    }
    // Other tests count on these numbers: four entries exceed a limit of 3, and the 3000 bytes of
    // "Pictures/b.jpg" alone exceed a limit of 2000. A change here has to be carried over to them.
    std::vector<Entry> GoodEntries() const {
        return {{"Template.ini", Description(m_guid)},
                {"Template.xml", kTimeline},
                {"Pictures/", "", Kind::Folder},
                {"Pictures/b.jpg", std::string(3000, 'b')}};
    }
    // Reads the package and m_options as they stand at the call, so a test can change a limit or
    // rewrite the zip between two installs.
    PackageResult Install() {
        return UnzipPackage(Zip().string(), Templates().string(), "Lakes", m_guid, m_options);
    }

    ScratchFolder m_scratch;
    std::string m_guid;
    InstallOptions m_options;
};

TEST(PackageEntryName, Table) {
    const PackageLimits limits;
    // deep16 is "d" followed by fifteen "/d", 16 components and exactly the default depth limit;
    // deep17 is one over. The 255 and 256 byte names below test the component limit in the same
    // way.
    std::string deep16, deep17;
    for (int i = 0; i < 16; ++i) deep16 += (i ? "/d" : "d");
    deep17 = deep16 + "/d";
    const struct {
        std::string name;
        PackageError error;
        std::string path;
        bool folder;
    } cases[] = {
        {"Template.xml", PackageError::None, "Template.xml", false},
        {"Pictures/", PackageError::None, "Pictures", true},
        {"a/b c/\xC3\xA9t\xC3\xA9.jpg", PackageError::None, "a/b c/\xC3\xA9t\xC3\xA9.jpg", false},
        {deep16, PackageError::None, deep16, false},
        {std::string(255, 'n'), PackageError::None, std::string(255, 'n'), false},
        {"", PackageError::BadEntryName, "", false},
        {"/", PackageError::BadEntryName, "", false},
        {"../x", PackageError::BadEntryName, "", false},
        {"a/../../x", PackageError::BadEntryName, "", false},
        {"a/..", PackageError::BadEntryName, "", false},
        {"./a", PackageError::BadEntryName, "", false},
        {"/abs", PackageError::BadEntryName, "", false},
        {"a//b", PackageError::BadEntryName, "", false},
        {"a/b//", PackageError::BadEntryName, "", false},
        {"a\\b", PackageError::BadEntryName, "", false},
        {"..\\x", PackageError::BadEntryName, "", false},
        {"C:x", PackageError::BadEntryName, "", false},
        {"a/c:/x", PackageError::BadEntryName, "", false},
        {std::string("a\x01"
                     "b"),
         PackageError::BadEntryName, "", false},
        {"a\nb", PackageError::BadEntryName, "", false},
        {"a\x7F", PackageError::BadEntryName, "", false},
        {deep17, PackageError::BadEntryName, "", false},
        {std::string(256, 'n'), PackageError::BadEntryName, "", false},
        {"a/" + std::string(256, 'n') + "/b", PackageError::BadEntryName, "", false},
    };
    for (const auto& c : cases) {
        std::string path;
        bool folder = false;
        EXPECT_EQ(CheckEntryName(c.name, limits, &path, &folder), c.error) << c.name;
        // A refused name has no defined path or folder flag here, so the outputs are compared only
        // for accepted names.
        if (c.error == PackageError::None) {
            EXPECT_EQ(path, c.path);
            EXPECT_EQ(folder, c.folder) << c.name;
        }
    }
}

// Each bad package is refused as a whole: the installed theme stays byte for byte.
TEST_F(PackageInstallerTest, RefusedPackagesLeaveTheThemeAsItWas) {
    MakeOldTheme();
    const auto before = Snapshot(Theme());
    // Ends as 17 components, and the "/f" added in the table makes 18, so both the entry and its
    // parent folder lie beyond the depth limit of 16.
    std::string deep = "d";
    for (int i = 0; i < 16; ++i) deep += "/d";
    const struct {
        const char* label;
        std::vector<Entry> bad;
        PackageError error;
        // libzip refuses to add a name twice, so the repeated entry is written under another name
        // and renamed in the finished file. The expected error is NotAZip, the one for an
        // inconsistent directory, while RepeatedEntry is expected where a file's name is also used
        // as a folder.
        std::string patchFrom = {};  // a name rewritten in the written package
        std::string patchTo = {};
    } cases[] = {
        {"escaping", {{"../x", "x"}}, PackageError::BadEntryName, "", ""},
        {"absolute", {{"/abs", "x"}}, PackageError::BadEntryName, "", ""},
        {"backslash", {{"a\\b", "x"}}, PackageError::BadEntryName, "", ""},
        {"drive", {{"C:x", "x"}}, PackageError::BadEntryName, "", ""},
        {"control", {{"a\tb", "x"}}, PackageError::BadEntryName, "", ""},
        {"too deep", {{deep + "/f", "x"}}, PackageError::BadEntryName, "", ""},
        {"long component", {{std::string(256, 'n'), "x"}}, PackageError::BadEntryName, "", ""},
        {"symlink", {{"link", "/etc/passwd", Kind::Symlink}}, PackageError::SpecialEntry, "", ""},
        {"fifo", {{"pipe", "", Kind::Fifo}}, PackageError::SpecialEntry, "", ""},
        {"repeated",
         {{"Pictures/X.jpg", "again"}},
         PackageError::NotAZip,
         "Pictures/X.jpg",
         "Pictures/b.jpg"},
        {"file as folder", {{"Template.xml/x", "x"}}, PackageError::RepeatedEntry, "", ""},
        {"encrypted",
         {{"secret.jpg", "hidden", Kind::Encrypted}},
         PackageError::EncryptedEntry,
         "",
         ""},
    };
    for (const auto& c : cases) {
        std::vector<Entry> entries = GoodEntries();
        // The bad entry comes after four good ones, so an installer that extracted while it
        // checked would already have written files when it met it.
        entries.insert(entries.end(), c.bad.begin(), c.bad.end());
        if (!MakeZip(Zip(), entries)) {
            // Only the encrypted case may fail to be made. For any other case a missing package is
            // a fault of the test and must not pass as a skipped row.
            ASSERT_EQ(c.error, PackageError::EncryptedEntry) << c.label;
            continue;  // libzip built without the means to encrypt
        }
        if (!c.patchFrom.empty()) {
            std::string bytes = ReadFileBytes(Zip());
            // The name stands in both the local header and the central directory, so every
            // occurrence is replaced. Both names are 14 bytes long, which keeps all offsets in the
            // package right.
            for (std::size_t at = bytes.find(c.patchFrom); at != std::string::npos;
                 at = bytes.find(c.patchFrom, at + 1))
                bytes.replace(at, c.patchTo.size(), c.patchTo);
            WriteFileBytes(Zip(), bytes);
        }
        EXPECT_EQ(Install().error, c.error) << c.label;
        EXPECT_EQ(Snapshot(Theme()), before) << c.label;
        EXPECT_FALSE(HasStagingFolder(Templates())) << c.label;
        EXPECT_FALSE(fs::exists(m_scratch / "x")) << c.label;
    }
}

TEST_F(PackageInstallerTest, DamagedAndOversizedPackagesAreRefused) {
    MakeOldTheme();
    const auto before = Snapshot(Theme());
    // Captures by reference, so each call judges the package and the limits as they are at that
    // moment against the one snapshot taken before the first refusal.
    auto check = [&](const char* label, PackageError error) {
        EXPECT_EQ(Install().error, error) << label;
        EXPECT_EQ(Snapshot(Theme()), before) << label;
        EXPECT_FALSE(HasStagingFolder(Templates())) << label;
    };
    // No entries: an end-of-directory record alone (libzip writes no empty archive).
    WriteFileBytes(Zip(), std::string("PK\5\6", 4) + std::string(18, '\0'));
    // The record is 22 bytes, 4 of signature and 18 zeros, so its entry counts read 0 while the
    // file is still a well-formed zip.
    check("none", PackageError::NoEntries);
    WriteFileBytes(Zip(), "not a zip at all, just some text that is long enough");
    check("not a zip", PackageError::NotAZip);
    fs::remove(Zip());
    check("missing", PackageError::NoPackage);

    // A compressed entry that declares fewer bytes than it holds (both headers agree).
    ASSERT_TRUE(MakeZip(Zip(), GoodEntries()));
    std::string bytes = ReadFileBytes(Zip());
    // Four entries of 10 declared bytes pass every size limit, so the lie shows only when
    // CopyEntry holds the real data to the declared size.
    DeclareUnpackedSize(bytes, 10);
    WriteFileBytes(Zip(), bytes);
    check("size lie", PackageError::SizeMismatch);

    // A stored entry whose bytes were changed after its checksum was written.
    std::vector<Entry> entries = GoodEntries();
    // Stored, because the run of 500 "q" must appear verbatim in the package for the search below
    // to find it.
    entries.push_back({"data.bin", std::string(500, 'q'), Kind::Stored});
    ASSERT_TRUE(MakeZip(Zip(), entries));
    bytes = ReadFileBytes(Zip());
    // One byte in the middle changes and the length stays the same, so the size check passes and
    // only the checksum can tell.
    bytes[bytes.find(std::string(500, 'q')) + 250] = 'r';
    WriteFileBytes(Zip(), bytes);
    check("checksum", PackageError::Damaged);

    ASSERT_TRUE(MakeZip(Zip(), GoodEntries()));
    m_options.limits.maxEntries = 3;
    check("too many entries", PackageError::TooManyEntries);
    // Back to the default, so that the next refusal can come only from the total size: the same
    // package holds more than 3000 bytes against a limit of 2000.
    m_options.limits.maxEntries = 10000;
    m_options.limits.maxTotalBytes = 2000;
    check("too large", PackageError::TooLarge);
}

// The size limits hold from the sizes the package declares, before anything is written; each
// refusal names its limit. Declared sizes are forged in both headers, so a package that claims
// more than 1 GiB is a few megabytes here.
TEST_F(PackageInstallerTest, PackagesBeyondTheSizeLimitsAreRefusedUnwritten) {
    MakeOldTheme();
    const auto before = Snapshot(Theme());
    // Each row crosses one limit only. 4000 bytes declared as 1000000 are 250:1 but far below 1
    // GiB; 6291456 bytes declared as 1181116006 are above 1 GiB but only about 188:1, under the
    // limit of 200. Noise keeps the packed size close to the data size, which makes these ratios
    // predictable.
    const struct {
        const char* label;
        std::string data;
        uint32_t declared;  // 0: as written
        PackageError error;
        const char* named;
    } cases[] = {
        {"a real bomb, zeros at about 1000:1", std::string(5 << 20, '\0'), 0,
         PackageError::ExpandsTooMuch, "200 times"},
        {"250:1 by its declared size", Noise(4000), 1000000, PackageError::ExpandsTooMuch,
         "200 times"},
        {"1.1 GiB at 180:1", Noise(6 << 20), 1181116006u, PackageError::TooLarge, "1 GiB"},
    };
    for (const auto& c : cases) {
        std::vector<Entry> entries = {{"Video.wmv", c.data}};
        ASSERT_TRUE(MakeZip(Zip(), entries)) << c.label;
        if (c.declared != 0) {
            std::string bytes = ReadFileBytes(Zip());
            DeclareUnpackedSize(bytes, c.declared);
            WriteFileBytes(Zip(), bytes);
        }
        const PackageResult result = Install();
        EXPECT_EQ(result.error, c.error) << c.label;
        // Looks for the limit's own wording in the message, so changing a limit means changing the
        // error text and this table together.
        EXPECT_NE(std::string(PackageErrorText(result.error)).find(c.named), std::string::npos)
            << c.label;
        EXPECT_EQ(Snapshot(Theme()), before) << c.label;
        EXPECT_FALSE(HasStagingFolder(Templates())) << c.label;
    }
    // A theme's usual mix, pictures that do not compress beside text that does, is taken.
    std::vector<Entry> entries = GoodEntries();
    entries.push_back({"Background.jpg", Noise(200000)});
    // Alone these spaces pack far beyond 200:1. Beside 200000 bytes of noise the package as a
    // whole stays below 2:1, so this passes only while the ratio is taken over the totals and not
    // per entry.
    entries.push_back({"Notes.txt", std::string(100000, ' ')});
    ASSERT_TRUE(MakeZip(Zip(), entries));
    // The message is evaluated only when the check fails, so the second Install runs only then and
    // reports the error of that repeated attempt.
    EXPECT_TRUE(Install()) << PackageErrorText(Install().error);
}

TEST_F(PackageInstallerTest, InstallsIntoAnAbsentFolder) {
    ASSERT_TRUE(MakeZip(Zip(), GoodEntries()));
    ASSERT_TRUE(Install()) << PackageErrorText(Install().error);
    const auto held = Snapshot(Theme());
    // Three files and the "Pictures" folder, which the snapshot counts as an item of its own.
    EXPECT_EQ(held.size(), 4u);
    EXPECT_EQ(held.at("Template.ini").first, Description(m_guid));
    EXPECT_EQ(held.at("Template.ini").second, 0644u);
    EXPECT_EQ(held.at("Pictures").second, 0755u);
    EXPECT_EQ(held.at("Pictures/b.jpg").first, std::string(3000, 'b'));
    EXPECT_FALSE(HasStagingFolder(Templates()));
}

// Over an online theme's folder: its description and thumbnail are kept where the package lacks
// them, everything else of the old folder is gone.
TEST_F(PackageInstallerTest, SwapsOverAnExistingTheme) {
    MakeOldTheme();
    // Neither a description nor a thumbnail is packed, so both have to come from the old folder.
    ASSERT_TRUE(MakeZip(Zip(), {{"Template.xml", kTimeline}, {"Video.wmv", "video"}}));
    ASSERT_TRUE(Install());
    const auto held = Snapshot(Theme());
    // Two files from the package and two carried over; the old "Pictures" folder and its picture
    // would make six.
    EXPECT_EQ(held.size(), 4u);
    EXPECT_EQ(held.at("Template.ini").first, Description(m_guid));
    EXPECT_EQ(held.at("Thumbnail.jpg").first, "old thumbnail");
    EXPECT_EQ(held.at("Video.wmv").first, "video");
    EXPECT_EQ(held.count("Pictures"), 0u);
    EXPECT_FALSE(HasStagingFolder(Templates()));
}

TEST_F(PackageInstallerTest, AnInvalidOrOtherThemeIsPutBack) {
    MakeOldTheme();
    const auto before = Snapshot(Theme());
    ASSERT_TRUE(
        MakeZip(Zip(), {{"Template.xml", kTimeline},
                        {"Template.ini", Description("{99999999-0000-0000-0000-0000000000AA}")}}));
    // The description is compared with the GUID while staging, before the template library is
    // asked.
    EXPECT_EQ(Install().error, PackageError::OtherGuid);
    EXPECT_EQ(Snapshot(Theme()), before);
    // The template library's rule decides: what the project service could not open is refused.
    const std::string metaDataTimeline =
        "<TimeLineProgram><Attr Name=\"MetaData\" Value=\"1\"/></TimeLineProgram>";
    // None of these packs a "Template.ini", so the old theme's copy satisfies the GUID check. The
    // refusal then comes from the validator after the swap, and the unchanged snapshot shows that
    // the old folder was put back.
    const struct {
        const char* label;
        std::vector<Entry> entries;
    } unusable[] = {
        {"no timeline", {{"Readme.txt", "no timeline"}}},
        {"an empty timeline", {{"Template.xml", ""}}},
        {"frame metadata declared, none packed", {{"Template.xml", metaDataTimeline}}},
        {"frame metadata empty",
         {{"Template.xml", metaDataTimeline}, {"VideoData.flg", std::string()}}},
    };
    for (const auto& c : unusable) {
        ASSERT_TRUE(MakeZip(Zip(), c.entries)) << c.label;
        EXPECT_EQ(Install().error, PackageError::InvalidTemplate) << c.label;
        EXPECT_EQ(Snapshot(Theme()), before) << c.label;
        EXPECT_FALSE(HasStagingFolder(Templates())) << c.label;
    }

    // With no old folder there is no description to copy, so the package brings its own to get
    // past the GUID check. There is also nothing to put back, and the refused folder has to
    // vanish.
    fs::remove_all(Theme());
    ASSERT_TRUE(
        MakeZip(Zip(), {{"Readme.txt", "no timeline"}, {"Template.ini", Description(m_guid)}}));
    EXPECT_EQ(Install().error, PackageError::InvalidTemplate);
    EXPECT_FALSE(fs::exists(Theme()));
    EXPECT_FALSE(HasStagingFolder(Templates()));
}

TEST_F(PackageInstallerTest, TheThemeFolderMustBeThisThemes) {
    ASSERT_TRUE(MakeZip(Zip(), GoodEntries()));
    fs::create_directories(m_scratch / "elsewhere");
    fs::create_directory_symlink(m_scratch / "elsewhere", Theme());
    EXPECT_EQ(Install().error, PackageError::AliasFolderLink);
    // Nothing may be written through the link into the folder it points to.
    EXPECT_TRUE(fs::is_empty(m_scratch / "elsewhere"));
    // Removes the link and not its target. Left in place, MakeOldTheme would build the theme
    // inside "elsewhere".
    fs::remove(Theme());

    MakeOldTheme();
    WriteFileBytes(Theme() / "Template.ini", Description("{99999999-0000-0000-0000-000000000000}"));
    const auto before = Snapshot(Theme());
    EXPECT_EQ(Install().error, PackageError::AliasFolderOther);
    EXPECT_EQ(Snapshot(Theme()), before);

    // Called directly because Install() always passes the alias "Lakes".
    EXPECT_EQ(
        UnzipPackage(Zip().string(), Templates().string(), "../Lakes", m_guid, m_options).error,
        PackageError::BadAlias);
    EXPECT_FALSE(HasStagingFolder(Templates()));
}

// A package staged while the theme's folder stood one way and committed after it changed: the
// commit judges the folder as it is then, and a staged package that is dropped leaves nothing.
TEST_F(PackageInstallerTest, ACommitChecksTheThemeFolderAgain) {
    ASSERT_TRUE(MakeZip(Zip(), GoodEntries()));
    const auto stage = [this](StagedPackage* staged) {
        return StagePackage(Zip().string(), Templates().string(), "Lakes", m_guid, m_options.limits,
                            staged);
    };
    {
        // The inner scope ends without a commit, so the destructor alone has to remove the staging
        // folder.
        StagedPackage staged;
        ASSERT_TRUE(stage(&staged));
        ASSERT_TRUE(fs::is_directory(staged.Folder()));
        EXPECT_FALSE(fs::exists(Theme()));
    }
    EXPECT_FALSE(HasStagingFolder(Templates()));

    // Absent when staged, another theme's by the commit.
    StagedPackage staged;
    ASSERT_TRUE(stage(&staged));
    // Makes this theme's folder first; the next line turns it into another theme's by replacing
    // only the description.
    MakeOldTheme();
    WriteFileBytes(Theme() / "Template.ini", Description("{99999999-0000-0000-0000-000000000000}"));
    const auto other = Snapshot(Theme());
    EXPECT_EQ(CommitPackage(staged, m_options.isValidTemplate).error,
              PackageError::AliasFolderOther);
    EXPECT_EQ(Snapshot(Theme()), other);

    // This theme's when staged, gone by the commit: installed as a first install.
    fs::remove_all(Theme());
    MakeOldTheme();
    // Reuses the object after the failed commit, which must therefore leave it fit to be staged
    // again.
    ASSERT_TRUE(stage(&staged));
    fs::remove_all(Theme());
    ASSERT_TRUE(CommitPackage(staged, m_options.isValidTemplate));
    EXPECT_EQ(Snapshot(Theme()).at("Pictures/b.jpg").first, std::string(3000, 'b'));
    // A successful commit empties the object, so a second commit finds no package and the Discard
    // below has nothing to remove.
    EXPECT_FALSE(staged.Staged());
    EXPECT_EQ(CommitPackage(staged, m_options.isValidTemplate).error, PackageError::NoPackage);
    staged.Discard();
    EXPECT_FALSE(HasStagingFolder(Templates()));
}

}  // namespace
