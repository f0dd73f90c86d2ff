/*
 * Holds the theme tables and turns a theme into its description and timeline texts. Everything in
 * a timeline hangs on group numbers: the opening is group 0, the media slots and the replaceable
 * caption follow in an order set by textFirst, and the closing comes last. Start times are not
 * stored but summed from the group lengths whenever a clip is written, so backgrounds,
 * placeholders and captions line up because they share the same group functions. TimelineText
 * writes track after track into one buffer. The tables are built on first use and stay constant
 * afterwards.
 */
#include "Themes.h"

#include <algorithm>
#include <functional>

namespace themeart {

namespace {

// Shipped caption templates (data/Resource/Caption/CaptionResource.xml).
constexpr const char* kPhotoCaption = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0002}";
constexpr const char* kOpeningTitle = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0001}";
constexpr const char* kCentredLines = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0003}";
constexpr const char* kTheEnd = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0004}";
constexpr const char* kLowerThird = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0005}";
constexpr const char* kSoftTitle = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0009}";
constexpr const char* kSoftPhotoLine = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B000A}";
constexpr const char* kBouncingTitle = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B000B}";
constexpr const char* kRollingTitle = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B000C}";

// Shipped motions (data/Resource/Motion/Template).
constexpr const char* kSlowZoomIn = "{CEE69BBB-01BB-406A-940B-122BCD800F3F}";
constexpr const char* kZoomOut = "{4E7397DD-1496-41FC-A8D5-51374EF5F1C2}";
constexpr const char* kPanRight = "{64146D57-A3BB-46F5-A894-9476ACFAFB5B}";
constexpr const char* kPanLeft = "{E2A91E8C-2CA7-4124-B765-8D109556AA93}";
constexpr const char* kPanUp = "{4BDA38F3-F388-4B3C-8206-6FB6A13C874A}";
constexpr const char* kGentleRotation = "{5109DE29-C46A-44FA-8BC0-7116E8E96786}";
constexpr const char* kDiagonalPush = "{1D62021A-7BE9-4B2C-B41A-93637BDA0C5B}";

// Transition modules' ids and default parameters: Blendor (0-299) and Cubix (600-).
constexpr int kCrossFade = 0;
constexpr int kSoftWipeLeftToRight = 4, kSoftWipeTopToBottom = 6, kSoftWipeWidth = 150;
constexpr int kCubeTurnLeft = 600, kCubeTurnRight = 601, kPageTurnForward = 602;

constexpr int kOvertime = 1000;  // the previous photo runs a second into the next slot

