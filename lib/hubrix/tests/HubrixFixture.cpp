/*
 * Turns a list of theme clips into a theme folder on disk (an XML description, an XML timeline and
 * one media file for each distinct source name) and registers it with the template manager, so
 * tests open it through the real loading code. SetUp prepares the environment and the resource
 * library before it makes the service; everything else works on that service's project. InsertItem
 * keeps the storyboard and the used groups in step, index by index, and leaves binding and timing
 * to the test. The helpers mostly use EXPECT, so after a failure they run on and may return null.
 */
#include "HubrixFixture.h"

#include <cstdlib>
#include <set>

#include "MediaryFixtures.h"
#include "TestMedia.h"
#include "testsupport/QueryAs.h"

namespace hubrixtest {

using testsupport::QueryAs;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

namespace {

// Attributes are written in list order and a repeated name gives two elements, so a test that
// replaces a value must also remove the old entry.
std::string AttributeLines(const Attributes& attributes) {
    std::string text;
    for (const auto& [name, value] : attributes)
        text += "<Attr Name=\"" + name + "\" Value=\"" + std::to_string(value) + "\"/>\r\n";
    return text;
}

// A clip without source gets no Source element, which is how a colour clip is written; only
// captions get a caption reference and a title text.
std::string ClipText(const ThemeClip& clip) {
    std::string text = "<Clip Kind=\"" + std::to_string(clip.kind) + "\" Position=\"" +
                       std::to_string(clip.position) + "\" TrimIn=\"" +
                       std::to_string(clip.trimIn) + "\" TrimOut=\"" +
                       std::to_string(clip.trimOut) + "\" Active=\"1\"" +
                       (clip.kind == CLIP_COLOUR ? " Color=\"3355443\"" : "") + ">\r\n";
    if (!clip.source.empty()) text += "<Source>|?" + clip.source + "</Source>\r\n";
    text += AttributeLines(clip.attributes);
    if (clip.kind == CLIP_CAPTION)
        text += "<CaptionRef GUID=\"" + clip.captionGuid +
                "\"/>\r\n<TitleText Index=\"0\">Title</TitleText>\r\n";
    return text + "</Clip>\r\n";
}

std::string TimelineText(const Theme& theme) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TimeLineProgram Version=\"1\">\r\n";
    text += AttributeLines(theme.timelineAttributes);
    // All nine tracks are written, empty ones too. A clip is written only when its track is 0 to
    // 8.
    for (int track = 0; track < 9; ++track) {
        text += "<Track Index=\"" + std::to_string(track) + "\">\r\n";
        // Clips keep their list order within a track, so the list must already be in position
        // order for each track; clips of different tracks may be mixed freely.
        for (const ThemeClip& clip : theme.clips)
            if (clip.track == track) text += ClipText(clip);
        text += "</Track>\r\n";
    }
    return text + "</TimeLineProgram>\r\n";
}

std::string DescriptionText(const Theme& theme, const std::string& name) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Template>\r\n<Alians>" + name +
           "</Alians>\r\n<GUID>" + theme.guid +
           "</GUID>\r\n<Description>A test theme</Description>\r\n<TypeCaption>Tests"
           "</TypeCaption>\r\n<Version>1</Version>\r\n<Type>1</Type>\r\n<Other>0</Other>\r\n"
           "</Template>\r\n";
}

// The group attributes come first and the extras after them. Tests that edit an attribute by its
// place in the list depend on this order.
Attributes GroupAttributes(int group, int type, Attributes extra) {
    Attributes attributes{{"GroupIndex", group}, {"GroupType", type}};
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    return attributes;
}

}  // namespace

// The trims equal the template time: a background at 8000 with length 4000 is trimmed 8000 to
// 12000. Neighbouring groups therefore continue each other's trims, which the tests of joined
// backgrounds rely on.
ThemeClip Background(int group, int type, long long position, long long length) {
    return {kBackgroundTrack,
            CLIP_PICTURE,
            position,
            position,
            position + length,
            "Background.png",
            GroupAttributes(group, type, {}),
            {}};
}

// "Content" marks the clip as the one a storyboard item takes the place of. Unlike a background,
// its trims start at 0 whatever its position.
ThemeClip PicturePlaceholder(int group, int type, long long position, long long length,
                             Attributes extra) {
    Attributes attributes = GroupAttributes(group, type, {{"Content", 1}});
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    return {1, CLIP_PICTURE, position, 0, length, "Placeholder.png", attributes, {}};
}

ThemeClip CaptionPlaceholder(int group, int type, long long position, long long length,
                             Attributes extra) {
    Attributes attributes = GroupAttributes(group, type, {{"Content", 1}});
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    return {4,      CLIP_CAPTION, position,   0,
            length, {},           attributes, "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0001}"};
}

// Without group attributes the music belongs to no group.
ThemeClip Music(long long length) {
    return {kMusicTrack, CLIP_SOUND, 0, 0, length, "Music.wav", {}, {}};
}

// Each placeholder starts 500 ms after its group's background. Tests reach into the list by index
// (0 is the opening background, 4 the picture placeholder), so new clips belong at the end.
Theme StandardTheme() {
    Theme theme;
    theme.clips = {
        Background(0, 0, 0, 3000),
        Background(1, 1, 3000, 5000),
        Background(2, 1, 8000, 4000),
        Background(3, 2, 12000, 3000),
        PicturePlaceholder(
            1, 1, 3500, 4000,
            {{"SeekPos", 5000}, {"Overtime", 500}, {"Scale", 90}, {"CaptionPos", 2}}),
        CaptionPlaceholder(0, 0, 500, 2500, {{"SeekPos", 1500}}),
        CaptionPlaceholder(2, 1, 8500, 3000, {{"SeekPos", 9500}, {"Overtime", 700}}),
        CaptionPlaceholder(3, 2, 12500, 2000, {{"SeekPos", 13000}}),
        Music(6000),
    };
    return theme;
}

