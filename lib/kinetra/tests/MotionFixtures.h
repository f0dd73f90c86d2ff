// What the motion library's tests share: motions built from a few numbers (through the text form
// the library reads), motion files and index files written into a scratch motion root, pictures
// made in code, and the trace lines of the test's process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "MotionResourceObj.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "pixara/Pixara.h"
#include "testsupport/ScratchFolder.h"

namespace motiontest {

inline constexpr const char* kGuidA = "{11111111-2222-3333-4444-555555555555}";
inline constexpr const char* kGuidB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
inline constexpr const char* kGuidC = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

// A motion as its files describe it.
struct MotionRecipe {
    std::string alias = "Fixture";
    std::string guid = kGuidA;
    int resType = 0;
    std::vector<MotionPoint> points;
    std::vector<MotionKeyFrame> keyFrames;
    std::vector<ThreeDimenItem> items;
};

MotionKeyFrame KeyFrame(float time, float scale = 1.0f, int rotate = 0, int alpha = 100);
// Four control points that run straight from `from` to `to` at an even speed.
std::vector<MotionPoint> StraightPath(MotionPoint from, MotionPoint to);
// A motion of two key frames (times 0 and 1) along a straight path.
MotionRecipe TwoKeyFrames(MotionPoint from, MotionPoint to, MotionKeyFrame first,
                          MotionKeyFrame last);

// The file form ("MoxMotion" / "Motion") of a recipe, in UTF-8, numbers as "%f".
std::string MotionFileText(const MotionRecipe& recipe);
// A motion object holding the recipe (loaded from its text form); one reference.
ComPtr<CMotionResourceObj> NewMotion(const MotionRecipe& recipe);

// A scratch motion root: <scratch>/Resource/Motion with Template/ and Custom/, the settings file
// in <scratch>/Resource.
class MotionRoot {
public:
    MotionRoot();
    const std::filesystem::path& Root() const { return m_root; }
    std::u16string RootText() const;
    std::filesystem::path TemplateFile(const std::string& guid) const;
    std::filesystem::path CustomFile(const std::string& guid) const;
    std::filesystem::path IndexFile() const { return m_root / "MotionMgr.xml"; }
    std::filesystem::path Scratch() const { return m_scratch.Path(); }

    // Writes a motion file into the list's folder (by its type) under its GUID.
    void WriteMotion(const MotionRecipe& recipe) const;
    // Writes the index from (alias, file name) pairs of the two lists; a list given as null is
    // left out.
    using Listing = std::vector<std::pair<std::string, std::string>>;
    void WriteIndex(const Listing* shipped, const Listing* user) const;
    void WriteSettings(const std::string& text) const;

private:
    testsupport::ScratchFolder m_scratch;
    std::filesystem::path m_root;
};

// Routes this process's trace lines into a scratch file.
class TraceCapture {
public:
    TraceCapture();
    std::string Text() const;
    int Count(const std::string& message) const;

private:
    testsupport::ScratchFolder m_scratch;
};

// Pictures.
OwnedPicture SolidImage(INT width, INT height, DWORD argb);
// The pixel at column x and row y counted from the top, as 0xAARRGGBB.
DWORD PixelAt(PixImage* image, INT x, INT y);
void SetPixel(PixImage* image, INT x, INT y, DWORD argb);
bool SamePixels(PixImage* a, PixImage* b);

std::u16string Wide(const std::string& text);
std::string Narrow(const std::u16string& text);
std::string Narrow(const Bstr& text);

}  // namespace motiontest