// The welcome show has one slot for each of these four entries, in this order, so adding or moving
// a theme here also concerns MakeWelcomeShow. The entries leave out lengths and textFirst and take
// the defaults. Where a caption gives one text, the array fills the second with null, and
// CaptionReference then writes no element for it.
std::vector<Theme> MakeThemes() {
    return {
        {"Simple",
         "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0001}",
         "Your photos on black, each moving in its own way, with gentle cross-fades and calm "
         "music.",
         "Everyday",
         1,
         Look::Simple,
         {76, 60, {0, 5, 3, 4, 0, 5, 3, 4}, 23, Lead::Flute, false, 11},
         {kOpeningTitle, {"My Story", "A few moments"}},
         {{kSlowZoomIn, nullptr, kCrossFade, 0, 0, {kPhotoCaption, {""}}},
          {kPanRight, nullptr, kCrossFade, 0, 0, {kPhotoCaption, {""}}},
          {kZoomOut, nullptr, kCrossFade, 0, 0, {kPhotoCaption, {""}}},
          {kPanLeft, nullptr, kCrossFade, 0, 0, {kPhotoCaption, {""}}}},
         {kCentredLines, {"And then..."}},
         {kTheEnd, {"The End"}}},
        {"Summer Holiday",
         "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0002}",
         "Holiday prints drifting across a sunny table, sliding titles and lively music.",
         "Travel",
         2,
         Look::Summer,
         {112, 62, {0, 4, 5, 3, 0, 4, 5, 3}, 33, Lead::Flute, true, 23},
         {kRollingTitle, {"Summer Holiday", "Sun, sea and us"}},
         {{nullptr, nullptr, -1, 0, 0, {kLowerThird, {"", ""}}},
          {nullptr, nullptr, -1, 0, 0, {kPhotoCaption, {""}}}},
         {kRollingTitle, {"Days by the sea", "long walks and ice cream"}},
         {kRollingTitle, {"See you", "next summer"}}},
        {"Wedding",
         "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0003}",
         "Soft light, photos in hearts and ovals, slow zooms, soft wipes and softly appearing "
         "titles to gentle music.",
         "Celebrations",
         3,
         Look::Wedding,
         {66, 58, {0, 4, 5, 2, 3, 0, 3, 4}, 19, Lead::Bell, false, 37},
         {kSoftTitle, {"Together", "Our wedding day"}},
         {{kSlowZoomIn,
           "Heart.png",
           kSoftWipeLeftToRight,
           kSoftWipeWidth,
           0,
           {kSoftPhotoLine, {""}}},
          {kZoomOut, "Oval.png", kSoftWipeTopToBottom, kSoftWipeWidth, 0, {kSoftPhotoLine, {""}}}},
         {kCentredLines, {"Forever starts today"}},
         {kSoftTitle, {"Thank you", "for sharing our day"}}},
        {"Birthday",
         "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0004}",
         "Colour and confetti, cube and page-turn transitions, bouncing titles and cheerful "
         "music.",
         "Celebrations",
         3,
         Look::Birthday,
         {124, 65, {0, 3, 4, 0, 5, 3, 4, 0}, 37, Lead::Pluck, true, 53},
         {kBouncingTitle, {"Happy Birthday!", "Let's celebrate"}},
         {{kDiagonalPush, nullptr, kCubeTurnLeft, 200, 30, {kLowerThird, {"", ""}}},
          {kGentleRotation, nullptr, kPageTurnForward, 200, 0, {kPhotoCaption, {""}}},
          {kPanUp, nullptr, kCubeTurnRight, 200, 30, {kPhotoCaption, {""}}, "White Mat.png"}},
         {kBouncingTitle, {"Make a wish!", ""}},
         {kBouncingTitle, {"Thanks for coming!", ""}}},
    };
}

// The welcome video: a title, the first step, the shipped themes' covers (the photos it is
// rendered with, in the order of Themes()) and the other two steps, about 27 s in all.
Theme MakeWelcomeShow() {
    Theme show{"Welcome",
               "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D00FF}",
               "The program's welcome video.",
               "Welcome",
               1,
               Look::Welcome,
               {96, 62, {0, 4, 5, 3, 0, 4, 3, 4}, 12, Lead::Bell, true, 71},
               {kOpeningTitle, {"Welcome to Quellary", "Your photos and music, made into a video"}},
               {{kSlowZoomIn, nullptr, kCrossFade, 0, 0, {kPhotoCaption, {""}}},
                {kPanRight, nullptr, kCrossFade, 0, 0, {kPhotoCaption, {""}}},
                {kZoomOut, nullptr, kCrossFade, 0, 0, {kPhotoCaption, {""}}},
                {kPanLeft, nullptr, kCrossFade, 0, 0, {kPhotoCaption, {""}}}},
               {kCentredLines, {"1  Pick a theme"}},
               {kCentredLines, {"2  Add your photos&#10;3  Make the video"}}};
    // In field order: opening, slot, text, closing. With four slots the show lasts 4000 + 3500 + 4
    // * 3500 + 6000 = 27500 ms.
    show.lengths = {4000, 3500, 3500, 6000};
    // The first step becomes group 1, at 4000 ms, and the slots become groups 2 to 5, the first at
    // 7500 ms. The closing stays last, as group 6, at 21500 ms.
    show.textFirst = true;
    return show;
}

// --- Text -----------------------------------------------------------------------------------

constexpr const char* kEnd = "\r\n";

