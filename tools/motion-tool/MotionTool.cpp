// motion-tool: looks at motions the way the program sees them, through libKinetra's one export
// and its interfaces.
//
//   motion-tool list <root>
//       the motions of a motion root (its MotionMgr.xml): position, shipped or user, GUID,
//       alias, key frames, 3-D items and thumbnail file
//   motion-tool render <root> <GUID> <picture> <frames> <out-%03d.png>
//       draws every frame of a clip of <frames> frames of the picture moved by the motion, on
//       black at the picture's size, into numbered PNG files, stored uncompressed: frame dumps
//       are many and short-lived, and compressing them would take far longer than drawing them
//   motion-tool roundtrip <file>
//       reads a motion file (named after its GUID, as the program's motion files are) and prints
//       it as the library writes it; exit status 0 when that text reads back to the same motion
//
// A root is a folder such as build/Quellary/Resource/Motion; the thumbnail size comes from the
// MoxResourceLib.xml beside it.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "kinetra/Kinetra.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace {

namespace fs = std::filesystem;

// Motion files are a few kilobytes; anything past this is not one.
constexpr std::size_t kMaxMotionFileBytes = 16 * 1024 * 1024;

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

std::string Narrow(const Bstr& text) {
    return win::Utf16ToUtf8(text.View());
}

// The process-wide motion manager, initialised with `root`; empty when the library gives none.
ComPtr<IMoxResourceMgr> OpenManager(const std::string& root) {
    ComPtr<IMoxResourceMgr> manager;
    if (FAILED(CreateMotionResMgrInstance(manager.PutVoid()))) return nullptr;
    manager->Initialize(Wide(root).c_str());
    return manager;
}

// Motion `index` of the manager (read again from its file), or none.
ComPtr<IMotionResource> MotionAt(const ComPtr<IMoxResourceMgr>& manager, INT index) {
    ComPtr<IMoxResource> resource;
    ComPtr<IMotionResource> motion;
    if (SUCCEEDED(manager->GetResource(index, resource.Put())))
        resource.As(IID_IMotionResource, motion);
    return motion;
}

std::string GuidOf(const ComPtr<IMotionResource>& motion) {
    Bstr guid;
    motion->GetGUID(guid.Put());
    return Narrow(guid);
}

// One line of the listing, and what the heading needs to know of the motion.
struct ListedMotion {
    std::string line;
    bool shipped = false;
    INT thumbWidth = 0;  // 0 when the motion has no thumbnail
    INT thumbHeight = 0;
};

ListedMotion Describe(INT index, const ComPtr<IMotionResource>& motion) {
    ListedMotion listed;
    INT type = 0;
    motion->GetMotionResType(&type);
    listed.shipped = type == 0;
    Bstr alias;
    motion->GetName(alias.Put());
    INT keyFrames = 0;
    motion->GetKeyFrameCount(&keyFrames);
    INT items = 0;
    ComPtr<IThrDimenSetting> corners;
    if (SUCCEEDED(motion.As(IID_IThrDimenSetting, corners))) corners->GetItemCount(&items);
    std::string thumbnailPath = "(none)";
    ComPtr<IThumbnail> thumbnail;
    Bstr path;
    if (SUCCEEDED(motion->GetThumbnail(thumbnail.Put())) &&
        SUCCEEDED(thumbnail->GetSize(&listed.thumbWidth, &listed.thumbHeight)) &&
        SUCCEEDED(thumbnail->GetPath(path.Put()))) {
        thumbnailPath = Narrow(path);
        if (!fs::exists(thumbnailPath)) thumbnailPath += " (missing)";
    }
    char line[1024];
    std::snprintf(line, sizeof line,
                  "%3d  %-7s %s  %-20s key frames %d, 3-D items %d, thumbnail %s\n", index,
                  listed.shipped ? "shipped" : "user", GuidOf(motion).c_str(),
                  Narrow(alias).c_str(), keyFrames, items, thumbnailPath.c_str());
    listed.line = line;
    return listed;
}

int List(const std::string& root) {
    const ComPtr<IMoxResourceMgr> manager = OpenManager(root);
    if (!manager) return 1;
    INT count = 0;
    manager->GetCount(&count);
    std::vector<std::string> lines;
    int shipped = 0;
    INT thumbWidth = 0, thumbHeight = 0;
    for (INT i = 0; i < count; ++i) {
        const ComPtr<IMotionResource> motion = MotionAt(manager, i);
        if (!motion) {
            char line[64];
            std::snprintf(line, sizeof line, "%3d  (its file cannot be read)\n", i);
            lines.push_back(line);
            continue;
        }
        const ListedMotion listed = Describe(i, motion);
        lines.push_back(listed.line);
        shipped += listed.shipped ? 1 : 0;
        if (thumbWidth == 0) {
            thumbWidth = listed.thumbWidth;
            thumbHeight = listed.thumbHeight;
        }
    }
    std::printf("%d motions (%d shipped)", count, shipped);
    if (thumbWidth > 0) std::printf(", thumbnails %d x %d", thumbWidth, thumbHeight);
    std::printf("\n");
    for (const std::string& line : lines) std::fputs(line.c_str(), stdout);
    return 0;
}

