// mediary-tool: looks at media lists and media files through the media-file library, as the
// program would.
//
//   mediary-tool add <list> <file>...   adds the files to the list and saves it
//   mediary-tool list <list>            shows the entries (type, alias, sizes, duration, file)
//                                       and the listed files that cannot be opened, with why
//   mediary-tool thumb <file> <out.png> writes the file's resource thumbnail
//
// <list> is the list file "AVFileResource.xml" or the folder that holds it; the settings file
// "MoxResourceLib.xml" beside it, when there is one, gives the thumbnail sizes and the folder of
// scaled picture copies. thumb uses the library's built-in sizes (80 x 60).
//
// A list file that cannot be read as a list is named as damaged, with why, and both commands
// then fail: list shows nothing of it; add leaves it as it is when nothing is added, else the
// library moves it aside (to a name that says it is damaged) and starts a new list with the
// files added. A list file that is a link in a circle is named so; nothing is moved or added.
//
// add makes the files' entries first, then holds the list file while it reads it (once), adds and
// saves, as every writer of a media list does, so that several adds into one list at once keep
// every entry. One that finds the list held by another writer for longer than
// kMediaListWaitMilliseconds adds nothing and names that writer. When no file can be added, no
// list is made.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MediaRefusal.h"
#include "MissingFiles.h"
#include "ToolSupport.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/OrderedWork.h"
#include "mediary/Mediary.h"
#include "win/codepage.h"
#include "win/filecause.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kListFileName = "AVFileResource.xml";

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

std::string Narrow(const Bstr& text) {
    return win::Utf16ToUtf8(text.View());
}

// The manager's folder ("<folder>/") for a list argument; empty (after a message) when the
// argument names a file that is not the list file, or a folder that is not there.
std::string ListFolder(const std::string& argument) {
    const fs::path path(argument);
    if (fs::is_directory(path)) return fs::absolute(path).string() + "/";
    if (path.filename() == kListFileName) return fs::absolute(path).parent_path().string() + "/";
    const win::FileProblem problem = win::ReadProblem(argument, true);
    if (problem.cause == win::FileCause::None || problem.cause == win::FileCause::NotAFolder)
        std::fprintf(stderr, "mediary-tool: the list file is named %s (or give its folder)\n",
                     kListFileName);
    else
        std::fprintf(stderr, "mediary-tool: %s: %s\n", argument.c_str(),
                     win::FileProblemText(problem).c_str());
    return {};
}

// The process-wide manager as IAVFileResourceMgr; empty when the library cannot give it.
ComPtr<IAVFileResourceMgr> OpenManager() {
    ComPtr<IMoxResourceMgr> manager;
    ComPtr<IAVFileResourceMgr> media;
    if (SUCCEEDED(CreateAVFileResourceMgrInstance(manager.PutVoid())))
        manager.As(IID_IAVFileResourceMgr, media);
    return media;
}

// The manager's list file, and why it could not be read (S_OK when it was, or is new); `keptAs`
// the path the damaged list was moved to, once it was.
struct ListState {
    std::string path;
    HRESULT fault = S_OK;
    std::string keptAs;
};

ListState ListStateOf(const ComPtr<IAVFileResourceMgr>& manager) {
    ListState state;
    ComPtr<IMediaListFile> listFile;
    if (FAILED(manager.As(IID_IMediaListFile, listFile))) return state;
    Bstr text;
    if (SUCCEEDED(listFile->GetListPath(text.Put()))) state.path = Narrow(text);
    state.fault = listFile->GetListFault(text.Put());
    state.keptAs = Narrow(text);
    return state;
}

// Names a damaged list and what became of it; false when the list was read (or is new).
bool TellDamagedList(const ListState& list) {
    if (SUCCEEDED(list.fault)) return false;
    const char* reason = MediaryListFaultText(list.fault);
    const std::string fate = list.keptAs.empty()
                                 ? "it is left as it is"
                                 : "it is kept as " + list.keptAs + " and a new list is started";
    std::fprintf(stderr, "mediary-tool: the media list %s %s: %s; %s\n", list.path.c_str(),
                 MediaryListFaultVerb(list.fault), reason ? reason : "it cannot be read",
                 fate.c_str());
    return true;
}

void AddListener(const ComPtr<IAVFileResourceMgr>& manager, IEventListener* listener) {
    ComPtr<IEventHandle> events;
    if (SUCCEEDED(manager.As(IID_IEventHandle, events))) events->Add(listener);
}

const char* TypeName(INT type) {
    switch (type) {
        case RESTYPE_VIDEO:
            return "video";
        case RESTYPE_AUDIO:
            return "audio";
        case RESTYPE_IMAGE:
            return "picture";
        default:
            return "?";
    }
}

