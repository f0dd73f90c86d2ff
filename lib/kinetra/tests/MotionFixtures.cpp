/*
 * Turns a MotionRecipe into XML and feeds it to the library in two ways: NewMotion loads a bare
 * Motion element from memory, while WriteMotion saves that element, wrapped by MotionFileText,
 * under a scratch root. Both go through MotionElement, so a change there reaches both. WriteIndex
 * only lists file names and creates no motion files, so a test pairs it with WriteMotion. The
 * pixel helpers share one layout: four bytes a pixel, bottom row first.
 */
#include "MotionFixtures.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "win/codepage.h"

namespace motiontest {

namespace {

std::string Fixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    // The test process may run under a locale with a decimal comma; the files never do.
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

// The names are matched to the doubles by position, starting at LeftBottomX, so kNames must keep
// the member order of ThreeDimenCorners.
std::string CornerAttributes(const ThreeDimenCorners& corners) {
    static const char* kNames[8] = {"LeftBottomX", "LeftBottomY", "RightBottomX", "RightBottomY",
                                    "RightTopX",   "RightTopY",   "LeftTopX",     "LeftTopY"};
    const double* values = &corners.LeftBottomX;
    std::string text;
    for (int k = 0; k < 8; ++k)
        text += std::string(" ") + kNames[k] + "=\"" + Fixed(values[k]) + "\"";
    return text;
}

// firstChild is ready-made XML placed ahead of the alias. The alias and GUID are inserted without
// escaping, so they must not contain markup characters.
std::string MotionElement(const MotionRecipe& recipe, const std::string& firstChild) {
    std::string text = "<Motion>" + firstChild + "<MotionAlians>" + recipe.alias +
                       "</MotionAlians><MotionGUID>" + recipe.guid +
                       "</MotionGUID><MotionResType>" + std::to_string(recipe.resType) +
                       "</MotionResType><MotionPositionList>";
    for (const MotionPoint& p : recipe.points)
        text += "<Point XPos=\"" + Fixed(p.x) + "\" YPos=\"" + Fixed(p.y) + "\"/>";
    text += "</MotionPositionList><MotionEffectList>";
    for (const MotionKeyFrame& k : recipe.keyFrames) {
        text += "<MotionEffec KeyFrame=\"" + Fixed(k.KeyFrame) + "\" scaleX=\"" + Fixed(k.scaleX) +
                "\" scaleY=\"" + Fixed(k.scaleY) + "\" rotate=\"" + std::to_string(k.rotate) +
                "\" alpha=\"" + std::to_string(k.alpha) + "\"/>";
    }
    text += "</MotionEffectList>";
    // A recipe without items gets no ThreeDimenList element at all, rather than an empty one.
    if (!recipe.items.empty()) {
        text += "<ThreeDimenList>";
        for (const ThreeDimenItem& item : recipe.items) {
            // Ratios are written as whole ten-thousandths, with the fraction cut off: 0.25 becomes
            // 2500.
            text += "<ThreeDimenItem><StartRatio>" +
                    std::to_string(static_cast<int>(item.StartRatio * 10000)) +
                    "</StartRatio><EndRatio>" +
                    std::to_string(static_cast<int>(item.EndRatio * 10000)) + "</EndRatio>";
            text += "<StartPos" + CornerAttributes(item.StartPos) + "/><EndPos" +
                    CornerAttributes(item.EndPos) + "/></ThreeDimenItem>";
        }
        text += "</ThreeDimenList>";
    }
    return text + "</Motion>";
}

}  // namespace

MotionKeyFrame KeyFrame(float time, float scale, int rotate, int alpha) {
    return {time, scale, scale, rotate, alpha};
}

std::vector<MotionPoint> StraightPath(MotionPoint from, MotionPoint to) {
    std::vector<MotionPoint> points;
    // Steps by thirds so that both ends are included: x from 0 to 0.6 gives about 0, 0.2, 0.4 and
    // 0.6.
    for (int k = 0; k < 4; ++k)
        points.push_back(
            {from.x + (to.x - from.x) * k / 3.0f, from.y + (to.y - from.y) * k / 3.0f});
    return points;
}

MotionRecipe TwoKeyFrames(MotionPoint from, MotionPoint to, MotionKeyFrame first,
                          MotionKeyFrame last) {
    MotionRecipe recipe;
    recipe.points = StraightPath(from, to);
    // The times passed in are overwritten, so callers choose only scale, rotation and alpha.
    first.KeyFrame = 0.0f;
    last.KeyFrame = 1.0f;
    recipe.keyFrames = {first, last};
    return recipe;
}

std::string MotionFileText(const MotionRecipe& recipe) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MoxMotion>" + MotionElement(recipe, "") +
           "</MoxMotion>\r\n";
}