// A timeline file's lines, each ended by CR LF.
class Lines {
public:
    // Each call ends a line, so pieces that belong on one line must be joined with + before they
    // are streamed; + binds tighter than <<. Joining two plain literals or pointers needs a
    // std::string on one side, which is why many callers wrap the first piece.
    Lines& operator<<(const std::string& line) {
        m_text += line;
        m_text += kEnd;
        return *this;
    }
    // The reference lives only as long as the Lines object; DescriptionText and TimelineText
    // return by value, so their callers get a copy.
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

std::string Number(long long value) {
    return std::to_string(value);
}

std::string Attr(const char* name, long long value) {
    return std::string("<Attr Name=\"") + name + "\" Value=\"" + Number(value) + "\"/>";
}

// Leaves the tag open, without its ">", so that the caller can add an attribute such as Color or
// close it at once. Position is the place on the timeline, while the trims are times within the
// source, both in ms; the clip covers trimOut - trimIn.
std::string ClipStart(int kind, int position, int trimIn, int trimOut) {
    return "<Clip Kind=\"" + Number(kind) + "\" Position=\"" + Number(position) + "\" TrimIn=\"" +
           Number(trimIn) + "\" TrimOut=\"" + Number(trimOut) + "\" Active=\"1\"";
}

// Belongs inside an open Clip element, after its start tag is closed and before the end tag.
void Group(Lines& lines, int index, int type) {
    lines << Attr("GroupIndex", index) << Attr("GroupType", type);
}

// Caption texts are written as given: they hold only characters that need no escaping or are
// escaped already (a line break is "&#10;").
void CaptionReference(Lines& lines, const CaptionUse& caption) {
    // The index written is the title's place in the array, so a null first text would leave the
    // second with Index 1. The test is for null and not for emptiness: an empty text still writes
    // its element and so differs from leaving the template's own text.
    lines << std::string("<CaptionRef GUID=\"") + caption.guid + "\"/>";
    for (std::size_t i = 0; i < caption.texts.size(); ++i)
        if (caption.texts[i])
            lines << "<TitleText Index=\"" + Number(static_cast<long long>(i)) + "\">" +
                         caption.texts[i] + "</TitleText>";
}

// The slots plus the opening, the replaceable caption and the closing. Valid group numbers run
// from 0 to one less than this.
int GroupCount(const Theme& theme) {
    return static_cast<int>(theme.slots.size()) + 3;
}

// The group of the replaceable caption: after the media groups, or right after the opening.
int TextGroup(const Theme& theme) {
    // With four slots there are 7 groups, so the caption is group 5 after the slots, or group 1
    // when it comes first. SlotGroup must use the same rule, or a slot and the caption would claim
    // the same group.
    return theme.textFirst ? 1 : GroupCount(theme) - 2;
}

// Slots are counted from 0 but group 0 is the opening, so slot 0 is group 1, or group 2 when the
// caption group has taken 1.
int SlotGroup(const Theme& theme, std::size_t slot) {
    return static_cast<int>(slot) + (theme.textFirst ? 2 : 1);
}

// Expects a valid group number; anything that is not the opening, the closing or the caption group
// counts as a media slot.
int GroupLength(const Theme& theme, int group) {
    const GroupLengths& lengths = theme.lengths;
    if (group == 0) return lengths.opening;
    if (group == GroupCount(theme) - 1) return lengths.closing;
    return group == TextGroup(theme) ? lengths.text : lengths.slot;
}

// Sums the groups before this one. In the Simple theme group 3 starts at 5000 + 6000 + 6000 =
// 17000 ms. Passing GroupCount is allowed and gives the end of the last group, which
// TimelineLength relies on.
int GroupStart(const Theme& theme, int group) {
    int start = 0;
    for (int g = 0; g < group; ++g) start += GroupLength(theme, g);
    return start;
}

// 0 marks the opening, 2 the closing and 1 everything between, media and caption groups alike.
int GroupType(const Theme& theme, int group) {
    return group == 0 ? 0 : group == GroupCount(theme) - 1 ? 2 : 1;
}

// One switch for several things that must agree: the timeline's MetaData flag, the FrameID on each
// placeholder and an Overtime of 0. The slots of such a theme also have no motion and no
// transition in the table.
bool HasFrameMetadata(const Theme& theme) {
    return theme.look == Look::Summer;
}

// A group's clip on track 0. Its trims follow the template's time, as a background video's do:
// the project service joins the background clips of groups that follow each other as in the
// template into one clip that plays from the first group's trim-in to the last group's
// trim-out, so a picture trimmed 0..length in every group would leave the later groups black.
void BackgroundClip(Lines& lines, const Theme& theme, int group) {
    // The start serves as both position and trim-in. In the Simple theme group 2 gets position
    // 11000 and trims 11000 to 17000, and group 3 goes on from 17000, so neighbouring clips join
    // without a gap.
    const int start = GroupStart(theme, group), end = start + GroupLength(theme, group);
    switch (theme.look) {
        case Look::Simple:
            // A plain colour needs no Source element, only the extra attribute on the start tag.
            lines << ClipStart(3, start, start, end) + " Color=\"0\">";
            break;
        case Look::Summer:
            // The background video plays straight through: each group shows its own part.
            lines << ClipStart(6, start, start, end) + ">"
                  << std::string("<Source>") + kBackgroundVideo + "</Source>";
            break;
        case Look::Wedding:
        case Look::Birthday:
        case Look::Welcome:
            lines << ClipStart(7, start, start, end) + ">"
                  << std::string("<Source>") + kBackgroundPicture + "</Source>";
            break;
    }
    Group(lines, group, GroupType(theme, group));
    lines << "</Clip>";
}

// A shipped photo frame, found by its file name in the program's frame folder, its whole
// picture laid over the photo.
void PhotoFrame(Lines& lines, const char* file) {
    // Written inside SubPicData, so a frame can only appear on a slot that has a motion.
    lines << "<PhotoFrame>"
          << "<GUID/>" << std::string("<FileName>") + file + "</FileName>"
          << "<BorderSize>0</BorderSize>"
          << "<BlendOpe>0</BlendOpe>"
          << "<FrameRect Left=\"0.000000\" Right=\"1.000000\" Top=\"0.000000\" "
             "Bottom=\"1.000000\"/>"
          << "</PhotoFrame>";
}

// The placeholder's sub-picture: the placeholder picture at its size, the slot's mask, a soft
// shadow, the slot's motion and its photo frame.
void SubPicture(Lines& lines, const MediaSlot& slot, int length) {
    // Needs a slot with a motion, because the GUID is joined to a string without a null check;
    // PlaceholderClip tests for it first. The mask path element is written even for a slot without
    // a mask, then with nothing in it. The end time is the slot's group length, so the sub-picture
    // lasts as long as its clip.
    lines << "<SubPicResource>"
          << "<HeaderInfo>"
          << "<Alians/>"
          << "<ResType>0</ResType>"
          << "</HeaderInfo>"
          << "<SubPicData>"
          << "<SourceList>"
          << "<Type>9</Type>" << std::string("<FilePath>") + kPlaceholderFile + "</FilePath>"
          << "<BeginTime>0</BeginTime>"
          << "<EndTime>" + Number(length) + "</EndTime>"
          << "<AspectRadioX>1.00000000</AspectRadioX>"
          << "<AspectRadioY>1.00000000</AspectRadioY>"
          << "<SourceWidth>1280</SourceWidth>"
          << "<SourceHeight>720</SourceHeight>"
          << "<FlipMode>0</FlipMode>"
          << "</SourceList>"
          << "<ShapeList>"
          << "<Enable>0</Enable>"
          << "<Type/>"
          << "<Value>0</Value>"
          << "<Level>0</Level>"
          << std::string("<MaskFilePath>") + (slot.mask ? slot.mask : "") + "</MaskFilePath>"
          << "<MaskCenterX>0.50000000</MaskCenterX>"
          << "<MaskCenterY>0.50000000</MaskCenterY>"
          << "<MaskWidth>0.62000000</MaskWidth>"
          << "<MaskHeight>0.96000000</MaskHeight>"
          << "</ShapeList>"
          << "<BorderList>"
          << "<Enable>0</Enable>"
          << "<Size>0</Size>"
          << "<ColorBegin>16777215</ColorBegin>"
          << "<ColorEnd>16777215</ColorEnd>"
          << "<GradType>0</GradType>"
          << "<Alpha>100</Alpha>"
          << "<Blur>0</Blur>"
          << "</BorderList>"
          << "<ShadowList>"
          << "<Enable>1</Enable>"
          << "<Distance>8</Distance>"
          << "<Color>0</Color>"
          << "<Direction>3</Direction>"
          << "<Alpha>45</Alpha>"
          << "<Blur>8</Blur>"
          << "</ShadowList>"
          << "<MotionList>" << std::string("<MotionGUID>") + slot.motion + "</MotionGUID>"
          << "</MotionList>";
    if (slot.photoFrame) PhotoFrame(lines, slot.photoFrame);
    lines << "</SubPicData>"
          << "</SubPicResource>";
}

void PlaceholderClip(Lines& lines, const Theme& theme, std::size_t slotIndex) {
    // The index must be below the number of slots; it is not checked here.
    const MediaSlot& slot = theme.slots[slotIndex];
    const int group = SlotGroup(theme, slotIndex);
    const int start = GroupStart(theme, group), length = GroupLength(theme, group);
    // Unlike the background, each placeholder is trimmed from 0: it is a picture of its own in
    // each group and is not joined to its neighbours. The first slot of the Simple theme sits at
    // 5000 with trims 0 to 6000.
    lines << ClipStart(7, start, 0, length) + ">"
          << std::string("<Source>") + kPlaceholderFile + "</Source>";
    Group(lines, group, 1);
    // The seek position is a timeline time in the middle of the group: 5000 + 6000 / 2 = 8000 ms
    // for the Simple theme's first slot.
    lines << Attr("Content", 1) << Attr("SeekPos", start + length / 2);
    // The group number doubles as the frame's id, so in the Summer Holiday theme the two slots get
    // 1 and 2.
    if (HasFrameMetadata(theme)) lines << Attr("FrameID", group);
    lines << Attr("FrameWidth", 16) << Attr("FrameHeight", 9) << Attr("Scale", 100)
          << Attr("CaptionPos", 2) << Attr("Overtime", HasFrameMetadata(theme) ? 0 : kOvertime);
    // 0 is a real transition, the cross-fade, so the test must be for a negative id and not for
    // zero.
    if (slot.transition >= 0)
        lines << "<Transition Id=\"" + Number(slot.transition) + "\" Param1=\"" +
                     Number(slot.transitionParam1) + "\" Param2=\"" +
                     Number(slot.transitionParam2) + "\"/>";
    // A slot without a motion gets no sub-picture at all, and any mask or photo frame named in its
    // table entry would then go unwritten too.
    if (slot.motion) SubPicture(lines, slot, length);
    lines << "<AttachedCaption>";
    CaptionReference(lines, slot.caption);
    lines << "</AttachedCaption>"
          << "</Clip>";
}

void CaptionClip(Lines& lines, const Theme& theme, int group, const CaptionUse& caption) {
    const int start = GroupStart(theme, group), length = GroupLength(theme, group);
    // The opening title shows from the first frame; the others leave room for the transitions
    // into and out of their groups.
    const int lead = group == 0 ? 0 : 500;
    // The caption ends 500 ms before its group does. The Simple theme's closing group runs from
    // 34000 to 39000, so its caption starts at 34500 with trims 0 to 4000 and ends at 38500. The
    // opening runs from 0 to 4500. Groups with a lead must therefore be longer than 1000 ms, and
    // the opening longer than 500 ms, or the clip has no length left.
    lines << ClipStart(5, start + lead, 0, length - lead - 500) + ">";
    Group(lines, group, GroupType(theme, group));
    lines << Attr("Content", 1) << Attr("SeekPos", start + length / 2);
    CaptionReference(lines, caption);
    lines << "</Clip>";
}

void MusicClip(Lines& lines, int musicLength) {
    // The music is one clip from the start of the timeline, filed under the opening group although
    // it can run on through the later ones. Its length is the caller's and is not cut to the
    // groups' total.
    lines << ClipStart(1, 0, 0, musicLength) + ">"
          << std::string("<Source>") + kMusicFile + "</Source>";
    Group(lines, 0, 0);
    lines << Attr("Default", 1) << "<Audio Volume=\"100\" FadeIn=\"0\" FadeOut=\"2000\"/>"
          << "</Clip>";
}

// Calls the function at once, between the two tags, so the lambdas may capture locals by
// reference.
void Track(Lines& lines, int index, int type, const std::function<void()>& clips) {
    lines << "<Track Index=\"" + Number(index) + "\" Type=\"" + Number(type) + "\">";
    clips();
    lines << "</Track>";
}

void EmptyTrack(Lines& lines, int index, int type) {
    lines << "<Track Index=\"" + Number(index) + "\" Type=\"" + Number(type) + "\"/>";
}

}  // namespace

