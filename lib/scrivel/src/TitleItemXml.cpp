/*
 * Turns the parts of a title item into XML elements and back, and carries title styles between the
 * renderer's titles and the TitleStyle record. Writers add an element, enter it, fill it and leave
 * it again; readers look for a block inside the element the caller has entered. Motion
 * coordinates, scales and key frame times are kept as decimal text, while the fractions of the
 * effect parameters are stored as scaled integers. Titles and motions are read completely before
 * they are applied, so a missing block is found before the target is changed.
 */
#include "TitleItemXml.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/com/FixedText.h"
#include "base/resource/ResourceLibSettings.h"
#include "win/wideformat.h"

namespace {

// Reading and writing share these factors, so changing one changes the meaning of texts already
// saved. A Ratio of 0.25 is stored as 2500, and an EffectIn of 0.5 as 50.
constexpr double kRatioUnits = 10000.0;
constexpr double kPercentUnits = 100.0;
constexpr INT kInsertSamples = 1000;

std::u16string IntegerText(INT value) {
    // The longest value, -2147483648, takes 11 characters and a terminator, which fits in 16.
    char16_t text[16];
    FormatWideString(text, sizeof text / sizeof text[0], u"%d", value);
    return text;
}

// The nearest integer of value x units, kept in the 32-bit range (NaN gives 0).
INT ScaledInteger(double value, double units) {
    // In the default rounding mode halves go to the even neighbour: 0.125 x 100 = 12.5 becomes 12.
    const double scaled = std::nearbyint(value * units);
    // NaN is the one value that differs from itself. It must be caught here, since it would pass
    // both range tests and reach the cast.
    if (!(scaled == scaled)) return 0;
    // The limits are tested on the double, because casting a value outside the range is undefined.
    if (scaled >= 2147483647.0) return 2147483647;
    if (scaled <= -2147483648.0) return -2147483647 - 1;
    return static_cast<INT>(scaled);
}

bool AddReal(CXmlHandle& xml, LPCWSTR name, double value) {
    return xml.Doc().AddElement(name, FixedText(value).c_str());
}

// Adds an element holding the named integers, in order.
bool AddIntegerBlock(CXmlHandle& xml, LPCWSTR name,
                     std::initializer_list<std::pair<LPCWSTR, INT>> values) {
    if (!xml.Doc().AddElement(name, nullptr) || !xml.EnterElement()) return false;
    bool written = true;
    // After the first failure the remaining values are skipped, but the loop runs on harmlessly to
    // its end.
    for (const auto& [key, value] : values) written = written && AddIntegerElement(xml, key, value);
    // LeaveElement stands first so that the block is left even when a value could not be written.
    return xml.LeaveElement() && written;
}

// Enters the block of that name; the caller leaves it.
bool EnterBlock(CXmlHandle& xml, LPCWSTR name) {
    return xml.FindElement(name) && xml.EnterElement();
}

INT Number(CXmlHandle& xml, LPCWSTR name) {
    return ParseSettingsNumber(xml.GetElementDataByName(name));
}

double Real(CXmlHandle& xml, LPCWSTR name) {
    return ReadDecimalText(xml.GetElementDataByName(name));
}

// Only a missing Font block is reported as a failure; the elements inside it are not checked for
// presence.
bool ReadFont(CXmlHandle& xml, TitleFont& font) {
    if (!EnterBlock(xml, u"Font")) return false;
    font.Size = Number(xml, u"Size");
    font.Bold = Number(xml, u"Bold");
    font.Italic = Number(xml, u"Italic");
    StoreFixedText(xml.GetElementDataByName(u"FontName"), font.FontName, std::size(font.FontName));
    return xml.LeaveElement();
}

bool ReadFill(CXmlHandle& xml, TitleFill& fill) {
    if (!EnterBlock(xml, u"Face")) return false;
    // The values are assigned by position, so their order must match the members of TitleFill.
    // Since they are all integers, a swap would still compile. The same holds for the shadow and
    // border below.
    fill = {Number(xml, u"Enable"),   Number(xml, u"Color1"), Number(xml, u"Color2"),
            Number(xml, u"GradType"), Number(xml, u"Alpha"),  Number(xml, u"BlurRadius")};
    return xml.LeaveElement();
}

bool ReadShadow(CXmlHandle& xml, TitleShadow& shadow) {
    if (!EnterBlock(xml, u"Shadow")) return false;
    shadow = {Number(xml, u"Enable"),     Number(xml, u"Color"),    Number(xml, u"Alpha"),
              Number(xml, u"BlurRadius"), Number(xml, u"Distance"), Number(xml, u"Direction")};
    return xml.LeaveElement();
}

bool ReadBorder(CXmlHandle& xml, TitleBorder& border) {
    if (!EnterBlock(xml, u"Border")) return false;
    border = {Number(xml, u"Enable"),    Number(xml, u"Size"),     Number(xml, u"Color1"),
              Number(xml, u"Color2"),    Number(xml, u"GradType"), Number(xml, u"Alpha"),
              Number(xml, u"BlurRadius")};
    return xml.LeaveElement();
}

// A motion's path as two flat lists. With n key frames there are n - 1 segments and 3(n - 1) + 1
// points, because neighbouring segments share their meeting point: 3 key frames go with 7 points.
struct MotionContent {
    std::vector<MotionPoint> points;
    std::vector<MotionKeyFrame> keyFrames;
};

void ReadPoints(CXmlHandle& xml, std::vector<MotionPoint>& points) {
    // A missing list is not reported here; it leaves the points empty, and the count test in
    // ReadMotionParam then refuses the motion.
    if (!EnterBlock(xml, u"MotionPositionList")) return;
    for (bool found = xml.FindElement(u"Point"); found; found = xml.FindNextElement(u"Point")) {
        if (!xml.EnterElement()) break;
        points.push_back(
            {static_cast<float>(Real(xml, u"XPos")), static_cast<float>(Real(xml, u"YPos"))});
        xml.LeaveElement();
    }
    xml.LeaveElement();
}

bool ReadKeyFrames(CXmlHandle& xml, std::vector<MotionKeyFrame>& keyFrames) {
    if (!EnterBlock(xml, u"MotionEffectList")) return false;
    for (bool found = xml.FindElement(u"MotionEffect"); found;
         found = xml.FindNextElement(u"MotionEffect")) {
        if (!xml.EnterElement()) break;
        // The order of these values is that of the members of MotionKeyFrame.
        keyFrames.push_back({static_cast<float>(Real(xml, u"KeyFrame")),
                             static_cast<float>(Real(xml, u"ScaleX")),
                             static_cast<float>(Real(xml, u"ScaleY")), Number(xml, u"Rotate"),
                             Number(xml, u"Alpha")});
        xml.LeaveElement();
    }
    return xml.LeaveElement();
}

// Brings the motion to one key frame per MotionEffect: down to its two ends, then a key frame at
// every inner time.
bool MatchKeyFrameCount(IMotionResource& motion, const std::vector<MotionKeyFrame>& keyFrames) {
    INT count = 0;
    if (FAILED(motion.GetKeyFrameCount(&count))) return false;
    if (static_cast<std::size_t>(count) >= keyFrames.size()) return true;
    // Deleting index 1 again and again removes the inner key frames one by one and keeps the two
    // ends. The count is read afresh after each deletion.
    while (count > 2) {
        if (FAILED(motion.DeleteKeyFrame(1)) || FAILED(motion.GetKeyFrameCount(&count)))
            return false;
    }
    // The first and last entries are left out because the motion's own ends serve for them: four
    // entries cause two insertions. Only the times matter here; ReadMotionParam sets the other
    // values through the segments.
    for (std::size_t k = 1; k + 1 < keyFrames.size(); ++k)
        if (FAILED(motion.InsertKeyFrame(keyFrames[k].KeyFrame, kInsertSamples))) return false;
    return true;
}

}  // namespace

