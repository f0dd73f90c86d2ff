// What the project service's tests share: a scratch folder with a copy of the shipped resource
// folder and the resource library root initialised over it (as the program does before it makes
// the service), theme folders written from a list of clips, and the service's tracks and clips.
// Each test runs in a process of its own, so each starts with fresh process-wide managers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "HubrixObj.h"
#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "testsupport/ScratchFolder.h"

namespace hubrixtest {

namespace fs = std::filesystem;

using Attributes = std::vector<std::pair<std::string, int>>;

// One clip of a theme's Template.xml.
struct ThemeClip {
    int track = 0;
    int kind = CLIP_PICTURE;
    long long position = 0;
    long long trimIn = 0;
    long long trimOut = 0;
    std::string source;  // a file of the theme folder, written by the fixture
    Attributes attributes;
    std::string captionGuid;  // captions: a shipped caption template
};

struct Theme {
    std::string guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E01}";
    Attributes timelineAttributes;
    std::vector<ThemeClip> clips;  // each track's clips in position order
    int musicMilliseconds = 6000;  // length of "Music.wav" when a clip names it
};

// Clips of the usual shapes: a group's background on track 0 (a picture whose trims follow the
// template time, as a background video's would), a picture or caption placeholder, the music.
ThemeClip Background(int group, int type, long long position, long long length);
ThemeClip PicturePlaceholder(int group, int type, long long position, long long length,
                             Attributes extra = {});
ThemeClip CaptionPlaceholder(int group, int type, long long position, long long length,
                             Attributes extra = {});
ThemeClip Music(long long length);

// Opening caption group 0 (0-3000), picture group 1 (3000-8000, Overtime 500), caption group 2
// (8000-12000), closing caption group 3 (12000-15000), 6 s of music.
Theme StandardTheme();

std::vector<ComPtr<IClip>> ClipsOf(ITrack* track);

class HubrixTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the theme's folder (description, timeline, the media it names) and registers it with
    // the template manager.
    ComPtr<IKQTemplate> WriteTheme(const Theme& theme, const std::string& name);
    fs::path ThemeFolder(const std::string& name) const { return m_scratch / "Themes" / name; }
    fs::path PictureFile(const std::string& name, int width = 64, int height = 36);

    // A picture clip made by the engine over a scratch picture.
    ComPtr<IClip> PictureClip(const std::string& name);

    ProjectState& Project() { return m_hubrix->Project(); }
    ClipGroup* TemplateGroup(INT groupIndex);
    // What adding media does, through the group and item operations: an instance of the template
    // group goes into the used groups at the item's place, the new item (made by the caller) into
    // the storyboard. Nothing is laid out yet.
    CKQClipObj* InsertItem(CKQClipObj* made, INT groupIndex, std::size_t index);
    ComPtr<ITrack> Track(INT index) const;
    // The storyboard items as CKQClipObj, in order.
    std::vector<CKQClipObj*> Items();

    testsupport::ScratchFolder m_scratch;
    ComPtr<IMoxResourceLib> m_root;
    ComPtr<CHubrixObj> m_hubrix;
};

}  // namespace hubrixtest
