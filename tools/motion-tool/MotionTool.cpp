// motion-tool: looks at motions the way the program sees them.
//
//   motion-tool list <root>
//       the motions of a motion root (its MotionMgr.xml): position, shipped or user, GUID,
//       alias, key frames, 3-D items and thumbnail file
//   motion-tool render <root> <GUID> <picture> <frames> <out-%03d.png>
//       draws every frame of a clip of <frames> frames of the picture moved by the motion, on
//       black at the picture's size, into numbered PNG files
//   motion-tool roundtrip <file>
//       reads a motion file and prints it as the library writes it; exit status 0 when that text
//       reads back to the same motion
//
// A root is a folder such as build/Quellary/Resource/Motion; the thumbnail size comes from the
// MoxResourceLib.xml beside it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "MotionResMgrObj.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

std::string Narrow(const std::u16string& text) {
    return win::Utf16ToUtf8(text);
}

// A motion of the manager with a reference, or null.
CMotionResourceObj* MotionAt(CMotionResMgrObj& manager, INT index) {
    IMoxResource* resource = nullptr;
    if (FAILED(manager.GetResource(index, &resource))) return nullptr;
    return static_cast<CMotionResourceObj*>(static_cast<IMotionResource*>(resource));
}

std::string ThumbnailPath(CMotionResourceObj& motion) {
    IThumbnail* thumbnail = nullptr;
    if (FAILED(motion.GetThumbnail(&thumbnail))) return "(none)";
    BSTR path = nullptr;
    std::string text = "(none)";
    if (SUCCEEDED(thumbnail->GetPath(&path))) {
        text = Narrow(path);
        if (!std::filesystem::exists(text)) text += " (missing)";
    }
    SysFreeString(path);
    thumbnail->Release();
    return text;
}

int List(const std::string& root) {
    CMotionResMgrObj manager;
    manager.AddRef();
    manager.Initialize(Wide(root).c_str());
    INT count = 0;
    manager.GetCount(&count);
    std::printf("%d motions (%d shipped), thumbnails %d x %d\n", count, manager.TemplateCount(),
                manager.ThumbWidth(), manager.ThumbHeight());
    for (INT i = 0; i < count; ++i) {
        CMotionResourceObj* motion = MotionAt(manager, i);
        if (!motion) {
            std::printf("%3d  (its file cannot be read)\n", i);
            continue;
        }
        INT type = 0;
        motion->GetMotionResType(&type);
        std::printf("%3d  %-7s %s  %-20s key frames %zu, 3-D items %zu, thumbnail %s\n", i,
                    type == kUserMotionType ? "user" : "shipped", Narrow(motion->Guid()).c_str(),
                    Narrow(motion->Alias()).c_str(), motion->Data().keyFrames.size(),
                    motion->Data().items.size(), ThumbnailPath(*motion).c_str());
        motion->Release();
    }
    return 0;
}

// The output name for a frame: the pattern's one "%d" conversion (with an optional zero-padded
// width, as in "%03d") replaced by the number.
bool FrameFileName(const std::string& pattern, int frame, std::string& name) {
    const std::size_t percent = pattern.find('%');
    if (percent == std::string::npos) return false;
    std::size_t end = percent + 1;
    while (end < pattern.size() && (pattern[end] >= '0' && pattern[end] <= '9')) ++end;
    if (end >= pattern.size() || pattern[end] != 'd' || pattern.find('%', end) != std::string::npos)
        return false;
    const std::string width = pattern.substr(percent + 1, end - percent - 1);
    std::string digits = std::to_string(frame);
    const std::size_t padded = width.empty() ? 0 : std::stoul(width);
    if (digits.size() < padded) digits.insert(0, padded - digits.size(), '0');
    name = pattern.substr(0, percent) + digits + pattern.substr(end + 1);
    return true;
}

int Render(const std::string& root, const std::string& guid, const std::string& picturePath,
           const std::string& frameText, const std::string& pattern) {
    const int frames = std::atoi(frameText.c_str());
    std::string probe;
    if (frames < 5 || !FrameFileName(pattern, 0, probe)) {
        std::fprintf(stderr, "motion-tool: give at least 5 frames and a name with one %%d\n");
        return 2;
    }
    OwnedPicture picture(PixCreate());
    if (!picture || !PixLoad(picture.get(), Wide(picturePath).c_str())) {
        std::fprintf(stderr, "motion-tool: cannot read %s\n", picturePath.c_str());
        return 1;
    }
    CMotionResMgrObj manager;
    manager.AddRef();
    manager.Initialize(Wide(root).c_str());
    INT count = 0;
    manager.GetCount(&count);
    CMotionResourceObj* motion = nullptr;
    for (INT i = 0; i < count && !motion; ++i) {
        motion = MotionAt(manager, i);
        if (motion && Narrow(motion->Guid()) != guid) {
            motion->Release();
            motion = nullptr;
        }
    }
    if (!motion) {
        std::fprintf(stderr, "motion-tool: no motion %s in %s\n", guid.c_str(), root.c_str());
        return 1;
    }
    OwnedPicture frame = NewPicture(PixWidth(picture.get()), PixHeight(picture.get()));
    int result = frame ? 0 : 1;
    for (int i = 0; i < frames && result == 0; ++i) {
        std::string name;
        FrameFileName(pattern, i, name);
        PixFill(frame.get(), 0xFF000000);
        if (FAILED(motion->DoMotion(frame.get(), picture.get(), i, frames)) ||
            !PixSave(frame.get(), Wide(name).c_str())) {
            std::fprintf(stderr, "motion-tool: frame %d failed\n", i);
            result = 1;
        }
    }
    motion->Release();
    if (result == 0) std::printf("%d frames written\n", frames);
    return result;
}

// The motion's file form as text, written through a scratch file beside `near`.
bool SavedText(CMotionResourceObj& motion, const std::filesystem::path& scratch,
               std::string& text) {
    if (FAILED(motion.SaveToFile(Wide(scratch.string()).c_str()))) return false;
    std::FILE* file = std::fopen(scratch.c_str(), "rb");
    if (!file) return false;
    text.clear();
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    std::fclose(file);
    return true;
}

int RoundTrip(const std::string& path) {
    CMotionResourceObj motion, reread;
    motion.AddRef();
    reread.AddRef();
    if (!motion.LoadMotionFile(Wide(path))) {
        std::fprintf(stderr, "motion-tool: %s is not a readable motion file\n", path.c_str());
        return 1;
    }
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / "motion-tool-roundtrip.xml";
    std::string first, second;
    const bool same = SavedText(motion, scratch, first) &&
                      reread.LoadMotionFile(Wide(scratch.string())) &&
                      SavedText(reread, scratch, second) && first == second;
    std::filesystem::remove(scratch);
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
