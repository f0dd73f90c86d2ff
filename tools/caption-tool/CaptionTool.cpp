// caption-tool: looks at caption templates the way the program sees them, through libScrivel's
// one export and its interfaces.
//
//   caption-tool list <folder>
//       the templates of a caption folder (its CaptionResource.xml and CustomerTemplate.xml):
//       position, GUID, alias, style, shipped or user, and each title item's effect or motion
//   caption-tool render <folder> <GUID|index> <text> <frames> <out-%03d.png>
//       puts the text into the first title of the template's first item and draws frame k of
//       frames - 1 for every k, at 1280 x 720 over a chequer (so transparent parts show), into
//       numbered PNG files
//   caption-tool roundtrip <file>
//       reads a template file (MoxCaption/CaptionArray, as CaptionResource.xml) with the
//       plug-ins of its folder (of the program's Resource/Caption when its folder has none),
//       writes it as the library saves it, reads that and writes it again; exit status 0 only
//       when both writings are byte-identical. The writings resolve "$" backgrounds in a scratch
//       copy of the folder, so they are compared, not printed.
//
// A caption folder is such as build/Quellary/Resource/Caption; motion titles find their motions
// in the Motion folder beside it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "ToolSupport.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/FixedText.h"
#include "kinetra/Kinetra.h"
#include "pixara/Pixara.h"
#include "scrivel/Scrivel.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace {

namespace fs = std::filesystem;

constexpr INT kRenderWidth = 1280;
constexpr INT kRenderHeight = 720;
constexpr INT kChequerSquare = 16;
// Template files hold a few kilobytes a template; anything past this is not one.
constexpr std::size_t kMaxTemplateFileBytes = 64 * 1024 * 1024;

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

std::string Narrow(std::u16string_view text) {
    return win::Utf16ToUtf8(text);
}

// The Motion folder beside a caption folder given as "Resource/Caption" or "Resource/Caption/".
fs::path MotionFolderBeside(const fs::path& captionFolder) {
    std::error_code error;
    const fs::path folder = fs::absolute(captionFolder, error).lexically_normal();
    return (folder.has_filename() ? folder : folder.parent_path()).parent_path() / "Motion";
}

// The process-wide motion manager, which motion titles look their motions up in, initialised with
// the Motion folder beside the caption folder. Kept for the tool's run.
ComPtr<IMoxResourceMgr> OpenMotions(const fs::path& captionFolder) {
    ComPtr<IMoxResourceMgr> motions;
    if (SUCCEEDED(CreateMotionResMgrInstance(motions.PutVoid())))
        motions->Initialize(Wide(MotionFolderBeside(captionFolder).string()).c_str());
    return motions;
}

// A caption manager initialised with the folder; empty when the library gives none.
ComPtr<IScrivel> OpenCaptions(const fs::path& folder) {
    ComPtr<IScrivel> captions;
    if (FAILED(CreateScrivelInstance(captions.PutVoid()))) return nullptr;
    std::error_code error;
    captions->Initialize(Wide(fs::absolute(folder, error).string()).c_str());
    return captions;
}

ComPtr<ICaptionResource> TemplateAt(const ComPtr<IScrivel>& captions, INT index) {
    ComPtr<IMoxResource> resource;
    ComPtr<ICaptionResource> caption;
    if (SUCCEEDED(captions->GetResource(index, resource.Put())))
        resource.As(IID_ICaptionResource, caption);
    return caption;
}

std::string GuidOf(const ComPtr<ICaptionResource>& caption) {
    Bstr guid;
    return SUCCEEDED(caption->GetGUID(guid.Put())) ? Narrow(guid.View()) : std::string();
}

// The title items of a template in order (the walk stops at the first failure).
std::vector<ComPtr<IMoxTitle>> ItemsOf(const ComPtr<ICaptionResource>& caption) {
    std::vector<ComPtr<IMoxTitle>> items;
    ComPtr<IMoxTitle> item;
    if (FAILED(caption->GetFirstTitleItem(item.Put()))) return items;
    items.push_back(item);
    for (;;) {
        ComPtr<IMoxTitle> next;
        if (FAILED(caption->GetNextTitleItem(items.back().Get(), next.Put()))) break;
        items.push_back(next);
    }
    return items;
}

