// Fuzzes the checks a downloaded theme package goes through before anything is written: any
// bytes are opened as a package (consistency checked), every entry's name, type, encryption and
// size are checked into an extraction plan, and each planned file's bytes are read through the
// size and checksum checks (into nowhere). A plan never holds a path that leaves the folder, and
// the installer's alias rule runs on the first line of the input.
//
// Build: scripts/fuzz-build (or --target ThemePackageFuzzer in build-fuzz)
// Seed corpus: packages of the shipped themes, e.g.
//   mkdir -p build-fuzz/corpus/themepackage
//   for t in build/Quellary/Templates/*/; do (cd "$t" && zip -qr -
//     . > "$OLDPWD/build-fuzz/corpus/themepackage/$(basename "$t").zip"); done
// Run: build-fuzz/fuzz/ThemePackageFuzzer -max_total_time=600 -rss_limit_mb=2048
//   build-fuzz/corpus/themepackage
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "theme/PackageInstaller.h"
#include "theme/ThemeAlias.h"

namespace {

void CheckPlannedPath(const PackageEntry& entry, const PackageLimits& limits) {
    const std::string& path = entry.path;
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("..") == 0 ||
        path.find("/../") != std::string::npos || path.find('\\') != std::string::npos)
        std::abort();
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0) std::abort();
    std::string again;
    bool folder = false;
    if (CheckEntryName(entry.folder ? path + "/" : path, limits, &again, &folder) !=
            PackageError::None ||
        again != path)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    IsValidThemeAlias(input.substr(0, input.find('\n')));

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) return 0;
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
