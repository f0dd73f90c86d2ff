// subpic-tool: draws and round-trips sub-pictures the way the program does, through libOverlet's
// exports and interfaces.
//
//   subpic-tool render <resource folder> <picture> [--mask M] [--frame F] [--border N]
//                      [--shadow D,DIR] [--motion GUID] [--ratio X,Y] [--glare P]
//                      <frames> <out-%03d.png>
//       makes a sub-picture of the picture and draws each of <frames> frames on a black 1280 x 720
//       frame into numbered PNG files (at least 5: the sub-picture moves by a motion, its own
//       or --motion's, which needs that many).
//       The resource folder is a program's "Resource" folder (its Motion folder gives the
//       motions, its MoxResourceLib.xml the settings). M is a mask file
//       or the name of a mask of the program's "Masks" folder, F a photo-frame file or a name of
//       its "PhotoFrame" folder; N is the border in pixels, D the shadow distance in pixels and
//       DIR its direction (0 up, 1 left, 2 down, 3 right, 4-7 the diagonals); X and Y the size
//       relative to the frame (0.5 each by default); P a glare picture.
//   subpic-tool roundtrip <Template.xml>
//       reads a sub-picture file (a sub-picture's Resource/SubPicture/<name>/Template.xml, not a
//       theme's), prints its text form, reads that text back into a sub-picture and writes it
//       again; exit status 1 when the two texts differ.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "ToolSupport.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "kinetra/Kinetra.h"
#include "mediary/Mediary.h"
#include "overlet/Overlet.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr INT kFrameWidth = 1280;
constexpr INT kFrameHeight = 720;
// A sub-picture is placed by its motion (one of its own unless --motion names another), and a
// motion places a picture only in a clip of at least this many frames.
constexpr INT kMinFrames = 5;

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "subpic-tool: %s\n", message.c_str());
    return 2;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: subpic-tool render <resource folder> <picture> [--mask M] [--frame F]\n"
                 "                  [--border N] [--shadow D,DIR] [--motion GUID] [--ratio X,Y]\n"
                 "                  [--glare P] <frames> <out-%%03d.png>\n"
                 "       subpic-tool roundtrip <Template.xml>\n");
    return 2;
}

// A file named on the command line as a full path; a name that is no file stays as it is (the
// library looks such names up in its own folders).
std::string FullPath(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error) ? fs::absolute(path, error).string() : path;
}

// The motion and media-file managers started on a resource folder, and the sub-picture manager
// on its SubPicture folder.
ComPtr<ISubPicResourceMgr> StartManagers(const std::string& resource) {
    ComPtr<IMoxResourceMgr> motions, media, subPictures;
    ComPtr<ISubPicResourceMgr> manager;
    if (FAILED(CreateMotionResMgrInstance(motions.PutVoid())) ||
        FAILED(CreateAVFileResourceMgrInstance(media.PutVoid())) ||
        FAILED(CreateOverletInstance(subPictures.PutVoid())))
        return {};
    motions->Initialize(Wide(resource + "/Motion").c_str());
    media->Initialize(Wide(resource + "/").c_str());
    if (FAILED(subPictures->Initialize(Wide(resource + "/SubPicture").c_str()))) return {};
    subPictures.As(IID_ISubPicResourceMgr, manager);
    return manager;
}

struct RenderOptions {
    std::string mask, frame, motion, glare;
    INT border = 0;
    INT shadowDistance = 0;
    INT shadowDirection = -1;
    double ratioX = 0.5, ratioY = 0.5;
    INT frames = 0;
    std::string pattern;
};

bool ParseOptions(int argc, char** argv, RenderOptions& options) {
    std::vector<std::string> rest;
    for (int i = 4; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--mask" && hasValue)
            options.mask = argv[++i];
        else if (argument == "--frame" && hasValue)
            options.frame = FullPath(argv[++i]);
        else if (argument == "--motion" && hasValue)
            options.motion = argv[++i];
        else if (argument == "--glare" && hasValue)
            options.glare = FullPath(argv[++i]);
        else if (argument == "--border" && hasValue) {
            if (!toolsupport::ParseNumber(argv[++i], options.border) || options.border < 0)
                return false;
        } else if (argument == "--shadow" && hasValue) {
            if (!toolsupport::ParsePair(argv[++i], ',', options.shadowDistance,
                                        options.shadowDirection))
                return false;
        } else if (argument == "--ratio" && hasValue) {
            if (!toolsupport::ParsePair(argv[++i], ',', options.ratioX, options.ratioY))
                return false;
        } else if (argument.starts_with("--"))
            return false;
        else
            rest.push_back(argument);
    }
    return rest.size() == 2 && toolsupport::ParseNumber(rest[0], options.frames) &&
           options.frames >= 1 && (options.pattern = rest[1], true);
}

