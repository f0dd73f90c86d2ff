// The shipped themes as the template manager reads them, from a read-only copy of the program
// folder's Templates/, and the generator's output made again byte for byte.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "ShippedThemes.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

namespace themetest {
namespace {

using testsupport::ReadFileBytes;
using testsupport::WidePath;

// Every file and folder below `root` made read-only (or writable again).
void SetReadOnly(const fs::path& root, bool readOnly) {
    const auto mode = [readOnly](bool folder) {
        // Undoing grants full owner rights to files and folders alike; the modes the copy came
        // with are not brought back.
        if (!readOnly) return fs::perms::owner_all;
        // A folder keeps its execute bit because without it the entries inside could not be
        // reached, neither by the manager nor by this walk, which changes a folder before it
        // descends into it.
        return folder ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_read;
    };
    for (const auto& entry : fs::recursive_directory_iterator(root))
        fs::permissions(entry.path(), mode(entry.is_directory()));
    // The iterator yields only what lies below `root`, so the root needs its own call.
    fs::permissions(root, mode(true));
}

// Compares the text exactly, braces and letter case included. The result points into the static
// table, or is null for an unknown GUID.
const ShippedTheme* ThemeWithGuid(const std::u16string& guid) {
    for (const ShippedTheme& theme : kShippedThemes)
        if (win::Utf8ToUtf16(theme.guid) == guid) return &theme;
    return nullptr;
}

// Identifies the theme by its GUID first, then holds everything else against that row of the
// table. A failed ASSERT here leaves only this function; the caller's loop goes on to the next
// template.
void ExpectLoaded(IKQTemplate* templ, const fs::path& root) {
    Bstr guid, name, directory;
    ASSERT_EQ(templ->GetGuid(guid.Put()), S_OK);
    const ShippedTheme* theme = ThemeWithGuid(guid.Text());
    ASSERT_NE(theme, nullptr) << win::Utf16ToUtf8(guid.View());
    SCOPED_TRACE(theme->folder);
    ASSERT_EQ(templ->GetName(name.Put()), S_OK);
    EXPECT_EQ(win::Utf16ToUtf8(name.View()), theme->folder);
    ASSERT_EQ(templ->GetDirectory(directory.Put()), S_OK);
    EXPECT_EQ(fs::path(win::Utf16ToUtf8(directory.View())), root / theme->folder);
    BYTE valid = 0;
    EXPECT_EQ(templ->IsValid(&valid), S_OK);
    EXPECT_EQ(valid, 1);
    TemplateInfo info{};
    EXPECT_EQ(templ->GetTemplateInfo(&info), S_OK);
    EXPECT_EQ(info.type, theme->type);

    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(templ->GetThumbnail(thumbnail.Put()), S_OK);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    ASSERT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK);
    EXPECT_EQ(header->biWidth, 160);
    // A bitmap header gives a negative height for top-down rows, so either row order passes.
    EXPECT_EQ(std::abs(header->biHeight), 120);