// The first video stream's picture size, from the media information.
std::string VideoSize(IMediaInfo* info) {
    std::string size = "-";
    ComPtr<IProgramInfos> programs;
    if (FAILED(info->GetPrograms(programs.Put())) || !programs) return size;
    for (LONG index = 0; index < programs->Count() && size == "-"; ++index) {
        ComPtr<IProgramInfo> program;
        ComPtr<IStreamInfos> streams;
        ComPtr<IStreamInfo> stream;
        if (SUCCEEDED(programs->Item(index, program.Put())) &&
            SUCCEEDED(program->GetVideoStreams(streams.Put())) &&
            SUCCEEDED(streams->Item(0, stream.Put()))) {
            if (const VideoInfo* video = stream->GetVideoInfo())
                size = std::to_string(video->Width) + "x" + std::to_string(video->Height);
        }
    }
    return size;
}

void PrintEntry(INT index, const ComPtr<IAVFileResource>& resource) {
    INT type = -1;
    resource->GetType(&type);
    Bstr text;
    resource->GetName(text.Put());
    const std::string alias = Narrow(text);
    resource->GetFilePath(text.Put());
    const std::string path = Narrow(text);
    std::string size = "-";
    std::string duration = "-";
    ComPtr<IImageFileResource> image;
    INT imageSize[2] = {};
    if (SUCCEEDED(resource.As(IID_IImageFileResource, image)) &&
        SUCCEEDED(image->GetImageSize(imageSize)))
        size = std::to_string(imageSize[0]) + "x" + std::to_string(imageSize[1]);
    ComPtr<IMediaInfo> info;
    if (type != RESTYPE_IMAGE && SUCCEEDED(resource->GetMediaInfo(info.Put()))) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f s", info->GetLength());
        duration = seconds;
        if (type == RESTYPE_VIDEO) size = VideoSize(info.Get());
    }
    std::string thumbnail = "-";
    ComPtr<IThumbnail> thumb;
    INT width = 0, height = 0;
    if (SUCCEEDED(resource->GetThumbnail(thumb.Put()))) {
        thumb->GetSize(&width, &height);
        thumbnail = std::to_string(width) + "x" + std::to_string(height);
    }
    std::printf("%-4d %-8s %-24s %-12s %-12s %-10s %s\n", index, TypeName(type), alias.c_str(),
                size.c_str(), duration.c_str(), thumbnail.c_str(), path.c_str());
}

int ListCommand(const std::string& listArgument) {
    const std::string folder = ListFolder(listArgument);
    const ComPtr<IAVFileResourceMgr> manager = folder.empty() ? nullptr : OpenManager();
    if (!manager) return 1;
    toolsupport::MissingFiles missing;
    AddListener(manager, &missing);
    manager->Initialize(Wide(folder).c_str());
    if (TellDamagedList(ListStateOf(manager))) return 1;
    INT count = 0;
    manager->GetCount(&count);
    std::printf("%-4s %-8s %-24s %-12s %-12s %-10s %s\n", "#", "type", "alias", "size", "duration",
                "thumbnail", "file");
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> entry;
        ComPtr<IAVFileResource> resource;
        if (SUCCEEDED(manager->GetResource(index, entry.Put())) &&
            SUCCEEDED(entry.As(IID_IAVFileResource, resource)))
            PrintEntry(index, resource);
    }
    for (const std::string& line : missing.Lines()) std::printf("unusable: %s\n", line.c_str());
    return 0;
}

// Names each file as not added, for `why`.
void TellNotAdded(const std::vector<std::string>& files, const std::string& why) {
    for (const std::string& file : files)
        std::fprintf(stderr, "cannot add %s: %s\n", file.c_str(), why.c_str());
}

// Why the list could not be taken for the change (LockList's answer `locked`).
std::string LockRefusal(HRESULT locked, const Bstr& holder, const std::string& list) {
    if (locked == MEDIARY_E_LIST_BUSY)
        return "the media list " + list + " is being changed by " + Narrow(holder) +
               ", which has not finished within " +
               std::to_string(kMediaListWaitMilliseconds / 1000) + " seconds";
    return list + " cannot be written" + toolsupport::WriteFailureCause(locked, list);
}

// Adds the resources `made` for the files `taken` to the list and saves it, holding the list file
// from reading it to its save, so that no other writer's entries are lost. False when the
// list is not saved (each file named); else `taken` keeps the files the saved list holds, and a
// file the list did not take is named and counted in `failures`.
bool SaveAdded(const ComPtr<IAVFileResourceMgr>& manager, const std::string& list,
               const std::vector<ComPtr<IAVFileResource>>& made, std::vector<std::string>& taken,
               int& failures) {
    ComPtr<IMediaListFile> listFile;
    Bstr holder;
    HRESULT locked = manager.As(IID_IMediaListFile, listFile);
    if (SUCCEEDED(locked)) locked = listFile->LockList(kMediaListWaitMilliseconds, holder.Put());
    if (FAILED(locked)) {
        TellNotAdded(taken, LockRefusal(locked, holder, list));
        return false;
    }
    std::vector<std::string> added;
    for (std::size_t index = 0; index < made.size(); ++index) {
        if (SUCCEEDED(manager->Add(made[index].Get()))) {
            added.push_back(taken[index]);
            continue;
        }
        TellNotAdded({taken[index]}, "the list does not take it");
        ++failures;
    }
    const HRESULT saved = manager->Save();
    listFile->UnlockList();
    if (FAILED(saved)) {
        TellNotAdded(added,
                     list + " cannot be written" + toolsupport::WriteFailureCause(saved, list));
        return false;
    }
    taken = std::move(added);
    return true;
}

