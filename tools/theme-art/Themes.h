// The shipped themes (and the welcome video's theme): what each one is called and looks like,
// its music, and the clip groups of its timeline, with the text of its description
// ("Template.ini") and of its timeline ("Template.xml", the editing engine's format,
// docs/timeline-format.md).
//
// Every theme has the same shape: an opening group with the theme's title, one or more
// replaceable media groups (a picture slot with a caption of its own), a replaceable caption
// group and a closing group, on the theme's background, with its music on the music track
// (the welcome video's theme has its caption group before the media groups instead, and shorter
// groups). The timelines are shipped already prepared (they carry the `Template` element the
// template library adds on first load) and name the theme's files relative to their own folder,
// so the library never has to rewrite them and a read-only installation works.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Music.h"
#include "Scenery.h"

namespace themeart {

// A caption: the shipped caption template's GUID and the texts of its titles, in order (a
// template has at most two titles; null where the template's own text stays).
struct CaptionUse {
    const char* guid;
    std::array<const char*, 2> texts;
};

// A replaceable picture slot.
struct MediaSlot {
    const char* motion;  // the shipped motion's GUID; null with frame metadata
    const char* mask;    // a shipped mask's file name, or null
    int transition;      // the transition module's id into the slot, -1 for none
    int transitionParam1, transitionParam2;
    // The caption the placeholder carries. The project service gives the first slot's caption to
    // every added photo, so that one holds no text.
    CaptionUse caption;
    const char* photoFrame = nullptr;  // a shipped photo frame's file name, or null
};

// Group lengths in ms.
struct GroupLengths {
    int opening, slot, text, closing;
};
// The shipped themes' lengths, the same in every theme.
inline constexpr GroupLengths kThemeLengths{5000, 6000, 5000, 5000};

struct Theme {
    const char* folder;  // also the alias
    const char* guid;
    const char* description;
    const char* typeCaption;
    int type;
    Look look;
    MusicStyle music;
    CaptionUse opening;
    std::vector<MediaSlot> slots;
    CaptionUse text;  // the replaceable caption group's caption
    CaptionUse closing;
    GroupLengths lengths = kThemeLengths;
    // The caption group comes right after the opening, before the media groups, instead of after
    // them: the project service puts it before the first photo.
    bool textFirst = false;
};

// The files of a theme's folder that the timeline names.
inline constexpr const char* kMusicFile = "Music.mp3";
inline constexpr const char* kPlaceholderFile = "Placeholder.jpg";
inline constexpr const char* kBackgroundPicture = "Background.jpg";
inline constexpr const char* kBackgroundVideo = "Background.wmv";

const std::vector<Theme>& Themes();
const Theme* FindTheme(std::string_view folder);

// The program's welcome video as a theme of the same shape (not shipped as a theme): the title,
// the first step, the four shipped themes' covers as its photos, one per media group, and the
// other two steps at the close.
const Theme& WelcomeShow();

// The length of the theme's timeline without its music: every group once.
int TimelineLength(const Theme& theme);
// Where a media slot's group starts, in ms.
int SlotStart(const Theme& theme, std::size_t slot);

// "Template.ini": UTF-8 with a byte-order mark.
std::string DescriptionText(const Theme& theme);
// "Template.xml", with the music clip `musicLength` ms long.
std::string TimelineText(const Theme& theme, int musicLength);

}  // namespace themeart
