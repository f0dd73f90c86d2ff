// mediary-tool: looks at media lists and media files through the media-file library, as the
// program would.
//
//   mediary-tool add <list> <file>...   adds the files to the list and saves it
//   mediary-tool list <list>            shows the entries (type, alias, sizes, duration, file)
//                                       and the listed files that are missing
//   mediary-tool thumb <file> <out.png> writes the file's resource thumbnail
//
// <list> is the list file "AVFileResource.xml" or the folder that holds it; the settings file
// "MoxResourceLib.xml" beside it, when there is one, gives the thumbnail sizes and the folder of
// scaled picture copies. thumb uses the library's built-in sizes (80 x 60).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mediary/Mediary.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kListFileName = "AVFileResource.xml";

// Collects the files that the library reports missing.
class MissingFiles final : public IEventListener {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(IEventHandle*, EventRecord* record) override {
        if (record && record->code == EVENT_MEDIA_FILE_MISSING && record->text)
            m_paths.push_back(win::Utf16ToUtf8(record->text));
        return S_OK;
    }
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    std::vector<std::string> m_paths;
};

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

std::string Narrow(BSTR text) {
    std::string narrow = text ? win::Utf16ToUtf8({text, SysStringLen(text)}) : std::string();
    SysFreeString(text);
    return narrow;
}

// The manager's folder ("<folder>/") for a list argument; empty (after a message) when the
// argument names a file that is not the list file.
std::string ListFolder(const std::string& argument) {
    const fs::path path(argument);
    if (fs::is_directory(path)) return fs::absolute(path).string() + "/";
    if (path.filename() != kListFileName) {
        std::fprintf(stderr, "mediary-tool: the list file is named %s (or give its folder)\n",
                     kListFileName);
        return {};
    }
    return fs::absolute(path).parent_path().string() + "/";
}

IAVFileResourceMgr* OpenManager() {
    IMoxResourceMgr* manager = nullptr;
    if (FAILED(CreateAVFileResourceMgrInstance(reinterpret_cast<void**>(&manager)))) return nullptr;
    IAVFileResourceMgr* media = nullptr;
    manager->QueryInterface(IID_IAVFileResourceMgr, reinterpret_cast<void**>(&media));
    manager->Release();
    return media;
}

void AddListener(IAVFileResourceMgr* manager, IEventListener* listener) {
    IEventHandle* events = nullptr;
    if (SUCCEEDED(manager->QueryInterface(IID_IEventHandle, reinterpret_cast<void**>(&events)))) {
        events->Add(listener);
        events->Release();
    }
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
    IProgramInfos* programs = nullptr;
    if (FAILED(info->GetPrograms(&programs)) || !programs) return size;
    for (LONG index = 0; index < programs->Count() && size == "-"; ++index) {
        IProgramInfo* program = nullptr;
        IStreamInfos* streams = nullptr;
        IStreamInfo* stream = nullptr;
        if (SUCCEEDED(programs->Item(index, &program)) &&
            SUCCEEDED(program->GetVideoStreams(&streams)) && SUCCEEDED(streams->Item(0, &stream))) {
            if (const VideoInfo* video = stream->GetVideoInfo())
                size = std::to_string(video->Width) + "x" + std::to_string(video->Height);
        }
        if (stream) stream->Release();
        if (streams) streams->Release();
        if (program) program->Release();
    }
    programs->Release();
    return size;
}

void PrintEntry(INT index, IAVFileResource* resource) {
    INT type = -1;
    resource->GetType(&type);
    BSTR text = nullptr;
    resource->GetName(&text);
    const std::string alias = Narrow(text);
    text = nullptr;
    resource->GetFilePath(&text);
    const std::string path = Narrow(text);
    std::string size = "-";
    std::string duration = "-";
    IImageFileResource* image = nullptr;
    INT imageSize[2] = {};
    if (SUCCEEDED(
            resource->QueryInterface(IID_IImageFileResource, reinterpret_cast<void**>(&image)))) {
        if (SUCCEEDED(image->GetImageSize(imageSize)))
            size = std::to_string(imageSize[0]) + "x" + std::to_string(imageSize[1]);
        image->Release();
    }
    IMediaInfo* info = nullptr;
    if (type != RESTYPE_IMAGE && SUCCEEDED(resource->GetMediaInfo(&info))) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f s", info->GetLength());
        duration = seconds;
        if (type == RESTYPE_VIDEO) size = VideoSize(info);
        info->Release();
    }
    std::string thumbnail = "-";
    IThumbnail* thumb = nullptr;
    INT width = 0, height = 0;
    if (SUCCEEDED(resource->GetThumbnail(&thumb))) {
        thumb->GetSize(&width, &height);
        thumbnail = std::to_string(width) + "x" + std::to_string(height);
        thumb->Release();
    }
    std::printf("%-4d %-8s %-24s %-12s %-12s %-10s %s\n", index, TypeName(type), alias.c_str(),
                size.c_str(), duration.c_str(), thumbnail.c_str(), path.c_str());
}

