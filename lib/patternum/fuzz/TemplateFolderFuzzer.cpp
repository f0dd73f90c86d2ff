// Fuzzes reading a theme's description through the template library: the input is a theme
// folder's Template.xml, optionally followed by a line "===Template.ini===" and the folder's
// Template.ini. Both are written into a scratch theme folder, the template manager lists the
// scratch root (reading the description and preparing the timeline), and every template listed
// is asked for its texts, numbers and categories, and read again.
//
// Build: cmake --build build-fuzz --target TemplateFolderFuzzer FuzzThemeSeeds -j3
//   (build-fuzz configured as in scripts/fuzz-build)
// Seed corpus: build-fuzz/corpus/templatefolder, each shipped theme's Template.xml and
//   Template.ini joined by the separator line
// Run: build-fuzz/fuzz/TemplateFolderFuzzer -max_total_time=600 -max_len=65536
//   build-fuzz/corpus/templatefolder
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "\n===Template.ini===\n";

const fs::path& Root() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "templatefuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        fs::create_directories(fs::path(pattern) / "Theme");
        return fs::path(pattern);
    }();
    return folder;
}

void Write(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void AskTemplate(IKQTemplate* item) {
    Bstr text;
    item->GetName(text.Put());
    item->GetGuid(Bstr().Put());
    item->GetDirectory(Bstr().Put());
    item->GetDescription(Bstr().Put());
    TemplateInfo info{};
    item->GetTemplateInfo(&info);
    BYTE valid = 0;
    item->IsValid(&valid);
    item->Reload();
    item->GetName(Bstr().Put());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSeparator);
    const fs::path theme = Root() / "Theme";
    Write(theme / "Template.xml", input.substr(0, split));
    if (split == std::string_view::npos)
        fs::remove(theme / "Template.ini");
    else
        Write(theme / "Template.ini", input.substr(split + kSeparator.size()));

    static IKQTemplateMgr* manager = [] {
        IKQTemplateMgr* made = nullptr;
        if (CreateKQTemplateMgrInstance(reinterpret_cast<void**>(&made)) != S_OK) std::abort();
        return made;
    }();
    const std::u16string root = win::Utf8ToUtf16(Root().string());
    if (manager->Initialize(root.c_str()) != S_OK) std::abort();
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> resource;
        if (manager->GetResource(index, resource.Put()) != S_OK) std::abort();
        ComPtr<IKQTemplate> item;
        if (resource.As(IID_IKQTemplate, item) == S_OK) AskTemplate(item.Get());
    }
    INT categories = 0;
    manager->GetCategoryCount(&categories);
    for (INT index = 0; index < categories; ++index) {
        Bstr caption;
        INT type = 0;
        manager->GetCategory(index, caption.Put(), &type);
    }
    // A second registration of the same folder goes through the duplicate checks.
    ComPtr<IKQTemplate> added;
    const std::u16string folder = win::Utf8ToUtf16(theme.string());
    if (manager->AddTemplateFolder(folder.c_str(), added.Put()) == S_OK && added)
        AskTemplate(added.Get());
    manager->Clear();
    return 0;
}