// "motion {GUID}", "effect Name" or "(nothing)".
std::string Animation(const ComPtr<IMoxTitle>& item) {
    ComPtr<IMotionResource> motion;
    if (SUCCEEDED(item->GetMotion(motion.Put())) && motion) {
        Bstr guid;
        motion->GetGUID(guid.Put());
        return "motion " + Narrow(guid.View());
    }
    CaptionEffectInfo info{};
    if (SUCCEEDED(item->GetEffectInfo(&info)) && info.Effect)
        return "effect " + Narrow(FixedTextView(info.Name, kCaptionEffectNameLength));
    return "(nothing)";
}

int List(const fs::path& folder) {
    const ComPtr<IMoxResourceMgr> motions = OpenMotions(folder);
    const ComPtr<IScrivel> captions = OpenCaptions(folder);
    if (!captions) return 1;
    INT count = 0;
    captions->GetCount(&count);
    for (INT i = 0; i < count; ++i) {
        const ComPtr<ICaptionResource> caption = TemplateAt(captions, i);
        if (!caption) continue;
        Bstr name;
        caption->GetName(name.Put());
        INT style = 0, user = 0;
        caption->GetTemplateStyle(&style);
        caption->IsUserTemplate(&user);
        std::printf("%3d  %s  %-24s style %d  %s\n", i, GuidOf(caption).c_str(),
                    Narrow(name.View()).c_str(), style, user ? "user" : "shipped");
        for (const ComPtr<IMoxTitle>& item : ItemsOf(caption))
            std::printf("       %s\n", Animation(item).c_str());
    }
    return 0;
}

// The template named by its GUID text or its position.
ComPtr<ICaptionResource> FindTemplate(const ComPtr<IScrivel>& captions, const std::string& key) {
    INT count = 0;
    captions->GetCount(&count);
    if (!key.empty() && key.front() != '{') {
        char* end = nullptr;
        const long index = std::strtol(key.c_str(), &end, 10);
        return *end == '\0' && index >= 0 && index < count ? TemplateAt(captions, INT(index))
                                                           : nullptr;
    }
    for (INT i = 0; i < count; ++i) {
        ComPtr<ICaptionResource> caption = TemplateAt(captions, i);
        if (caption && GuidOf(caption) == key) return caption;
    }
    return nullptr;
}

bool SetFirstTitleText(const ComPtr<ICaptionResource>& caption, const std::string& text) {
    ComPtr<IMoxTitle> item;
    ComPtr<ITitleManager> titles;
    ITitle* title = nullptr;
    return SUCCEEDED(caption->GetFirstTitleItem(item.Put())) &&
           SUCCEEDED(item->GetTitleManager(titles.Put())) && titles->GetTitle(0, &title) &&
           title->SetText(Wide(text).c_str());
}

void FillChequer(PixImage* image) {
    const INT width = PixWidth(image), height = PixHeight(image);
    for (INT y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<DWORD*>(PixBits(image) + std::size_t(PixStride(image)) * y);
        for (INT x = 0; x < width; ++x)
            row[x] = (x / kChequerSquare + y / kChequerSquare) % 2 ? 0xFF9A9A9A : 0xFFCDCDCD;
    }
}

