// Damaged template and title texts, as user and project files may hold them: each gets its
// failure result and the template stays usable; nothing crashes.
#include <gtest/gtest.h>

#include <filesystem>

#include "CaptionFixtures.h"
#include "CaptionResourceObj.h"
#include "pixara/Pixara.h"

using namespace captiontest;
namespace fs = std::filesystem;

namespace {

// The item text is pasted in unescaped, so a broken item makes the whole template malformed. The
// "item not xml" case relies on this to get E_FAIL.
std::u16string WithItem(const std::u16string& item) {
    return u"<CaptionResource><GUID>" + std::u16string(kGuidA) +
           u"</GUID><TemplateStyle>3</TemplateStyle><MoxTitleArray>" + item +
           u"</MoxTitleArray></CaptionResource>";
}

// Changes the first match only. `from` must occur in the text: with no match, find gives npos and
// replace throws std::out_of_range, so a case cannot quietly run on undamaged XML.
std::u16string Replaced(std::u16string text, const std::u16string& from, const std::u16string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

}  // namespace

// The load result and the later calls are checked separately: even a template whose load failed
// must render and save.
TEST(BadInput, DamagedTemplatesGetTheirResultsAndStillRender) {
    CaptionFolder folder;
    folder.StartMotions();
    ComPtr<IScrivel> manager = NewManager(folder);
    const std::u16string item = ItemXml(ItemSpec{});
    // The motion cases edit this text: its first point has XPos 0.1 and its last key frame has
    // time 1.0, the strings their replacements look for.
    const std::u16string motionItem = ItemXml(ItemSpec{.effect = u"", .motion = kShippedMotion});
    struct Case {
        const char* name;
        std::u16string text;
        HRESULT result;
    } const cases[] = {
        {"empty", u"", E_FAIL},
        {"unclosed", u"<CaptionResource><MoxTitleArray>", E_FAIL},
        {"other root", u"<Caption/>", E_FAIL},
        {"no font", WithItem(Replaced(Replaced(item, u"<Font>", u"<Fnt>"), u"</Font>", u"</Fnt>")),
         S_OK},
        {"huge font", WithItem(Replaced(item, u"<Size>40</Size>", u"<Size>99999999</Size>")), S_OK},
        {"bad numbers", WithItem(Replaced(item, u"<Ratio>5000", u"<Ratio>-99999999999999")), S_OK},
        {"nan point", WithItem(Replaced(motionItem, u"<XPos>0.1", u"<XPos>nan")), S_OK},
        {"huge time", WithItem(Replaced(motionItem, u"<KeyFrame>1.0", u"<KeyFrame>1e400")), S_OK},
        {"item not xml", WithItem(u"<MoxTitleItem><EffectID>"), E_FAIL},
    };
    // RenderFrame and SaveText run after a failed LoadText too. The saved text must still contain
    // the root element, even for the empty input.
    for (const Case& c : cases) {
        ComPtr<CCaptionResourceObj> caption(new CCaptionResourceObj(80, 60));
        EXPECT_EQ(caption->LoadText(c.text), c.result) << c.name;
        OwnedPicture frame(PixCreate());
        EXPECT_EQ(caption->RenderFrame(frame.get(), 3, 10), S_OK) << c.name;
        std::u16string saved;
        caption->SaveText(saved);
        EXPECT_NE(saved.find(u"<CaptionResource>"), std::u16string::npos) << c.name;
    }
}

// The long path is built from 200-character folder names because one file name on Linux holds at
// most 255 bytes.
TEST(BadInput, APluginPathOverTheLimitIsRefusedNotCut) {
    CaptionFolder folder(false);
    fs::path deep = folder.Caption();
    while (deep.string().size() < 1030) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    // Takes write access from group and others on the plug-in's folder, so that the refusal of
    // world-writable folders cannot be what keeps the count at 0.
    fs::permissions(deep, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(FAKE_CAPTION_PLUGIN, deep / "Fake.so");
    ComPtr<IScrivel> manager = NewManager(folder);
    // NewManager has already initialised the manager on the ordinary folder, so it is cleared
    // before being initialised on the deep one.
    ASSERT_EQ(manager->Clear(), S_OK);
    ASSERT_EQ(manager->Initialize(testsupport::WidePath(deep).c_str()), S_OK);
    // Starting at -1 shows that the 0 below was written by the call.
    INT count = -1;
    EXPECT_EQ(manager->GetEffectCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}