bool AddIntegerElement(CXmlHandle& xml, LPCWSTR name, INT value) {
    return xml.Doc().AddElement(name, IntegerText(value).c_str());
}

// The first character and the first line stand for the whole title, so copying or saving a title
// with mixed styles gives it one style throughout.
TitleStyle ReadTitleStyle(ITitle& title) {
    TitleStyle style;
    title.GetCharFont(0, 0, &style.font);
    title.GetCharFill(0, 0, &style.fill);
    title.GetCharShadow(0, 0, &style.shadow);
    title.GetCharBorder(0, 0, &style.border);
    title.GetCharRowSpace(0, 0, &style.rowSpace);
    style.lineSpace = title.GetLineSpace(0);
    style.align = title.GetAlign(0);
    return style;
}

TitleStyle ScaledTitleStyle(TitleStyle style, double scale) {
    const auto times = [scale](INT& value) {
        // lround takes halves away from zero: 5 at 0.5 is 2.5 and becomes 3. Only sizes and
        // distances are scaled; colours, alpha, direction and alignment are not lengths and stay
        // as they are.
        value = static_cast<INT>(std::lround(value * scale));
    };
    times(style.font.Size);
    // A small font at a small scale could round to nothing: size 4 at 0.1 gives 0 and is raised to
    // 1. Blur radii and distances may become 0.
    if (style.font.Size < 1) style.font.Size = 1;
    times(style.fill.BlurRadius);
    times(style.shadow.BlurRadius);
    times(style.shadow.Distance);
    times(style.border.Size);
    times(style.border.BlurRadius);
    times(style.rowSpace);
    times(style.lineSpace);
    return style;
}