int Render(const fs::path& folder, const std::string& key, const std::string& text,
           const std::string& frameText, const std::string& pattern) {
    const int frames = std::atoi(frameText.c_str());
    std::string probe;
    if (frames < 1 || !toolsupport::FrameFileName(pattern, 0, probe)) {
        std::fprintf(stderr, "caption-tool: give at least 1 frame and a name with one %%d\n");
        return 2;
    }
    const ComPtr<IMoxResourceMgr> motions = OpenMotions(folder);
    const ComPtr<IScrivel> captions = OpenCaptions(folder);
    const ComPtr<ICaptionResource> caption = captions ? FindTemplate(captions, key) : nullptr;
    if (!caption) {
        std::fprintf(stderr, "caption-tool: no template %s in %s\n", key.c_str(),
                     folder.string().c_str());
        return 1;
    }
    if (!SetFirstTitleText(caption, text)) {
        std::fprintf(stderr, "caption-tool: the template has no title to hold the text\n");
        return 1;
    }
    OwnedPicture frame = NewPicture(kRenderWidth, kRenderHeight);
    if (!frame) return 1;
    for (int k = 0; k < frames; ++k) {
        std::string name;
        toolsupport::FrameFileName(pattern, k, name);
        FillChequer(frame.get());
        caption->RenderFrame(frame.get(), UINT(k), UINT(frames - 1));
        if (!PixSave(frame.get(), Wide(name).c_str())) {
            std::fprintf(stderr, "caption-tool: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    std::printf("%d frames written\n", frames);
    return 0;
}

// A caption folder of its own holding `bytes` as its CaptionResource.xml and copies of the
// plug-ins of `plugins` (a manager reads its templates only from that file name).
bool MakeCaptionFolder(const fs::path& folder, const fs::path& plugins, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(plugins, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".so" &&
            !fs::copy_file(entry.path(), folder / entry.path().filename(), error))
            return false;
    }
    return !error &&
           win::ReplaceFileContents((folder / "CaptionResource.xml").string(), bytes) == 0;
}

// Every template of the folder as the library saves it, in one template file.
bool SavedTemplates(const fs::path& folder, std::string& text) {
    const ComPtr<IScrivel> captions = OpenCaptions(folder);
    if (!captions) return false;
    INT count = 0;
    captions->GetCount(&count);
    std::u16string saved = u"<MoxCaption><CaptionArray>";
    for (INT i = 0; i < count; ++i) {
        const ComPtr<ICaptionResource> caption = TemplateAt(captions, i);
        ComPtr<ISerialize> serialize;
        Bstr element;
        if (!caption || FAILED(caption.As(IID_ISerialize, serialize)) ||
            FAILED(serialize->Save(element.Put(), 0)))
            return false;
        saved += element.View();
    }
    text = Narrow(saved + u"</CaptionArray></MoxCaption>");
    captions->Clear();
    return count > 0;
}

// The caption folder a template file is read with, for its plug-ins and the Motion folder beside
// it: the file's own folder when it holds plug-ins, else the program's shipped caption folder (a
// template file copied elsewhere names the shipped effects and motions).
fs::path CaptionFolderFor(const fs::path& file) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".so") return folder;
    }
    return toolsupport::ProgramFolder() / "Resource" / "Caption";
}

int RoundTrip(const fs::path& file) {
    std::string original;
    if (win::ReadFileContents(file.string(), kMaxTemplateFileBytes, original) != 0) {
        std::fprintf(stderr, "caption-tool: cannot read %s\n", file.string().c_str());
        return 1;
    }
    const fs::path plugins = CaptionFolderFor(file);
    const ComPtr<IMoxResourceMgr> motions = OpenMotions(plugins);
    const toolsupport::ScratchFolder scratch("caption-tool");
    std::string first, second;
    const bool read = MakeCaptionFolder(scratch.Path() / "first", plugins, original) &&
                      SavedTemplates(scratch.Path() / "first", first) &&
                      MakeCaptionFolder(scratch.Path() / "second", plugins, first) &&
                      SavedTemplates(scratch.Path() / "second", second);
    if (!read) {
        std::fprintf(stderr, "caption-tool: %s holds no template the library reads\n",
                     file.string().c_str());
        return 1;
    }
    if (first != second) {
        std::fprintf(stderr, "caption-tool: the second writing differs from the first\n");
        return 1;
    }
    std::printf("written twice, %zu bytes each time, byte-identical\n", first.size());
    return 0;
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: caption-tool list <folder>\n"
        "       caption-tool render <folder> <GUID|index> <text> <frames> <out-%%03d.png>\n"
        "       caption-tool roundtrip <file>\n");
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