const std::vector<Theme>& Themes() {
    // Built once, at the first call, and kept until the program ends, so references to the list
    // and pointers from FindTheme stay valid meanwhile.
    static const std::vector<Theme> themes = MakeThemes();
    return themes;
}

const Theme& WelcomeShow() {
    static const Theme show = MakeWelcomeShow();
    return show;
}

// Matches the whole folder name exactly, including case, and returns null when nothing matches.
// The welcome show is not in the list, so "Welcome" finds nothing.
const Theme* FindTheme(std::string_view folder) {
    const auto& themes = Themes();
    const auto found = std::find_if(themes.begin(), themes.end(), [folder](const Theme& theme) {
        return theme.folder == folder;
    });
    return found == themes.end() ? nullptr : &*found;
}

// The start of the group one past the last is the total: 39000 ms for the Simple theme and 27000
// ms for Wedding with its two slots.
int TimelineLength(const Theme& theme) {
    return GroupStart(theme, GroupCount(theme));
}

// Goes through SlotGroup, so a leading caption group is counted: slot 0 starts at 5000 ms in a
// shipped theme and at 7500 ms in the welcome show.
int SlotStart(const Theme& theme, std::size_t slot) {
    return GroupStart(theme, SlotGroup(theme, slot));
}

// The theme's strings go in unescaped, so they must hold no raw markup characters. The byte-order
// mark shares the first line with the XML declaration because nothing may come between them.
std::string DescriptionText(const Theme& theme) {
    Lines lines;
    lines << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          << "<Template>" << std::string("<Alians>") + theme.folder + "</Alians>"
          << std::string("<GUID>") + theme.guid + "</GUID>"
          << std::string("<Description>") + theme.description + "</Description>"
          << std::string("<TypeCaption>") + theme.typeCaption + "</TypeCaption>"
          << "<Version>1</Version>"
          << "<Type>" + Number(theme.type) + "</Type>"
          << "<Other>0</Other>"
          << "</Template>";
    return lines.Text();
}

