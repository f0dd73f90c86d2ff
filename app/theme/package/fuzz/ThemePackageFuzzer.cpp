// Fuzzes the checks a downloaded theme package goes through before anything is written: any
// bytes are opened as a package (consistency checked), or a package is first written from the
// input's lines; every entry's name, type, encryption and size are checked into an extraction
// plan, and each planned file's bytes are read through the size and checksum checks (into
// nowhere). A plan never holds a path that leaves the folder; the theme name rule runs on the
// input's first line.
//
// Build, seeds and runs: docs/fuzzing.md (seeds: a small package of each shipped theme, written to
// build-fuzz/corpus/themepackage by the build, and packages described by lines in
// ThemePackageFuzzer/seeds).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "theme/package/PackageInstaller.h"
#include "theme/package/ThemeAlias.h"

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

// The little-endian fields of a zip file.
void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Raw deflate data of the bytes, with a small window and hash so that each run stays cheap; a
// reader takes it with its usual window.
std::string Deflated(std::string_view bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -9, 1, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A package written from the input's lines, with consistent headers (raw packages rarely survive
// mutation with them): each line is an entry's name (its bytes as they are) and content, the
// line's first byte choosing the entry's Unix file type (bits 0 to 2), deflated data (8), DOS
// attributes instead of Unix ones (16) and the UTF-8 name flag (32).
std::string WritePackage(std::string_view lines) {
    static const std::uint32_t kTypes[] = {0,       S_IFREG, S_IFDIR, S_IFLNK,
                                           S_IFIFO, S_IFCHR, S_IFBLK, S_IFSOCK};
    std::string local;
    std::string central;
    std::uint32_t count = 0;
    std::size_t start = 0;
    while (start < lines.size() && count < 64) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos) end = lines.size();
        if (end > start + 1) {
            const auto selector = static_cast<unsigned char>(lines[start]);
            const std::string_view name = lines.substr(start + 1, end - start - 1);
            const std::string_view content = lines.substr(start, end - start);
            const bool deflated = selector & 8;
            const std::string data = deflated ? Deflated(content) : std::string(content);
            const auto crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size())));
            const std::uint32_t flags = selector & 32 ? 0x800 : 0;
            const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
            Put(local, 0x04034b50, 4);
            Put(local, 20, 2);
            Put(local, flags, 2);
            Put(local, deflated ? 8 : 0, 2);
            Put(local, 0, 4);  // time and date
            Put(local, crc, 4);
            Put(local, std::uint32_t(data.size()), 4);
            Put(local, std::uint32_t(content.size()), 4);
            Put(local, std::uint32_t(name.size()), 2);
            Put(local, 0, 2);
            local.append(name).append(data);
            const bool dos = selector & 16;
            Put(central, 0x02014b50, 4);
            Put(central, (dos ? 0 : 3) << 8 | 20, 2);
            Put(central, 20, 2);
            Put(central, flags, 2);
            Put(central, deflated ? 8 : 0, 2);
            Put(central, 0, 4);
            Put(central, crc, 4);
            Put(central, std::uint32_t(data.size()), 4);
            Put(central, std::uint32_t(content.size()), 4);
            Put(central, std::uint32_t(name.size()), 2);
            Put(central, 0, 6);  // extra field, comment, disk
            Put(central, 0, 2);  // internal attributes
            Put(central, dos ? 0 : (kTypes[selector & 7] | 0644) << 16, 4);
            Put(central, offset, 4);
            central.append(name);
            ++count;
        }
        start = end + 1;
    }
    std::string package = local + central;
    Put(package, 0x06054b50, 4);
    Put(package, 0, 4);
    Put(package, count, 2);
    Put(package, count, 2);
    Put(package, std::uint32_t(central.size()), 4);
    Put(package, std::uint32_t(local.size()), 4);
    Put(package, 0, 2);
    return package;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    IsValidThemeAlias(input.substr(0, input.find('\n')));

    // Input beginning with an odd byte describes a package to write; any other is a package.
    const bool described = size > 0 && (data[0] & 1);
    const std::string written = described ? WritePackage(input.substr(1)) : std::string();
    const std::string_view bytes = described ? std::string_view(written) : input;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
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