// The mask of that name in the program's mask folder, else a mask of the file; none when neither
// exists.
ComPtr<IMaskResource> FindMask(ISubPicResourceMgr& manager, const std::string& mask) {
    ComPtr<IMaskResourceMgr> masks;
    if (FAILED(manager.GetMaskMgr(masks.Put()))) return {};
    masks->Initialize(Wide((toolsupport::ProgramFolder() / "Masks").string()).c_str());
    INT count = 0;
    masks->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> listed;
        Bstr name;
        ComPtr<IMaskResource> found;
        if (SUCCEEDED(masks->GetResource(index, listed.Put())) &&
            SUCCEEDED(listed->GetName(name.Put())) && win::Utf16ToUtf8(name.View()) == mask &&
            SUCCEEDED(listed.As(IID_IMaskResource, found)))
            return found;
    }
    const std::string file = FullPath(mask);
    ComPtr<IMaskResource> made;
    if (!std::filesystem::is_regular_file(file) ||
        FAILED(masks->CreateFromFile(Wide(file).c_str(), made.Put())))
        return {};
    return made;
}

ComPtr<IMotionResource> FindMotion(const std::string& guid) {
    ComPtr<IMoxResourceMgr> manager;
    CreateMotionResMgrInstance(manager.PutVoid());
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> listed;
        ComPtr<IMotionResource> motion;
        Bstr text;
        if (SUCCEEDED(manager->GetResource(index, listed.Put())) &&
            SUCCEEDED(listed.As(IID_IMotionResource, motion)) &&
            SUCCEEDED(motion->GetGUID(text.Put())) && win::Utf16ToUtf8(text.View()) == guid)
            return motion;
    }
    return {};
}

// Applies the options to the sub-picture; an empty text when all of them took.
std::string Apply(ISubPicResourceMgr& manager, ISubPicResource& subPicture,
                  const RenderOptions& options) {
    if (FAILED(subPicture.SetSizeRatio(options.ratioX, options.ratioY))) return "bad --ratio";
    if (!options.mask.empty()) {
        ComPtr<IMaskResource> mask = FindMask(manager, options.mask);
        if (!mask || FAILED(subPicture.SetMask(mask.Get()))) return "no such mask: " + options.mask;
    }
    if (!options.frame.empty()) {
        ComPtr<IMoxResourceMgr> frames;
        ComPtr<IPhotoFrameMgr> frameManager;
        ComPtr<IPhotoFrameResource> frame;
        if (FAILED(CreatePhotoFrameMgrInstance(frames.PutVoid())) ||
            FAILED(frames.As(IID_IPhotoFrameMgr, frameManager)) ||
            FAILED(frameManager->CreateFromFile(Wide(options.frame).c_str(), frame.Put())))
            return "no such photo frame: " + options.frame;
        subPicture.SetPhotoFrame(frame.Get());
    }
    if (options.border > 0) subPicture.SetBorder(1, options.border, 1, 100, 0xFFFFFF, 0xFFFFFF, 0);
    if (options.shadowDirection >= 0)
        subPicture.SetShadow(1, options.shadowDistance, options.shadowDistance / 2, 60, 0,
                             options.shadowDirection);
    if (!options.motion.empty()) {
        ComPtr<IMotionResource> motion = FindMotion(options.motion);
        if (!motion || FAILED(subPicture.SetMotion(motion.Get())))
            return "no such motion: " + options.motion;
    }
    if (!options.glare.empty() && FAILED(subPicture.SetGlare(Wide(options.glare).c_str())))
        return "the glare cannot be set";
    return {};
}

