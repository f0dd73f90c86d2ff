// The theme package installer: a downloaded theme package (a zip file) is checked entry by entry
// before anything is written, extracted into a fresh staging folder beside the theme's folder and
// swapped in as a whole, so a refused, damaged or invalid package leaves the installed theme as
// it was.
#pragma once

#include <zip.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class PackageError {
    None,
    NoPackage,       // the package file cannot be opened
    NotAZip,         // not a zip file, or its directory is inconsistent
    NoEntries,       // the package holds nothing
    TooManyEntries,  // more entries than the limit
    BadEntryName,    // an absolute, escaping, malformed or too deep entry name
    RepeatedEntry,   // two entries make the same path
    SpecialEntry,    // a symbolic link, device, FIFO or socket entry
    EncryptedEntry,
    TooLarge,          // the declared sizes add up to more than the limit
    ExpandsTooMuch,    // the declared sizes are too many times the packed sizes
    NoSpace,           // the declared sizes exceed the free space
    SizeMismatch,      // an entry holds more or fewer bytes than it declares
    Damaged,           // a checksum error or unreadable data
    WriteFailed,       // the staging folder or a file in it cannot be written
    BadAlias,          // the theme's name cannot be a folder name
    AliasFolderLink,   // the theme's folder is a symbolic link or no folder
    AliasFolderOther,  // the theme's folder belongs to another theme
    OtherGuid,         // the package's description names another theme
    SwapFailed,        // the new folder cannot replace the old one
    InvalidTemplate,   // the installed folder is no usable theme
};

// The text shown to the user for an error (English; the page maps it to its language key).
const char* PackageErrorText(PackageError error);

// A theme is a few hundred megabytes at most, and its pictures, videos and music hardly
// compress: a package that unpacks to more than 1 GiB, or to more than 200 times its packed size
// (a decompression bomb), is refused from its declared sizes before anything is written.
struct PackageLimits {
    uint64_t maxEntries = 10000;
    uint64_t maxTotalBytes = uint64_t{1} << 30;
    uint64_t maxExpansion = 200;
    unsigned maxDepth = 16;
    unsigned maxComponent = 255;
};

// One entry to extract: its index in the package and its checked relative path.
struct PackageEntry {
    zip_uint64_t index = 0;
    std::string path;  // components separated by "/", no trailing "/"
    bool folder = false;
    uint64_t size = 0;
};

struct PackagePlan {
    std::vector<PackageEntry> entries;
    uint64_t totalBytes = 0;   // the declared sizes of the files
    uint64_t packedBytes = 0;  // the declared sizes of their packed data
};

struct PackageResult {
    PackageError error = PackageError::None;
    std::string entry;  // the entry name the error concerns, when there is one
    explicit operator bool() const { return error == PackageError::None; }
};

// Checks one entry name (UTF-8, as the package's names are read). A trailing "/" marks a folder
// and is removed from `path`. Refused: empty names, absolute names, "\", drive prefixes ("C:"),
// control characters, empty, "." or ".." components, components over the limit's bytes and more
// components than its depth.
PackageError CheckEntryName(std::string_view name, const PackageLimits& limits, std::string* path,
                            bool* folder);

// Checks every entry of an open package and lists what extraction makes. Nothing is written.
// The sizes checked against the limits are the ones the package's central directory declares;
// CopyEntry holds each entry to its declared size while it extracts.
PackageResult PlanPackage(zip_t* package, const PackageLimits& limits, PackagePlan* plan);

// Copies one planned file entry's bytes to `fd`, refusing more or fewer bytes than it declares
// and a checksum error.
PackageResult CopyEntry(zip_t* package, const PackageEntry& entry, int fd);

struct InstallOptions {
    PackageLimits limits;
    // Whether a folder now holds a usable theme; the caller asks the template library. Without
    // it no package is accepted.
    std::function<bool(const std::string& folder)> isValidTemplate;
};

// A package extracted, synced and checked in its staging folder
// "templatesFolder/.install-XXXXXX", waiting to take the theme folder's place. Dropping it (or
// Discard) removes the staging folder. Movable, not copyable.
class StagedPackage {
public:
    StagedPackage() = default;
    StagedPackage(StagedPackage&& other) noexcept;
    StagedPackage& operator=(StagedPackage&& other) noexcept;
    StagedPackage(const StagedPackage&) = delete;
    StagedPackage& operator=(const StagedPackage&) = delete;
    ~StagedPackage();

    bool Staged() const { return !m_folder.empty(); }
    const std::string& Folder() const { return m_folder; }
    void Discard();

private:
    friend PackageResult StagePackage(const std::string&, const std::string&, const std::string&,
                                      const std::string&, const PackageLimits&, StagedPackage*);
    friend PackageResult CommitPackage(StagedPackage&,
                                       const std::function<bool(const std::string&)>&);

    std::string m_templatesFolder;
    std::string m_alias;
    std::string m_guid;
    std::string m_folder;
};

// The slow half of an installation, which may run on any thread: the alias is checked first
// (ThemeAlias.h), then the package; it is extracted into a staging folder and synced to disk;
// "Template.ini" and "Thumbnail.jpg" of the theme's folder are copied in when the package lacks
// them; the description must then name `guid`. On failure nothing of the staging folder remains
// and the theme's folder is untouched.
PackageResult StagePackage(const std::string& zipPath, const std::string& templatesFolder,
                           const std::string& alias, const std::string& guid,
                           const PackageLimits& limits, StagedPackage* staged);

// The quick half, on the thread that owns the template library: the theme's folder is checked
// again (it may have changed meanwhile), the staging folder takes its place and the old folder
// is removed. When `isValidTemplate` (required: without it nothing is accepted) finds the
// installed folder no usable theme, the old one is put back. On every failure the theme's
// folder is left as it was and the staging folder is removed.
PackageResult CommitPackage(StagedPackage& staged,
                            const std::function<bool(const std::string& folder)>& isValidTemplate);

// Both halves at once.
PackageResult UnzipPackage(const std::string& zipPath, const std::string& templatesFolder,
                           const std::string& alias, const std::string& guid,
                           const InstallOptions& options);
