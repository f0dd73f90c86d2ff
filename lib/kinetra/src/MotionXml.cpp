/*
 * Turns a MotionContent into XML elements and back, moving one CXmlHandle cursor through the tree.
 * Reading takes alias, GUID, type, points, key frames and 3-D items in that order, filling the
 * content as it goes; writing keeps the same order and stops at the first failure. A helper that
 * has entered an element leaves it again, even after a failure, because the next step searches by
 * name at the level where it was called. Writer and reader must agree on element and attribute
 * names.
 */
#include "MotionXml.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "MotionIndex.h"
#include "base/resource/ResourceLibSettings.h"
#include "win/wideformat.h"

namespace {

// Scale of the stored time ratios: 0.5 is written as 5000 and read back as 5000 / 10000.0 = 0.5.
// Being a double, it keeps the division in ReadRatio from dropping the fraction.
constexpr double kRatioUnits = 10000.0;

// Paired by position with the eight doubles of ThreeDimenCorners that start at LeftBottomX, in the
// writer and the reader alike. Reordering only the names or only the members would put values
// under the wrong corner.
constexpr const char16_t* kCornerNames[8] = {u"LeftBottomX",  u"LeftBottomY", u"RightBottomX",
                                             u"RightBottomY", u"RightTopX",   u"RightTopY",
                                             u"LeftTopX",     u"LeftTopY"};

using Attribute = std::pair<LPCWSTR, std::u16string>;

bool IsSpace(char16_t unit) {
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

std::u16string_view SkipSpace(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    return text;
}

// True when the text starts with a decimal integer (after white space and a sign).
bool HoldsInteger(std::u16string_view text) {
    text = SkipSpace(text);
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) text.remove_prefix(1);
    // Looks at the first digit only: " -12x" passes, while an empty text, "abc" or "+-5" fails, as
    // just one sign is skipped.
    return !text.empty() && text.front() >= u'0' && text.front() <= u'9';
}

std::u16string IntegerText(INT value) {
    char16_t text[16];
    // The longest INT, -2147483648, takes 11 units plus the terminator, so 16 are enough.
    FormatWideString(text, sizeof text / sizeof text[0], u"%d", value);
    return text;
}

// Opens a list element (found or added) and enters it.
bool EnterList(CXmlHandle& xml, LPCWSTR name) {
    return xml.SetElementDataByName(name, u"") && xml.EnterElement();
}

// Appends an empty element with the given attributes after the current one.
bool AddWithAttributes(CXmlHandle& xml, LPCWSTR name, std::initializer_list<Attribute> values) {
    if (!xml.Doc().AddElement(name, nullptr)) return false;
    for (const Attribute& value : values)
        if (!xml.SetAttribute(value.first, value.second.c_str())) return false;
    return true;
}

bool AddCorners(CXmlHandle& xml, LPCWSTR name, const ThreeDimenCorners& corners) {
    if (!xml.Doc().AddElement(name, nullptr)) return false;
    const double* values = &corners.LeftBottomX;
    for (int k = 0; k < 8; ++k)
        if (!xml.SetAttribute(kCornerNames[k], FixedText(values[k]).c_str())) return false;
    return true;
}

bool WritePoints(CXmlHandle& xml, const std::vector<MotionPoint>& points) {
    if (!EnterList(xml, u"MotionPositionList")) return false;
    bool written = !points.empty();
    for (const MotionPoint& point : points) {
        written = AddWithAttributes(xml, u"Point",
                                    {{u"XPos", FixedText(point.x)}, {u"YPos", FixedText(point.y)}});
        if (!written) break;
    }
    // LeaveElement comes first in the condition so that it runs even after a failed point;
    // swapped, the short circuit would leave the cursor inside the list.
    return xml.LeaveElement() && written;
}

// One key frame's element. "MotionEffec" is the spelling of every shipped and saved motion file:
// kept on purpose.
constexpr const char16_t* kKeyFrameElement = u"MotionEffec";

bool WriteKeyFrames(CXmlHandle& xml, const std::vector<MotionKeyFrame>& keyFrames) {
    if (!EnterList(xml, u"MotionEffectList")) return false;
    // Unlike with the points, having no key frames is valid: the empty list element is written and
    // the call succeeds.
    bool written = true;
    for (const MotionKeyFrame& keyFrame : keyFrames) {
        written = AddWithAttributes(xml, kKeyFrameElement,
                                    {{u"KeyFrame", FixedText(keyFrame.KeyFrame)},
                                     {u"scaleX", FixedText(keyFrame.scaleX)},
                                     {u"scaleY", FixedText(keyFrame.scaleY)},
                                     {u"rotate", IntegerText(keyFrame.rotate)},
                                     {u"alpha", IntegerText(keyFrame.alpha)}});
        if (!written) break;
    }
    return xml.LeaveElement() && written;
}

bool WriteItem(CXmlHandle& xml, const ThreeDimenItem& item) {
    if (!xml.Doc().AddElement(u"ThreeDimenItem", nullptr) || !xml.EnterElement()) return false;
    const bool written =
        xml.Doc().AddElement(u"StartRatio",
                             IntegerText(TruncateToInt(item.StartRatio * kRatioUnits)).c_str()) &&
        xml.Doc().AddElement(u"EndRatio",
                             IntegerText(TruncateToInt(item.EndRatio * kRatioUnits)).c_str()) &&
        AddCorners(xml, u"StartPos", item.StartPos) && AddCorners(xml, u"EndPos", item.EndPos);
    return xml.LeaveElement() && written;
}

bool WriteItems(CXmlHandle& xml, const std::vector<ThreeDimenItem>& items) {
    if (!EnterList(xml, u"ThreeDimenList")) return false;
    bool written = true;
    for (const ThreeDimenItem& item : items) {
        written = WriteItem(xml, item);
        if (!written) break;
    }
    return xml.LeaveElement() && written;
}

bool ReadPoints(CXmlHandle& xml, std::vector<MotionPoint>& points) {
    if (!xml.FindElement(u"MotionPositionList") || !xml.EnterElement()) return false;
    while (xml.FindNextElement(u"Point")) {
        points.push_back({static_cast<float>(ReadDecimalText(xml.GetAttribute(u"XPos"))),
                          static_cast<float>(ReadDecimalText(xml.GetAttribute(u"YPos")))});
    }
    xml.LeaveElement();
    return !points.empty();
}

void ReadKeyFrames(CXmlHandle& xml, std::vector<MotionKeyFrame>& keyFrames) {
    xml.EnterElement();
    while (xml.FindNextElement(kKeyFrameElement)) {
        MotionKeyFrame keyFrame;
        keyFrame.KeyFrame = static_cast<float>(ReadDecimalText(xml.GetAttribute(u"KeyFrame")));
        keyFrame.scaleX = static_cast<float>(ReadDecimalText(xml.GetAttribute(u"scaleX")));
        keyFrame.scaleY = static_cast<float>(ReadDecimalText(xml.GetAttribute(u"scaleY")));
        keyFrame.rotate = ParseSettingsNumber(xml.GetAttribute(u"rotate"));
        keyFrame.alpha = ParseSettingsNumber(xml.GetAttribute(u"alpha"));
        keyFrames.push_back(keyFrame);
    }
    xml.LeaveElement();
}

// A time ratio in ten-thousandths. A text without a number keeps the last ratio read before it.
double ReadRatio(const std::u16string& text, INT& lastUnits) {
    // Example: after an item with StartRatio 0 and EndRatio 5000, an item with an empty StartRatio
    // starts at 5000 / 10000 = 0.5, where the one before it ended.
    if (HoldsInteger(text)) lastUnits = ParseSettingsNumber(text);
    return lastUnits / kRatioUnits;
}

bool ReadCorners(CXmlHandle& xml, LPCWSTR name, ThreeDimenCorners& corners) {
    if (!xml.FindElement(name)) return false;
    double* values = &corners.LeftBottomX;
    for (int k = 0; k < 8; ++k) values[k] = ReadDecimalText(xml.GetAttribute(kCornerNames[k]));
    return true;
}

bool ReadItems(CXmlHandle& xml, std::vector<ThreeDimenItem>& items) {
    xml.EnterElement();
    // Shared by the start and end ratios of successive items, so it must live outside the loop; a
    // first item without a StartRatio gets 0.
    INT lastUnits = 0;
    bool read = true;
    while (read && xml.FindNextElement(u"ThreeDimenItem")) {
        xml.EnterElement();
        ThreeDimenItem item{};
        item.StartRatio = ReadRatio(xml.GetElementDataByName(u"StartRatio"), lastUnits);
        item.EndRatio = ReadRatio(xml.GetElementDataByName(u"EndRatio"), lastUnits);
        read = ReadCorners(xml, u"StartPos", item.StartPos) &&
               ReadCorners(xml, u"EndPos", item.EndPos);
        // An item lacking StartPos or EndPos is dropped and ends the loop, with the items before
        // it kept. LeaveElement still runs for it, so that the list itself can be left in turn.
        if (read) items.push_back(item);
        xml.LeaveElement();
    }
    xml.LeaveElement();
    return read;
}

}  // namespace