    ComPtr<IMediaStream> video, audio;
    ASSERT_EQ(templ->CreateMediaStream(video.Put(), audio.Put()), S_OK);
    ASSERT_TRUE(video);
    EXPECT_TRUE(audio);
    EXPECT_NE(video->GetSample(), nullptr);
}

TEST(ShippedThemes, LoadThroughTheTemplateManagerFromAReadOnlyFolderWithoutBeingRewritten) {
    testsupport::ScratchFolder scratch;
    const fs::path root = scratch / "Templates";
    fs::copy(ShippedRoot(), root, fs::copy_options::recursive);
    // Kept in the order of `kShippedThemes`, since the comparison at the end pairs them by index.
    std::vector<std::string> timelines;
    for (const ShippedTheme& theme : kShippedThemes)
        timelines.push_back(ReadFileBytes(root / theme.folder / "Template.xml"));
    // The permission bits do not bind a privileged user, so the byte comparison at the end is what
    // still shows a rewrite in such a run.
    SetReadOnly(root, true);

    ComPtr<IKQTemplateMgr> manager;
    ASSERT_EQ(CreateKQTemplateMgrInstance(manager.PutVoid()), S_OK);
    EXPECT_EQ(manager->Initialize(WidePath(root).c_str()), S_OK);
    INT count = 0;
    ASSERT_EQ(manager->GetCount(&count), S_OK);
    ASSERT_EQ(count, static_cast<INT>(std::size(kShippedThemes)));
    // ExpectLoaded accepts any known theme, so one theme returned four times would pass it each
    // time; the set's size proves the four are distinct.
    std::set<std::u16string> guids;
    for (INT i = 0; i < count; ++i) {
        ComPtr<IMoxResource> resource;
        ASSERT_EQ(manager->GetResource(i, resource.Put()), S_OK);
        ComPtr<IKQTemplate> templ;
        ASSERT_EQ(resource.As(IID_IKQTemplate, templ), S_OK);
        ExpectLoaded(templ.Get(), root);
        Bstr guid;
        templ->GetGuid(guid.Put());
        guids.insert(guid.Text());
    }
    EXPECT_EQ(guids.size(), std::size(kShippedThemes));

    // Sets, because themes may share a category: Birthday and Wedding both give {3,
    // "Celebrations"}, so the four themes make three expected pairs. The order of the categories
    // does not matter.
    std::set<std::pair<INT, std::string>> categories, expected;
    for (const ShippedTheme& theme : kShippedThemes) expected.insert({theme.type, theme.category});
    INT categoryCount = 0;
    manager->GetCategoryCount(&categoryCount);
    for (INT i = 0; i < categoryCount; ++i) {
        Bstr caption;
        INT type = 0;
        ASSERT_EQ(manager->GetCategory(i, caption.Put(), &type), S_OK);
        categories.insert({type, win::Utf16ToUtf8(caption.View())});
    }
    EXPECT_EQ(categories, expected);
    // Cleared while the folder is still read-only, so the clearing too runs under that
    // restriction.
    manager->Clear();

    // Removing files needs write permission on the folder that holds them, so this has to come
    // before the scratch copy can be deleted.
    SetReadOnly(root, false);
    for (std::size_t i = 0; i < std::size(kShippedThemes); ++i)
        EXPECT_EQ(ReadFileBytes(root / kShippedThemes[i].folder / "Template.xml"), timelines[i])
            << kShippedThemes[i].folder;
}

TEST(ShippedThemes, DescriptionsAreUtf8WithAByteOrderMark) {
    for (const ShippedTheme& theme : kShippedThemes) {
        const std::string text = ReadFileBytes(ShippedRoot() / theme.folder / "Template.ini");
        // On an empty text `substr(0, 3)` gives an empty string, which fails the comparison
        // instead of throwing.
        EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << theme.folder;
        EXPECT_NE(text.find(std::string("<GUID>") + theme.guid + "</GUID>"), std::string::npos);
        EXPECT_NE(text.find(std::string("<TypeCaption>") + theme.category + "</TypeCaption>"),
                  std::string::npos);
    }
}

// The generator run again into a scratch folder writes the same bytes: builds are reproducible.
// The preview ("Video.wmv") is rendered from the finished theme by the renderer, not generated.
class ThemeGenerator : public ::testing::TestWithParam<ShippedTheme> {};

TEST_P(ThemeGenerator, MakesTheSameBytesAgain) {
    testsupport::ScratchFolder scratch;
    const fs::path again = scratch / "again";
    // The program's output goes beside `again`, not into it, so it does not count among the
    // generated names. Stops on a nonzero exit, as the listing below throws if the folder is
    // missing.
    ASSERT_EQ(
        testsupport::RunProgram(THEME_ART, {GetParam().folder, again.string()}, scratch / "output"),
        0);
    const fs::path shipped = ShippedRoot() / GetParam().folder;
    // Only the shipped side skips the preview, so a generator that began to write a "Video.wmv"
    // would fail the name comparison. Comparing names both ways also catches a file that is
    // missing or extra.
    std::set<std::string> shippedNames, madeNames;
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "Video.wmv")
            shippedNames.insert(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(again))
        madeNames.insert(entry.path().filename().string());
    EXPECT_EQ(madeNames, shippedNames);
    // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the binary
    // contents of both files.
    for (const std::string& name : shippedNames)
        EXPECT_TRUE(ReadFileBytes(again / name) == ReadFileBytes(shipped / name)) << name;
}

// gtest takes only letters, digits and underscores in a parameter name, and each must be unique,
// so a folder such as "Summer Holiday" cannot be used as it stands.
INSTANTIATE_TEST_SUITE_P(Shipped, ThemeGenerator, ::testing::ValuesIn(kShippedThemes),
                         [](const auto& info) { return TestName(info.param.folder); });

}  // namespace
}  // namespace themetest