int ListCommand(const std::string& listArgument) {
    const std::string folder = ListFolder(listArgument);
    IAVFileResourceMgr* manager = folder.empty() ? nullptr : OpenManager();
    if (!manager) return 1;
    MissingFiles missing;
    AddListener(manager, &missing);
    manager->Initialize(Wide(folder).c_str());
    INT count = 0;
    manager->GetCount(&count);
    std::printf("%-4s %-8s %-24s %-12s %-12s %-10s %s\n", "#", "type", "alias", "size", "duration",
                "thumbnail", "file");
    for (INT index = 0; index < count; ++index) {
        IMoxResource* entry = nullptr;
        IAVFileResource* resource = nullptr;
        if (SUCCEEDED(manager->GetResource(index, &entry)) &&
            SUCCEEDED(
                entry->QueryInterface(IID_IAVFileResource, reinterpret_cast<void**>(&resource)))) {
            PrintEntry(index, resource);
            resource->Release();
        }
        if (entry) entry->Release();
    }
    for (const std::string& path : missing.Paths()) std::printf("missing: %s\n", path.c_str());
    manager->Release();
    return 0;
}

int AddCommand(const std::string& listArgument, const std::vector<std::string>& files) {
    const std::string folder = ListFolder(listArgument);
    IAVFileResourceMgr* manager = folder.empty() ? nullptr : OpenManager();
    if (!manager) return 1;
    manager->Initialize(Wide(folder).c_str());
    int failures = 0;
    for (const std::string& file : files) {
        IAVFileResource* resource = nullptr;
        const HRESULT hr =
            manager->CreateFromFile(Wide(fs::absolute(file).string()).c_str(), &resource);
        if (FAILED(hr)) {
            std::fprintf(stderr, "cannot add %s: %08X\n", file.c_str(), static_cast<unsigned>(hr));
            ++failures;
            continue;
        }
        manager->Add(resource);
        resource->Release();
        std::printf("added %s\n", file.c_str());
    }
    const HRESULT saved = manager->Save();
    manager->Release();
    if (FAILED(saved)) {
        std::fprintf(stderr, "cannot write the list in %s\n", folder.c_str());
        return 1;
    }
    return failures ? 1 : 0;
}

int ThumbCommand(const std::string& file, const std::string& output) {
    IAVFileResourceMgr* manager = OpenManager();
    if (!manager) return 1;
    IAVFileResource* resource = nullptr;
    HRESULT hr = manager->CreateFromFile(Wide(fs::absolute(file).string()).c_str(), &resource);
    IThumbnail* thumbnail = nullptr;
    if (SUCCEEDED(hr)) hr = resource->GetThumbnail(&thumbnail);
    if (SUCCEEDED(hr)) hr = thumbnail->SaveToFile(Wide(output).c_str());
    // A thumbnail that loads its picture on first use (a sound file's) is read by GetBitmap.
    if (FAILED(hr) && thumbnail) {
        BITMAPINFOHEADER* header = nullptr;
        BYTE* pixels = nullptr;
        if (SUCCEEDED(thumbnail->GetBitmap(&header, &pixels)))
            hr = thumbnail->SaveToFile(Wide(output).c_str());
    }
    if (thumbnail) thumbnail->Release();
    if (resource) {
        manager->Remove(resource);  // marks a scaled picture copy for deletion
        resource->Release();
    }
    manager->Release();
    if (FAILED(hr))
        std::fprintf(stderr, "cannot make the thumbnail of %s: %08X\n", file.c_str(),
                     static_cast<unsigned>(hr));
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