bool ApplyTitleStyle(ITitle& title, TitleStyle style) {
    // A font the title refuses is tried once more as Arial with the same size, bold and italic.
    // The style is taken by value, so the caller's font name is unaffected.
    if (!title.SetFont(&style.font)) {
        StoreFixedText(u"Arial", style.font.FontName, std::size(style.font.FontName));
        if (!title.SetFont(&style.font)) return false;
    }
    return title.SetFill(&style.fill) && title.SetShadow(&style.shadow) &&
           title.SetBorder(&style.border) && title.SetRowSpace(style.rowSpace) &&
           title.SetLineSpace(style.lineSpace) && title.SetAlign(style.align);
}

bool WriteTextParam(CXmlHandle& xml, ITitle& title) {
    const TitleStyle style = ReadTitleStyle(title);
    const WCHAR* text = title.GetText();
    if (!xml.Doc().AddElement(u"TextParam", nullptr) || !xml.EnterElement()) return false;
    const TitleFont& font = style.font;
    const TitleFill& fill = style.fill;
    const TitleShadow& shadow = style.shadow;
    const TitleBorder& border = style.border;
    // The name is a fixed-length array; the string copy gives AddElement a terminated text.
    const std::u16string fontName(FixedTextView(font.FontName, std::size(font.FontName)));
    // The chain runs from left to right, so it also fixes the order of the elements, and the first
    // failure stops it. Each nested block must be left before the next is added, or that one would
    // land inside it.
    const bool written =
        xml.Doc().AddElement(u"Title", text ? text : u"") &&
        xml.Doc().AddElement(u"Font", nullptr) && xml.EnterElement() &&
        AddIntegerElement(xml, u"Size", font.Size) && AddIntegerElement(xml, u"Bold", font.Bold) &&
        AddIntegerElement(xml, u"Italic", font.Italic) &&
        xml.Doc().AddElement(u"FontName", fontName.c_str()) && xml.LeaveElement() &&
        AddIntegerBlock(xml, u"Face",
                        {{u"Enable", fill.Enable},
                         {u"Color1", fill.Color1},
                         {u"Color2", fill.Color2},
                         {u"GradType", fill.GradType},
                         {u"Alpha", fill.Alpha},
                         {u"BlurRadius", fill.BlurRadius}}) &&
        AddIntegerBlock(xml, u"Shadow",
                        {{u"Enable", shadow.Enable},
                         {u"Color", shadow.Color},
                         {u"Alpha", shadow.Alpha},
                         {u"BlurRadius", shadow.BlurRadius},
                         {u"Distance", shadow.Distance},
                         {u"Direction", shadow.Direction}}) &&
        AddIntegerBlock(xml, u"Border",
                        {{u"Enable", border.Enable},
                         {u"Size", border.Size},
                         {u"Color1", border.Color1},
                         {u"Color2", border.Color2},
                         {u"GradType", border.GradType},
                         {u"Alpha", border.Alpha},
                         {u"BlurRadius", border.BlurRadius}}) &&
        AddIntegerElement(xml, u"RowSpace", style.rowSpace) &&
        AddIntegerElement(xml, u"LineSpace", style.lineSpace) &&
        AddIntegerElement(xml, u"Align", style.align);
    return xml.LeaveElement() && written;
}