// The lists are appended to, not cleared, so the content has to arrive with empty ones; leftover
// points would also make an empty point list pass.
bool ReadMotionContent(CXmlHandle& xml, MotionContent& content) {
    content.alias = xml.GetElementDataByName(kAliasElement);
    if (content.alias.empty()) return false;
    content.guid = xml.GetElementDataByName(u"MotionGUID");
    if (content.guid.empty()) return false;
    content.resType = ParseSettingsNumber(xml.GetElementDataByName(u"MotionResType"));
    if (!ReadPoints(xml, content.data.points)) return false;
    // Without a key-frame list the read ends here, so ThreeDimenList is looked for only when a
    // MotionEffectList, even an empty one, is present.
    if (!xml.FindElement(u"MotionEffectList")) return true;
    ReadKeyFrames(xml, content.data.keyFrames);
    if (!xml.FindElement(u"ThreeDimenList")) return true;
    return ReadItems(xml, content.data.items);
}

bool WriteMotionContent(CXmlHandle& xml, std::u16string_view alias, std::u16string_view guid,
                        INT resType, const MotionData& data) {
    // A view need not end in a terminator, which the c_str() of these copies provides.
    const std::u16string aliasText(alias), guidText(guid);
    if (!xml.SetElementDataByName(kAliasElement, aliasText.c_str()) ||
        !xml.SetElementDataByName(u"MotionGUID", guidText.c_str()) ||
        !xml.SetElementIntByName(u"MotionResType", resType))
        return false;
    if (!WritePoints(xml, data.points) || !WriteKeyFrames(xml, data.keyFrames)) return false;
    // Without items no ThreeDimenList element is added; the reader takes its absence as success.
    return data.items.empty() || WriteItems(xml, data.items);
}
