// Fuzzes the checks a downloaded theme package goes through before anything is written: any
// bytes are opened as a package (consistency checked), or a package is first written from the
// input's lines; every entry's name, type, encryption and size are checked into an extraction
// plan, and each planned file's bytes are read through the size and checksum checks (into
// nowhere). A plan never holds a path that leaves the folder; the theme name rule runs on the
// input's first line.
//
// Build: scripts/fuzz-build (or --target ThemePackageFuzzer in build-fuzz)
// Seed corpus: small packages of the shipped themes (description, timeline, thumbnail and a
// picture in a sub-folder), e.g. for a theme folder T made by theme-art:
//   (cd T && mkdir -p Pictures && cp Thumbnail.jpg Pictures/a.jpg &&
//    zip -qr - Template.ini Template.xml Thumbnail.jpg Pictures) > corpus/themepackage/T.zip
// Run: build-fuzz/fuzz/ThemePackageFuzzer -max_total_time=600 -max_len=65536
//   build-fuzz/corpus/themepackage
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "theme/PackageInstaller.h"
#include "theme/ThemeAlias.h"

namespace {

// A planned path is relative and every component is a plain name.
void CheckPlannedPath(const PackageEntry& entry, const PackageLimits& limits) {
    const std::string& path = entry.path;
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) std::abort();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view component(path.data() + start, end - start);
        if (component.empty() || component == "." || component == "..") std::abort();
        start = end + 1;
    }
    std::string again;
    bool folder = false;
    if (CheckEntryName(entry.folder ? path + "/" : path, limits, &again, &folder) !=
            PackageError::None ||
        again != path)
        std::abort();
}

// A package written by libzip from the input's lines: each line is an entry's name (its bytes as
// they are) and content, the first byte of a line choosing the entry's Unix file type and
// compression. Raw packages rarely survive mutation with consistent headers; these always do.
zip_source_t* WritePackage(std::string_view lines) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!source) return nullptr;
    zip_source_keep(source);
    zip_t* writer = zip_open_from_source(source, ZIP_TRUNCATE, nullptr);
    if (!writer) {
        zip_source_free(source);
        return nullptr;
    }
    static const mode_t kTypes[] = {0,       S_IFREG, S_IFDIR, S_IFLNK,
                                    S_IFIFO, S_IFCHR, S_IFBLK, S_IFSOCK};
    std::string names;  // the lines stay alive until the package is written
    names.assign(lines);
    std::size_t start = 0;
    int count = 0;
    while (start < names.size() && count++ < 64) {
        std::size_t end = names.find('\n', start);
        if (end == std::string::npos) end = names.size();
        if (end > start + 1) {
            const auto selector = static_cast<unsigned char>(names[start]);
            const std::string name = names.substr(start + 1, end - start - 1);
            zip_source_t* content = zip_source_buffer(writer, names.data() + start, end - start, 0);
            const zip_int64_t index =
                content ? zip_file_add(writer, name.c_str(), content, ZIP_FL_ENC_GUESS) : -1;
            if (index < 0) {
                zip_source_free(content);
            } else {
                const auto at = static_cast<zip_uint64_t>(index);
                // Mostly stored: compressing is what makes writing slow.
                zip_set_file_compression(writer, at, selector & 8 ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                         1);
                zip_file_set_external_attributes(
                    writer, at, 0, selector & 16 ? ZIP_OPSYS_DOS : ZIP_OPSYS_UNIX,
                    static_cast<zip_uint32_t>(kTypes[selector & 7] | 0644) << 16);
            }
        }
        start = end + 1;
    }
    if (zip_close(writer) != 0) {
        zip_discard(writer);
        zip_source_free(source);
        return nullptr;
    }
    return source;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    IsValidThemeAlias(input.substr(0, input.find('\n')));

    zip_error_t error;
    zip_error_init(&error);
    // Input beginning with an odd byte describes a package to write; any other is a package.
    zip_source_t* source = size > 0 && (data[0] & 1)
                               ? WritePackage(input.substr(1))
                               : zip_source_buffer_create(data, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return 0;
    }
    zip_t* package = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!package) {
        zip_source_free(source);
        return 0;
    }
    static const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    PackageLimits limits;
    PackagePlan plan;
    if (PlanPackage(package, limits, &plan)) {
        if (plan.totalBytes > limits.maxTotalBytes) std::abort();
        for (const PackageEntry& entry : plan.entries) {
            CheckPlannedPath(entry, limits);
            // Large declared sizes are left out to keep each run short; the checks are the same.
            if (!entry.folder && entry.size <= (std::uint64_t{1} << 20))
                CopyEntry(package, entry, sink);
        }
    }
    zip_discard(package);
    return 0;
}