std::string TimelineText(const Theme& theme, int musicLength) {
    Lines lines;
    const int groups = GroupCount(theme);
    lines << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          << "<TimeLineProgram Version=\"1\">" << Attr("MetaData", HasFrameMetadata(theme) ? 1 : 0);
    // One background clip for every group, caption groups included, so the whole timeline is
    // covered.
    Track(lines, 0, 0, [&] {
        for (int group = 0; group < groups; ++group) BackgroundClip(lines, theme, group);
    });
    // Placeholders are written in slot order, which is also time order, since SlotGroup rises with
    // the slot.
    Track(lines, 1, 1, [&] {
        for (std::size_t slot = 0; slot < theme.slots.size(); ++slot)
            PlaceholderClip(lines, theme, slot);
    });
    EmptyTrack(lines, 2, 1);
    EmptyTrack(lines, 3, 1);
    // Only the three group captions go here; each slot's caption travels inside its placeholder
    // clip. The replaceable group lies between the opening and the closing in both layouts, so
    // this order is also time order.
    Track(lines, 4, 4, [&] {
        CaptionClip(lines, theme, 0, theme.opening);
        CaptionClip(lines, theme, TextGroup(theme), theme.text);
        CaptionClip(lines, theme, groups - 1, theme.closing);
    });
    EmptyTrack(lines, 5, 4);
    EmptyTrack(lines, 6, 2);
    Track(lines, 7, 2, [&] { MusicClip(lines, musicLength); });
    EmptyTrack(lines, 8, 3);
    // Marks the file as prepared: the template library leaves it as it is.
    lines << "<Template>AbsPath</Template>"
          << "</TimeLineProgram>";
    return lines.Text();
}

}  // namespace themeart