bool ReadTextParam(CXmlHandle& xml, ITitle& title) {
    TitleStyle style;
    // The element must be present, though its text may be empty.
    if (!xml.FindElement(u"Title")) return false;
    const std::u16string text = xml.GetElementDataByName(u"Title");
    if (!ReadFont(xml, style.font) || !ReadFill(xml, style.fill) ||
        !ReadShadow(xml, style.shadow) || !ReadBorder(xml, style.border))
        return false;
    // Presence is tested separately, because the numbers read below do not report a missing
    // element.
    if (!xml.FindElement(u"RowSpace") || !xml.FindElement(u"LineSpace") ||
        !xml.FindElement(u"Align"))
        return false;
    style.rowSpace = Number(xml, u"RowSpace");
    style.lineSpace = Number(xml, u"LineSpace");
    style.align = Number(xml, u"Align");
    // The title is first touched here, after every block has been read.
    return title.SetText(text.c_str()) && ApplyTitleStyle(title, style);
}

bool WriteEffectParam(CXmlHandle& xml, const AnchoredParam& value) {
    const EffectParam& param = value.param;
    // Rounding to whole units limits what survives a save: an EffectIn of 0.333 is written as 33
    // and comes back as 0.33.
    return AddIntegerBlock(xml, u"EffectParam",
                           {{u"ImagePosX", param.ImagePosX},
                            {u"ImagePosY", param.ImagePosY},
                            {u"ImageAngle", param.ImageAngle},
                            {u"Ratio", ScaledInteger(param.Ratio, kRatioUnits)},
                            {u"EffectIn", ScaledInteger(param.EffectIn, kPercentUnits)},
                            {u"EffectOut", ScaledInteger(param.EffectOut, kPercentUnits)},
                            {u"OrigPosX", value.origX},
                            {u"OrigPosY", value.origY}});
}

// The caller must already have entered the EffectParam block and leaves it afterwards, whereas
// WriteEffectParam adds and enters the block itself.
AnchoredParam ReadEffectParam(CXmlHandle& xml) {
    AnchoredParam value;
    value.param.ImagePosX = Number(xml, u"ImagePosX");
    value.param.ImagePosY = Number(xml, u"ImagePosY");
    value.param.ImageAngle = Number(xml, u"ImageAngle");
    // The divisor is a double, so the fraction is kept: 2500 / 10000.0 is 0.25.
    value.param.Ratio = Number(xml, u"Ratio") / kRatioUnits;
    value.param.EffectIn = Number(xml, u"EffectIn") / kPercentUnits;
    value.param.EffectOut = Number(xml, u"EffectOut") / kPercentUnits;
    value.origX = Number(xml, u"OrigPosX");
    value.origY = Number(xml, u"OrigPosY");
    return value;
}

