// Fixtures of the sub-picture library's tests: a scratch resource folder laid out as the
// program's (Resource/MoxResourceLib.xml with the media-file and sub-picture settings,
// Resource/Motion copied from the program folder, Resource/SubPicture), the motion and media-file
// managers started on it, small pictures drawn in code, and pixel access.
#pragma once

#include <filesystem>
#include <string>

#include "base/com/ComPtr.h"
#include "overlet/OverletInterfaces.h"
#include "testsupport/ScratchFolder.h"

namespace overlettest {

namespace fs = std::filesystem;

// The shipped motions the tests use.
inline constexpr char16_t kStillMotion[] = u"{74278951-9755-4b83-BA52-6513900D98BF}";
inline constexpr char16_t kSlowZoomIn[] = u"{CEE69BBB-01BB-406A-940B-122BCD800F3F}";

// A picture of width x height filled with 0xAARRGGBB.
OwnedPicture SolidPicture(int width, int height, DWORD argb);
// The pixel at column x and row `row` (rows counted from the first in memory) as 0xAARRGGBB.
DWORD PixelAt(PixImage* picture, int x, int row);
void SetPixel(PixImage* picture, int x, int row, DWORD argb);
// Writes a solid picture file (".png", ".jpg" or ".bmp").
void WritePicture(const fs::path& path, int width, int height, DWORD argb);
void WritePicture(const fs::path& path, PixImage* picture);

class SubPicFolder {
public:
    // `subPicSettings`: the children of the sub-picture manager's ResourceMgr element.
    explicit SubPicFolder(const std::string& subPicSettings =
                              "<ThumbWidth>80</ThumbWidth><ThumbHeight>60</ThumbHeight>"
                              "<BackGroundWidth>64</BackGroundWidth>"
                              "<BackGroundHeight>48</BackGroundHeight>");

    fs::path Scratch() const { return m_scratch.Path(); }
    fs::path Resource() const { return m_scratch.Path() / "Resource"; }
    fs::path SubPicture() const { return Resource() / "SubPicture"; }
    std::u16string WideSubPicture() const { return testsupport::WidePath(SubPicture()); }
    // A media-file resource of a file (E_FAIL-free: the test fails when it cannot be made).
    ComPtr<IMoxResource> MediaFile(const fs::path& path) const;
    // A still picture file in the scratch folder and its media-file resource.
    ComPtr<IMoxResource> StillPicture(const std::string& name, int width, int height,
                                      DWORD argb) const;
    std::string TraceText() const;

private:
    testsupport::ScratchFolder m_scratch;
};

// LibraryFixtures.cpp, for the suites that link the library itself: the process-wide
// sub-picture manager of its export, initialised on the folder's SubPicture root.
ComPtr<ISubPicResourceMgr> StartSubPicManager(const SubPicFolder& folder);
// A new sub-picture of a white still picture of width x height, made by the manager.
ComPtr<ISubPicResource> WhiteSubPicture(const SubPicFolder& folder, ISubPicResourceMgr& manager,
                                        int width, int height);

}  // namespace overlettest