std::vector<ComPtr<IClip>> ClipsOf(ITrack* track) {
    std::vector<ComPtr<IClip>> clips;
    INT count = 0;
    EXPECT_EQ(track->GetClipCount(&count), S_OK);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IClip> clip;
        EXPECT_EQ(track->GetClip(index, clip.Put()), S_OK);
        clips.push_back(clip);
    }
    return clips;
}

// The order matters: the environment must point at the scratch copy before the resource library is
// created, and the library must be initialised before the service is made.
void HubrixTest::SetUp() {
    const fs::path shipped = fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource";
    fs::copy(shipped, m_scratch / "Resource", fs::copy_options::recursive);
    setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
    setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1);
    ASSERT_EQ(CreateMoxResourceLibInstance(m_root.PutVoid()), S_OK);
    ASSERT_GE(m_root->Initialize(), 0);
    m_hubrix = CHubrixObj::Create();
    ASSERT_TRUE(m_hubrix);
}

// The service goes before the library it was built on is finalised. TearDown also runs when SetUp
// stopped early, hence the check of the root.
void HubrixTest::TearDown() {
    m_hubrix.Reset();
    if (m_root) m_root->Finalize();
}

// An existing file is reused as it is, so a second call with the same name and another size still
// gives the first size.
fs::path HubrixTest::PictureFile(const std::string& name, int width, int height) {
    const fs::path file = m_scratch / name;
    if (!fs::exists(file)) mediarytest::WriteSolidPicture(file, width, height, {40, 120, 200, 255});
    return file;
}

// The folder may already exist with files a test put there beforehand; they stay. Both template
// files must be written before the folder is registered.
ComPtr<IKQTemplate> HubrixTest::WriteTheme(const Theme& theme, const std::string& name) {
    const fs::path folder = ThemeFolder(name);
    fs::create_directories(folder);
    std::set<std::string> written;
    for (const ThemeClip& clip : theme.clips) {
        // Several clips may name one file, as the backgrounds do; the first clip naming it decides
        // whether a sound or a picture is written.
        if (clip.source.empty() || !written.insert(clip.source).second) continue;
        if (clip.kind == CLIP_SOUND) {
            testmedia::SoundSpec spec;
            spec.channels = 1;
            spec.rate = 8000;
            // One channel at 8000 samples a second: 6000 ms give 48000 samples.
            spec.samples = spec.rate * theme.musicMilliseconds / 1000;
            EXPECT_EQ(testmedia::WriteSound((folder / clip.source).string(), spec), "");
        } else {
            mediarytest::WriteSolidPicture(folder / clip.source, 64, 36, {90, 90, 90, 255});
        }
    }
    WriteFileBytes(folder / "Template.ini", DescriptionText(theme, name));
    WriteFileBytes(folder / "Template.xml", TimelineText(theme));
    ComPtr<IUnknown> made;
    EXPECT_EQ(CreateKQTemplateMgrInstance(made.PutVoid()), S_OK);
    ComPtr<IKQTemplateMgr> manager = QueryAs<IKQTemplateMgr>(made.Get(), IID_IKQTemplateMgr);
    ComPtr<IKQTemplate> added;
    EXPECT_EQ(manager->AddTemplateFolder(WidePath(folder).c_str(), added.Put()), S_OK);
    return added;
}

ComPtr<IClip> HubrixTest::PictureClip(const std::string& name) {
    ComPtr<IAVFileResourceMgr> files = m_hubrix->MediaFileManager();
    EXPECT_TRUE(files);
    ComPtr<IAVFileResource> resource;
    EXPECT_EQ(files->CreateFromFile(WidePath(PictureFile(name)).c_str(), resource.Put()), S_OK);
    const ClipDesc desc{CLIP_PICTURE, resource.Get()};
    ComPtr<IClip> clip;
    EXPECT_EQ(m_hubrix->Service()->CreateClip(&desc, clip.Put()), S_OK);
    return clip;
}

ComPtr<ITrack> HubrixTest::Track(INT index) const {
    return ComPtr<ITrack>(TrackAt(m_hubrix->Project().tracks, index));
}

// An unknown index fails the test and gives null, which InsertItem would dereference, so tests
// must name a group the theme has.
ClipGroup* HubrixTest::TemplateGroup(INT groupIndex) {
    for (const auto& group : Project().templateGroups)
        if (group->groupIndex == groupIndex) return group.get();
    ADD_FAILURE() << "no template group " << groupIndex;
    return nullptr;
}

// The same index serves both lists because used group i belongs to item i. With the fixed opening
// and closing items in place, index 1 puts the new item between them. The storyboard holds the
// item; the returned pointer is borrowed.
CKQClipObj* HubrixTest::InsertItem(CKQClipObj* made, INT groupIndex, std::size_t index) {
    ProjectState& project = Project();
    const auto at = static_cast<std::ptrdiff_t>(index);
    std::unique_ptr<ClipGroup> instance = CloneGroup(*TemplateGroup(groupIndex));
    InsertGroup(*instance, project.tracks);
    project.usedGroups.insert(project.usedGroups.begin() + at, std::move(instance));
    project.storyboard.emplace(project.storyboard.begin() + at, made);
    return made;
}

// A snapshot of borrowed pointers: call it again after inserting an item.
std::vector<CKQClipObj*> HubrixTest::Items() {
    std::vector<CKQClipObj*> items;
    for (const auto& item : Project().storyboard) items.push_back(item.Get());
    return items;
}

}  // namespace hubrixtest