bool WriteMotionParam(CXmlHandle& xml, IMotionResource& motion) {
    BSTR guid = nullptr;
    INT keyFrames = 0;
    if (FAILED(motion.GetGUID(&guid)) || FAILED(motion.GetKeyFrameCount(&keyFrames))) {
        // The GUID may have been handed over before the key frame count failed, so it is freed
        // here too; SysFreeString accepts null.
        SysFreeString(guid);
        return false;
    }
    MotionContent content;
    MotionSegment segment{};
    for (INT s = 0; s + 1 < keyFrames; ++s) {
        if (FAILED(motion.GetSegment(s, &segment))) break;
        // Only the first three points are taken, since the fourth is also the first of the next
        // segment and would be listed twice.
        content.points.insert(content.points.end(), segment.P, segment.P + 3);
        content.keyFrames.push_back(segment.A);
    }
    // After the loop `segment` is the last one read. Its end point and end key frame close the
    // lists: two segments give 3 + 3 + 1 points and 2 + 1 key frames.
    content.points.push_back(segment.P[3]);
    content.keyFrames.push_back(segment.B);
    bool written = xml.Doc().AddElement(u"MotionParam", nullptr) && xml.EnterElement() &&
                   xml.Doc().AddElement(u"MotionGUID", guid ? guid : u"");
    // Freed outside the chain, so that it happens whether or not the writing succeeded.
    SysFreeString(guid);
    written = written && xml.Doc().AddElement(u"MotionPositionList", nullptr) && xml.EnterElement();
    for (const MotionPoint& point : content.points)
        written = written && xml.Doc().AddElement(u"Point", nullptr) && xml.EnterElement() &&
                  AddReal(xml, u"XPos", point.x) && AddReal(xml, u"YPos", point.y) &&
                  xml.LeaveElement();
    written = written && xml.LeaveElement() && xml.Doc().AddElement(u"MotionEffectList", nullptr) &&
              xml.EnterElement();
    for (const MotionKeyFrame& key : content.keyFrames)
        written = written && xml.Doc().AddElement(u"MotionEffect", nullptr) && xml.EnterElement() &&
                  AddReal(xml, u"KeyFrame", key.KeyFrame) && AddReal(xml, u"ScaleX", key.scaleX) &&
                  AddReal(xml, u"ScaleY", key.scaleY) &&
                  AddIntegerElement(xml, u"Rotate", key.rotate) &&
                  AddIntegerElement(xml, u"Alpha", key.alpha) && xml.LeaveElement();
    // The first call leaves MotionEffectList, the second MotionParam.
    return written && xml.LeaveElement() && xml.LeaveElement();
}

bool ReadMotionParam(CXmlHandle& xml, IMotionResource& motion) {
    MotionContent content;
    ReadPoints(xml, content.points);
    // A segment needs a key frame at both ends, so fewer than two cannot describe a path. The test
    // also keeps the unsigned subtraction below from wrapping.
    if (!ReadKeyFrames(xml, content.keyFrames) || content.keyFrames.size() < 2) return false;
    const std::size_t segments = content.keyFrames.size() - 1;
    // Three segments need 10 points; surplus points are ignored.
    if (content.points.size() < segments * 3 + 1) return false;
    // The key frames must exist before the loop below can set the segments between them.
    if (!MatchKeyFrameCount(motion, content.keyFrames)) return false;
    for (std::size_t s = 0; s < segments; ++s) {
        MotionSegment segment{content.keyFrames[s], content.keyFrames[s + 1], {}};
        // Segment 0 takes points 0 to 3 and segment 1 points 3 to 6, so both get the same meeting
        // point.
        for (int k = 0; k < 4; ++k) segment.P[k] = content.points[s * 3 + k];
        // Earlier segments stay changed when a later one is refused; LoadMotion then discards the
        // motion.
        if (FAILED(motion.SetSegment(static_cast<INT>(s), &segment))) return false;
    }
    return true;
}