// The manager's motion whose GUID text is `guid`, or none.
ComPtr<IMotionResource> FindMotion(const ComPtr<IMoxResourceMgr>& manager,
                                   const std::string& guid) {
    INT count = 0;
    manager->GetCount(&count);
    for (INT i = 0; i < count; ++i) {
        ComPtr<IMotionResource> motion = MotionAt(manager, i);
        if (motion && GuidOf(motion) == guid) return motion;
    }
    return nullptr;
}

int Render(const std::string& root, const std::string& guid, const std::string& picturePath,
           const std::string& frameText, const std::string& pattern) {
    const int frames = std::atoi(frameText.c_str());
    std::string probe;
    if (frames < 5 || !toolsupport::FrameFileName(pattern, 0, probe)) {
        std::fprintf(stderr, "motion-tool: give at least 5 frames and a name with one %%d\n");
        return 2;
    }
    OwnedPicture picture(PixCreate());
    if (!picture || !PixLoad(picture.get(), Wide(picturePath).c_str())) {
        std::fprintf(stderr, "motion-tool: cannot read %s\n", picturePath.c_str());
        return 1;
    }
    const ComPtr<IMoxResourceMgr> manager = OpenManager(root);
    const ComPtr<IMotionResource> motion = manager ? FindMotion(manager, guid) : nullptr;
    if (!motion) {
        std::fprintf(stderr, "motion-tool: no motion %s in %s\n", guid.c_str(), root.c_str());
        return 1;
    }
    OwnedPicture frame = NewPicture(PixWidth(picture.get()), PixHeight(picture.get()));
    if (!frame) return 1;
    for (int i = 0; i < frames; ++i) {
        std::string name;
        toolsupport::FrameFileName(pattern, i, name);
        PixFill(frame.get(), 0xFF000000);
        if (FAILED(motion->DoMotion(frame.get(), picture.get(), i, frames)) ||
            !PixSavePng(frame.get(), Wide(name).c_str(), kPixPngFastest)) {
            std::fprintf(stderr, "motion-tool: frame %d failed\n", i);
            return 1;
        }
    }
    std::printf("%d frames written\n", frames);
    return 0;
}

// A motion root `root` whose index lists one shipped motion: a copy of `file` under its own name.
// False when the file cannot be read or the root written.
bool MakeRootListing(const fs::path& root, const fs::path& file) {
    std::string bytes;
    std::error_code error;
    if (win::ReadFileContents(file.string(), kMaxMotionFileBytes, bytes) != 0 ||
        !fs::create_directories(root / "Template", error) ||
        win::ReplaceFileContents((root / "Template" / file.filename()).string(), bytes) != 0)
        return false;
    const std::string index =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MotionMgr><Template><Element><MotionGUID>" +
        file.filename().string() + "</MotionGUID></Element></Template><Custom/></MotionMgr>\r\n";
    return win::ReplaceFileContents((root / "MotionMgr.xml").string(), index) == 0;
}

// The motion's file form as the library writes it, through the file `path`.
bool SavedText(const ComPtr<IMotionResource>& motion, const fs::path& path, std::string& text) {
    ComPtr<ISerialize> serialize;
    return SUCCEEDED(motion.As(IID_ISerialize, serialize)) &&
           SUCCEEDED(serialize->SaveToFile(Wide(path.string()).c_str())) &&
           win::ReadFileContents(path.string(), kMaxMotionFileBytes, text) == 0;
}

// The program reads a motion file only through a root's index, under the motion's GUID as its
// name: the file is listed in a scratch root and read by the manager. The library's writing of it
// replaces the listed copy, which the manager reads again for the second writing.
int RoundTrip(const std::string& path) {
    const toolsupport::ScratchFolder scratch("motion-tool");
    if (scratch.Path().empty()) {
        std::fprintf(stderr, "motion-tool: cannot make a scratch folder\n");
        return 1;
    }
    // The root is a folder of its own, so that no settings file beside it is read.
    const fs::path root = scratch.Path() / "Motion";
    const fs::path listed = root / "Template" / fs::path(path).filename();
    const ComPtr<IMoxResourceMgr> manager =
        MakeRootListing(root, path) ? OpenManager(root.string()) : nullptr;
    const ComPtr<IMotionResource> motion = manager ? MotionAt(manager, 0) : nullptr;
    if (!motion) {
        std::fprintf(stderr, "motion-tool: %s is not a readable motion file named after its GUID\n",
                     path.c_str());
        return 1;
    }
    std::string first, second;
    bool same = SavedText(motion, listed, first);
    if (same) {
        const ComPtr<IMotionResource> reread = MotionAt(manager, 0);
        same = reread && SavedText(reread, scratch.Path() / "again.xml", second) && first == second;
    }
    std::fwrite(first.data(), 1, first.size(), stdout);
    std::fprintf(stderr,
                 same ? "reads back to the same motion\n" : "does NOT read back the same\n");
    return same ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: motion-tool list <root>\n"
                 "       motion-tool render <root> <GUID> <picture> <frames> <out-%%03d.png>\n"
                 "       motion-tool roundtrip <file>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "render" && argc == 7)
        return Render(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (command == "roundtrip" && argc == 3) return RoundTrip(argv[2]);
    return Usage();
}