ComPtr<CMotionResourceObj> NewMotion(const MotionRecipe& recipe) {
    ComPtr<CMotionResourceObj> motion(new CMotionResourceObj);
    const std::u16string text =
        Wide(MotionElement(recipe, "<MotionThumbFullPath>none.jpg</MotionThumbFullPath>"));
    // Throwing here stops the test at the fixture instead of letting it go on with a motion that
    // did not load.
    if (FAILED(motion->Load(const_cast<char16_t*>(text.c_str()), 0)))
        throw std::runtime_error("the fixture motion does not load");
    return motion;
}

// m_root is built from m_scratch, so m_scratch must stay declared before it in the class.
MotionRoot::MotionRoot() : m_root(m_scratch.Path() / "Resource" / "Motion") {
    std::filesystem::create_directories(m_root / "Template");
    std::filesystem::create_directories(m_root / "Custom");
}

std::u16string MotionRoot::RootText() const {
    return Wide(m_root.string());
}

std::filesystem::path MotionRoot::TemplateFile(const std::string& guid) const {
    return m_root / "Template" / (guid + ".xml");
}

std::filesystem::path MotionRoot::CustomFile(const std::string& guid) const {
    return m_root / "Custom" / (guid + ".xml");
}

// Type 1 goes to Custom and every other value to Template, so one GUID can have a file in both
// folders.
void MotionRoot::WriteMotion(const MotionRecipe& recipe) const {
    testsupport::WriteFileBytes(
        recipe.resType == 1 ? CustomFile(recipe.guid) : TemplateFile(recipe.guid),
        MotionFileText(recipe));
}

// A listing that is empty but not null still writes its pair of tags. The second string of a pair
// is a file name with its extension, although the element is called MotionGUID.
void MotionRoot::WriteIndex(const Listing* shipped, const Listing* user) const {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MotionMgr>\r\n";
    auto list = [&](const char* name, const Listing* entries) {
        if (!entries) return;
        text += std::string("<") + name + ">\r\n";
        for (const auto& [alias, file] : *entries)
            text += "<Element><MotionAlians>" + alias + "</MotionAlians><MotionGUID>" + file +
                    "</MotionGUID></Element>\r\n";
        text += std::string("</") + name + ">\r\n";
    };
    list("Template", shipped);
    list("Custom", user);
    testsupport::WriteFileBytes(IndexFile(), text + "</MotionMgr>\r\n");
}

// The text is written as given, so a test can supply settings with a different root element.
void MotionRoot::WriteSettings(const std::string& text) const {
    testsupport::WriteFileBytes(m_root.parent_path() / "MoxResourceLib.xml", text);
}

TraceCapture::TraceCapture() {
    // The final 1 lets a later capture replace the path set by an earlier one in this process.
    setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1);
}

std::string TraceCapture::Text() const {
    return testsupport::ReadFileBytes(m_scratch / "trace.txt");
}

// Reads the file afresh on each call and counts matches that do not overlap: "aa" occurs twice in
// "aaaa". The message must not be empty, because the search advances by its length.
int TraceCapture::Count(const std::string& message) const {
    const std::string text = Text();
    int count = 0;
    for (std::size_t at = text.find(message); at != std::string::npos;
         at = text.find(message, at + message.size()))
        ++count;
    return count;
}

OwnedPicture SolidImage(INT width, INT height, DWORD argb) {
    OwnedPicture image = NewPicture(width, height);
    if (!image) throw std::runtime_error("no picture");
    PixFill(image.get(), argb);
    return image;
}

DWORD PixelAt(PixImage* image, INT x, INT y) {
    DWORD pixel;
    // Rows are stored bottom up: in a picture 3 high, y 0 reads stored row 2 and y 2 reads row 0.
    // Nothing checks x and y, so they must lie inside the picture.
    std::memcpy(&pixel,
                PixBits(image) + std::size_t(PixStride(image)) * (PixHeight(image) - 1 - y) + 4 * x,
                4);
    return pixel;
}

// Uses the same address calculation as PixelAt; the two must change together.
void SetPixel(PixImage* image, INT x, INT y, DWORD argb) {
    std::memcpy(PixBits(image) + std::size_t(PixStride(image)) * (PixHeight(image) - 1 - y) + 4 * x,
                &argb, 4);
}

bool SamePixels(PixImage* a, PixImage* b) {
    // The byte count comes from a alone, so the dimensions are compared first and differing
    // pictures never reach memcmp.
    return PixWidth(a) == PixWidth(b) && PixHeight(a) == PixHeight(b) &&
           std::memcmp(PixBits(a), PixBits(b), std::size_t(PixByteSize(a))) == 0;
}

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

std::string Narrow(const std::u16string& text) {
    return win::Utf16ToUtf8(text);
}

std::string Narrow(const Bstr& text) {
    return win::Utf16ToUtf8(text.View());
}

}  // namespace motiontest