int AddCommand(const std::string& listArgument, const std::vector<std::string>& files) {
    const std::string folder = ListFolder(listArgument);
    const ComPtr<IAVFileResourceMgr> manager = folder.empty() ? nullptr : OpenManager();
    ComPtr<IMediaListFile> listFile;
    if (!manager || FAILED(manager.As(IID_IMediaListFile, listFile))) return 1;
    // The list is read once, under the lock, when the files are made.
    listFile->InitializeUnread(Wide(folder).c_str());
    // The files are made side by side on the add workers and kept in their order.
    struct Made {
        ComPtr<IAVFileResource> resource;
        HRESULT hr = E_FAIL;
    };
    std::vector<Made> made(files.size());
    std::vector<ComPtr<IAVFileResource>> ready;  // in the list's order
    std::vector<std::string> taken;              // their files
    int failures = 0;
    OrderedWorkSteps steps;
    steps.proceed = [] { return true; };
    steps.make = [&](int index) {
        Made& item = made[static_cast<std::size_t>(index)];
        const std::string& file = files[static_cast<std::size_t>(index)];
        item.hr =
            manager->CreateFromFile(Wide(fs::absolute(file).string()).c_str(), item.resource.Put());
    };
    steps.take = [&](int index) {
        Made& item = made[static_cast<std::size_t>(index)];
        const std::string& file = files[static_cast<std::size_t>(index)];
        if (FAILED(item.hr)) {
            std::fprintf(
                stderr, "cannot add %s: %s\n", file.c_str(),
                toolsupport::ReadCause(file, toolsupport::MediaRefusalText(item.hr)).c_str());
            ++failures;
            return;
        }
        ready.push_back(std::move(item.resource));
        taken.push_back(file);
    };
    RunInOrder(static_cast<int>(files.size()), OrderedWorkThreads(), steps);
    // Nothing to add: the list, damaged or not, stays as it is, and none is made; a damaged one
    // is named.
    if (taken.empty()) {
        manager->Initialize(Wide(folder).c_str());
        TellDamagedList(ListStateOf(manager));
        return 1;
    }
    // A file is added once the list that holds it is written.
    const bool saved = SaveAdded(manager, folder + kListFileName, ready, taken, failures);
    const bool damaged = TellDamagedList(ListStateOf(manager));
    if (!saved) return 1;
    for (const std::string& file : taken) std::printf("added %s\n", file.c_str());
    return failures || damaged ? 1 : 0;
}

int ThumbCommand(const std::string& file, const std::string& output) {
    const ComPtr<IAVFileResourceMgr> manager = OpenManager();
    if (!manager) return 1;
    ComPtr<IAVFileResource> resource;
    HRESULT hr = manager->CreateFromFile(Wide(fs::absolute(file).string()).c_str(), resource.Put());
    ComPtr<IThumbnail> thumbnail;
    if (SUCCEEDED(hr)) hr = resource->GetThumbnail(thumbnail.Put());
    if (SUCCEEDED(hr)) hr = thumbnail->SaveToFile(Wide(output).c_str());
    // A thumbnail that loads its picture on first use (a sound file's) is read by GetBitmap; once
    // it has its picture, a failed save is the output's.
    bool pictured = SUCCEEDED(hr);
    if (FAILED(hr) && thumbnail) {
        BITMAPINFOHEADER* header = nullptr;
        BYTE* pixels = nullptr;
        pictured = SUCCEEDED(thumbnail->GetBitmap(&header, &pixels));
        if (pictured) hr = thumbnail->SaveToFile(Wide(output).c_str());
    }
    if (resource) manager->Remove(resource.Get());  // marks a scaled picture copy for deletion
    if (FAILED(hr)) {
        const std::string why =
            pictured ? output + " cannot be written" + toolsupport::WriteFailureCause(hr, output)
                     : toolsupport::ReadCause(file, toolsupport::MediaRefusalText(hr));
        std::fprintf(stderr, "cannot make the thumbnail of %s: %s\n", file.c_str(), why.c_str());
    }
    return FAILED(hr) ? 1 : 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: mediary-tool add <list> <file>...\n"
                 "       mediary-tool list <list>\n"
                 "       mediary-tool thumb <file> <out.png>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() >= 3 && args[0] == "add")
            return AddCommand(args[1], {args.begin() + 2, args.end()});
        if (args.size() == 2 && args[0] == "list") return ListCommand(args[1]);
        if (args.size() == 3 && args[0] == "thumb") return ThumbCommand(args[1], args[2]);
        return Usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mediary-tool: %s\n", error.what());
        return 1;
    }
}
