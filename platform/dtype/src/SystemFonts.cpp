/*
 * Lists font files from one of two sources: a folder named by the environment, or fontconfig's own
 * scan. Both helpers return nullopt when the source cannot be read, which stays distinct from an
 * empty list, and ListSystemFontFiles then puts either result in order.
 */
#include "SystemFonts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fontconfig/fontconfig.h>

namespace {

std::optional<std::vector<std::string>> ListFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return std::nullopt;
    std::vector<std::string> files;
    for (const auto& entry : entries) {
        std::error_code kindError;
        // With an error code passed in, an entry whose kind cannot be read is left out instead of
        // throwing.
        if (entry.is_regular_file(kindError)) files.push_back(entry.path().string());
    }
    return files;
}

std::optional<std::vector<std::string>> ListFontconfigFiles() {
    // A configuration of our own, freed afterwards: the process-wide one belongs to whoever else
    // uses fontconfig in the process (the window system).
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                 FcConfigDestroy);
    if (!config) return std::nullopt;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                    FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FILE, nullptr), FcObjectSetDestroy);
    if (!pattern || !objects) return std::nullopt;
    // TrueType outlines in a .ttf or a collection; CFF-based OpenType fonts are another format.
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(config.get(), pattern.get(), objects.get()), FcFontSetDestroy);
    if (!fonts) return std::nullopt;
    std::vector<std::string> files;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        // The string belongs to the pattern, so it is copied before the font set is freed on
        // return.
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    return files;
}

}  // namespace

std::optional<std::vector<std::string>> ListSystemFontFiles() {
    const char* folder = std::getenv(kFontFolderVariable);
    // An empty variable counts as unset. A set one that cannot be read does not fall back to
    // fontconfig.
    auto files = folder && *folder ? ListFolder(folder) : ListFontconfigFiles();
    if (!files) return std::nullopt;
    std::sort(files->begin(), files->end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first. Fontconfig
    // lists faces, so a collection's path can occur several times.
    files->erase(std::unique(files->begin(), files->end()), files->end());
    return files;
}