int Render(int argc, char** argv) {
    if (argc < 6) return Usage();
    RenderOptions options;
    if (!ParseOptions(argc, argv, options)) return Usage();
    if (options.frames < kMinFrames)
        return Fail("give at least " + std::to_string(kMinFrames) +
                    " frames: a sub-picture moves by a motion, which needs that many");
    ComPtr<ISubPicResourceMgr> manager = StartManagers(argv[2]);
    if (!manager) return Fail(std::string("cannot start the managers on ") + argv[2]);
    ComPtr<IMoxResourceMgr> mediaManager;
    ComPtr<IAVFileResourceMgr> media;
    ComPtr<IAVFileResource> file;
    ComPtr<IMoxResource> mediaFile, made;
    ComPtr<ISubPicResource> subPicture;
    CreateAVFileResourceMgrInstance(mediaManager.PutVoid());
    if (FAILED(mediaManager.As(IID_IAVFileResourceMgr, media)) ||
        FAILED(media->CreateFromFile(Wide(FullPath(argv[3])).c_str(), file.Put())) ||
        FAILED(file.As(IID_IMoxResource, mediaFile)) ||
        FAILED(manager->CreateFromResource(mediaFile.Get(), made.Put())) ||
        FAILED(made.As(IID_ISubPicResource, subPicture)))
        return Fail(std::string("cannot make a sub-picture of ") + argv[3]);
    const std::string problem = Apply(*manager.Get(), *subPicture.Get(), options);
    if (!problem.empty()) return Fail(problem);

    OwnedPicture loaded(PixCreate());
    const INT width = static_cast<INT>(kFrameWidth * options.ratioX + 0.5);
    const INT height = static_cast<INT>(kFrameHeight * options.ratioY + 0.5);
    OwnedPicture picture = NewPicture(std::max(width, 1), std::max(height, 1));
    if (!loaded || !picture || !PixLoad(loaded.get(), Wide(argv[3]).c_str()) ||
        !PixScale(loaded.get(), picture.get(), 1))
        return Fail(std::string("cannot load ") + argv[3]);
    OwnedPicture frame = NewPicture(kFrameWidth, kFrameHeight);
    for (INT index = 0; index < options.frames; ++index) {
        std::string name;
        if (!toolsupport::FrameFileName(options.pattern, index, name)) return Usage();
        PixFill(frame.get(), 0xFF000000);
        if (FAILED(subPicture->Render(frame.get(), picture.get(), index, options.frames)))
            return Fail("drawing frame " + std::to_string(index) + " failed");
        if (!PixSave(frame.get(), Wide(name).c_str())) return Fail("cannot write " + name);
    }
    std::printf("%d frames written\n", options.frames);
    return 0;
}

std::u16string TextOf(IMoxResource* subPicture) {
    ComPtr<ISerialize> serialize;
    Bstr text;
    if (FAILED(subPicture->QueryInterface(IID_ISerialize, serialize.PutVoid())) ||
        FAILED(serialize->Save(text.Put(), 0)))
        return {};
    return text.Text();
}

int RoundTrip(int argc, char** argv) {
    if (argc != 3) return Usage();
    ComPtr<ISubPicResourceMgr> manager =
        StartManagers((toolsupport::ProgramFolder() / "Resource").string());
    if (!manager) return Fail("cannot start the managers");
    const std::u16string path = Wide(fs::absolute(argv[2]).string());
    ComPtr<IMoxResource> first, second;
    if (FAILED(manager->CreateFromFile(path.c_str(), first.Put())) ||
        FAILED(manager->CreateFromFile(path.c_str(), second.Put())))
        return Fail(std::string("cannot read ") + argv[2] +
                    ": a sub-picture file, Resource/SubPicture/<name>/Template.xml, is expected");
    std::u16string text = TextOf(first.Get());
    ComPtr<ISerialize> serialize;
    if (text.empty() || FAILED(second->QueryInterface(IID_ISerialize, serialize.PutVoid())) ||
        FAILED(serialize->Load(text.data(), 0)))
        return Fail("the text form does not read back");
    const std::u16string again = TextOf(second.Get());
    std::printf("%s", win::Utf16ToUtf8(text).c_str());
    if (again == text) return 0;
    std::fprintf(stderr, "subpic-tool: the text read back writes differently:\n%s",
                 win::Utf16ToUtf8(again).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "render") return Render(argc, argv);
    if (command == "roundtrip") return RoundTrip(argc, argv);
    return Usage();
}
