/*
 * Installs a theme from a zip package in two steps, staging and committing. StagePackage checks
 * the theme's name and folder, has PlanPackage judge the whole package from its directory data,
 * and then extracts that plan into a hidden folder beside the themes. CommitPackage gives that
 * folder the theme's name, runs the caller's check there and puts the old folder back when the
 * check fails. A StagedPackage carries the staged folder between the two and owns it: while its
 * folder name is not empty, destroying or discarding it removes that tree.
 */
#include "theme/package/PackageInstaller.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "base/com/ModuleLoader.h"
#include "base/com/Trace.h"
#include "theme/package/ThemeAlias.h"
#include "win/codepage.h"

namespace {

constexpr const char* kZipLibrary = "libzip.so.4";

// The zip library's functions the installer calls, from the library loaded at the first package
// opened: the program maps it (and the crypto library it pulls in) only when a theme is
// installed. All null when it cannot be loaded (one trace line says why).
struct TZipLibrary {
    // decltype takes each pointer's type from the library's header without referring to the
    // function itself, so these declarations need nothing from the library at link time.
    decltype(&zip_open) Open = nullptr;
    decltype(&zip_discard) Discard = nullptr;
    decltype(&zip_get_num_entries) GetNumEntries = nullptr;
    decltype(&zip_get_name) GetName = nullptr;
    decltype(&zip_stat_init) StatInit = nullptr;
    decltype(&zip_stat_index) StatIndex = nullptr;
    decltype(&zip_file_get_external_attributes) FileGetExternalAttributes = nullptr;
    decltype(&zip_fopen_index) FopenIndex = nullptr;
    decltype(&zip_fread) Fread = nullptr;
    decltype(&zip_fclose) Fclose = nullptr;
    decltype(&zip_get_error) GetError = nullptr;
    decltype(&zip_file_get_error) FileGetError = nullptr;
    decltype(&zip_error_code_zip) ErrorCodeZip = nullptr;
    decltype(&zip_error_clear) ErrorClear = nullptr;
};

// The table is filled once, on the first call, and a failed load is kept too, so later calls do
// not try again. It is all or nothing: testing Open, as StagePackage does, answers for the other
// pointers, which are then called without a test.
const TZipLibrary& Zip() {
    static const TZipLibrary zip = [] {
        TZipLibrary bound;
        std::string error;
        void* library = LoadSystemLibrary(kZipLibrary, error);
        if (library && (BindExport(library, "zip_open", bound.Open) &&
                        BindExport(library, "zip_discard", bound.Discard) &&
                        BindExport(library, "zip_get_num_entries", bound.GetNumEntries) &&
                        BindExport(library, "zip_get_name", bound.GetName) &&
                        BindExport(library, "zip_stat_init", bound.StatInit) &&
                        BindExport(library, "zip_stat_index", bound.StatIndex) &&
                        BindExport(library, "zip_file_get_external_attributes",
                                   bound.FileGetExternalAttributes) &&
                        BindExport(library, "zip_fopen_index", bound.FopenIndex) &&
                        BindExport(library, "zip_fread", bound.Fread) &&
                        BindExport(library, "zip_fclose", bound.Fclose) &&
                        BindExport(library, "zip_get_error", bound.GetError) &&
                        BindExport(library, "zip_file_get_error", bound.FileGetError) &&
                        BindExport(library, "zip_error_code_zip", bound.ErrorCodeZip) &&
                        BindExport(library, "zip_error_clear", bound.ErrorClear)))
            return bound;
        if (library) error = std::string(kZipLibrary) + " lacks a function";
        TRACE_LINE(u"No zip library: %s", win::Utf8ToUtf16(error).c_str());
        // An empty table is returned instead of `bound`, which may be partly filled; with Open set
        // and a later function null, the test in StagePackage would pass and a later call would go
        // through a null pointer.
        return TZipLibrary{};
    }();
    return zip;
}

}  // namespace

const char* PackageErrorText(PackageError error) {
    switch (error) {
        case PackageError::None:
            return "The theme was installed.";
        case PackageError::NoPackage:
            return "The theme package cannot be opened.";
        case PackageError::NotAZip:
            return "The theme package is not a valid zip file.";
        case PackageError::NoEntries:
            return "The theme package is empty.";
        case PackageError::TooManyEntries:
            return "The theme package holds too many files.";
        case PackageError::BadEntryName:
            return "The theme package holds a file name that would be written outside the theme's "
                   "folder or is not allowed.";
        case PackageError::RepeatedEntry:
            return "The theme package holds the same file twice.";
        case PackageError::SpecialEntry:
            return "The theme package holds a link or a special file, which themes never contain.";
        case PackageError::EncryptedEntry:
            return "The theme package holds an encrypted file.";
        case PackageError::TooLarge:
            return "The theme package would unpack to more than 1 GiB, the most a theme may take.";
        case PackageError::ExpandsTooMuch:
            return "The theme package would unpack to more than 200 times its own size, which no "
                   "theme does.";
        case PackageError::NoSpace:
            return "There is not enough free disk space to install the theme.";
        case PackageError::SizeMismatch:
            return "A file in the theme package is larger or smaller than the package declares.";
        case PackageError::Damaged:
            return "The theme package is damaged (checksum error).";
        case PackageError::WriteFailed:
            return "The theme's files cannot be written.";
        case PackageError::BadAlias:
            return "The theme's name cannot be used as a folder name.";
        case PackageError::AliasFolderLink:
            return "The theme's folder is a link or not a folder; it was left alone.";
        case PackageError::AliasFolderOther:
            return "A folder of that name belongs to another theme; it was left alone.";
        case PackageError::OtherGuid:
            return "The theme package holds another theme than the one being installed.";
        case PackageError::SwapFailed:
            return "The theme's folder cannot be replaced.";
        case PackageError::InvalidTemplate:
            return "The theme package does not hold a usable theme; the theme was left as it was.";
    }
    // The switch has no default, so a value outside its cases ends up here.
    return "The theme cannot be installed.";
}

// Splits a zip entry's name into components and refuses the name as soon as one breaks a rule.
// `folder` is written in every case, `path` only on success and without the trailing slash:
// "img/a.png" gives that path and false, "img/" gives "img" and true.
PackageError CheckEntryName(std::string_view name, const PackageLimits& limits, std::string* path,
                            bool* folder) {
    *folder = !name.empty() && name.back() == '/';
    // One slash is removed, no more: "a//" becomes "a/", whose empty last component is refused
    // below, and "/" becomes the empty name.
    if (*folder) name.remove_suffix(1);
    if (name.empty() || name.front() == '/') return PackageError::BadEntryName;
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there
    // and count as control characters.
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') return PackageError::BadEntryName;
    }
    unsigned depth = 0;
    std::size_t start = 0;
    // The comparison includes the end, so that a name still ending in a slash yields one more,
    // empty component. "a/b" has size 3: start goes 0, 2, 4 and stops; "a/" has size 2: start
    // reaches 2 and the empty component is refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == ".." ||
            component.size() > limits.maxComponent || ++depth > limits.maxDepth)
            return PackageError::BadEntryName;
        // A drive prefix is refused in any component, not just the first: "C:" and "img/c:x" fail,
        // while "ab:c" passes.
        if (component.size() >= 2 && component[1] == ':' &&
            ((component[0] >= 'A' && component[0] <= 'Z') ||
             (component[0] >= 'a' && component[0] <= 'z')))
            return PackageError::BadEntryName;
        start = end + 1;
    }
    path->assign(name);
    return PackageError::None;
}

namespace {

// The file type an entry made on a Unix host declares in its external attributes; 0 when none.
mode_t EntryFileType(zip_t* package, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // A failed call is treated like an entry from another system: the type is 0 and PlanPackage
    // goes by the trailing slash alone.
    if (Zip().FileGetExternalAttributes(package, index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX)
        return 0;
    // The upper 16 bits hold the Unix mode. 0x81A40000 gives 0x81A4, octal 100644, and the mask
    // leaves octal 100000, a regular file.
    return static_cast<mode_t>(attributes >> 16) & S_IFMT;
}

// Whether `unpacked` is more than `ratio` times `packed`, without overflow.
bool ExpandsMoreThan(uint64_t unpacked, uint64_t packed, uint64_t ratio) {
    if (ratio == 0) return unpacked > 0;
    // Dividing avoids the product packed * ratio, which could wrap. With packed 10 and ratio 200,
    // 2000 gives quotient 10 and remainder 0, so it is allowed; 2001 leaves remainder 1 and is too
    // much.
    return unpacked / ratio > packed || (unpacked / ratio == packed && unpacked % ratio != 0);
}

}  // namespace

// Builds the list of entries to extract without unpacking or writing anything. The first bad entry
// ends the work and leaves `plan` partly filled, so it may be used only when the result is a
// success.
PackageResult PlanPackage(zip_t* package, const PackageLimits& limits, PackagePlan* plan) {
    plan->entries.clear();
    plan->totalBytes = 0;
    plan->packedBytes = 0;
    const zip_int64_t count = Zip().GetNumEntries(package, 0);
    if (count <= 0) return {PackageError::NoEntries, {}};
    if (static_cast<uint64_t>(count) > limits.maxEntries) return {PackageError::TooManyEntries, {}};
    std::set<std::string> files;
    std::set<std::string> folders;
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        // libzip guesses the name's encoding and hands back UTF-8, so the checks and the repeat
        // test below see the same text that later names the file.
        const char* raw = Zip().GetName(package, index, ZIP_FL_ENC_GUESS);
        if (!raw) return {PackageError::NotAZip, {}};
        const std::string name = raw;
        PackageEntry entry;
        entry.index = index;
        if (const PackageError error = CheckEntryName(name, limits, &entry.path, &entry.folder);
            error != PackageError::None)
            return {error, name};
        const mode_t type = EntryFileType(package, index);
        // A declared directory counts as a folder even without a trailing slash. The reverse does
        // not hold: a name ending in a slash stays a folder when its type says regular file.
        if (type == S_IFDIR)
            entry.folder = true;
        else if (type != 0 && type != S_IFREG)
            return {PackageError::SpecialEntry, name};
        zip_stat_t stat;
        Zip().StatInit(&stat);
        if (Zip().StatIndex(package, index, 0, &stat) != 0) return {PackageError::NotAZip, name};
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return {PackageError::EncryptedEntry, name};
        // libzip marks in `valid` which fields it filled in. Without both sizes neither the limits
        // here nor the byte count in CopyEntry would mean anything.
        if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
            return {PackageError::NotAZip, name};
        entry.size = entry.folder ? 0 : stat.size;
        if (entry.folder && stat.size != 0) return {PackageError::SizeMismatch, name};
        // totalBytes never exceeds the limit, so the subtraction cannot wrap, whereas adding the
        // declared size first could. With a limit of 100 and 90 planned, 10 more fits and 11 is
        // refused.
        if (entry.size > limits.maxTotalBytes - plan->totalBytes)
            return {PackageError::TooLarge, {}};
        plan->totalBytes += entry.size;
        // The sum stops at the largest 64-bit value instead of wrapping to a small one, which
        // would distort the expansion check after the loop.
        plan->packedBytes += std::min<uint64_t>(stat.comp_size, UINT64_MAX - plan->packedBytes);
        // A path is one file, or a folder any number of entries name; never both, and no file
        // stands where another entry needs a folder.
        if (entry.folder ? files.count(entry.path) != 0
                         : files.count(entry.path) != 0 || folders.count(entry.path) != 0)
            return {PackageError::RepeatedEntry, name};
        // Records each parent as a folder: "a/b/c" adds "a" and "a/b". Both orders of a clash are
        // caught: a file "a" followed by "a/b" fails here, and "a/b" followed by a file "a" fails
        // in the test above.
        for (std::size_t slash = entry.path.find('/'); slash != std::string::npos;
             slash = entry.path.find('/', slash + 1)) {
            const std::string parent = entry.path.substr(0, slash);
            if (files.count(parent) != 0) return {PackageError::RepeatedEntry, name};
            folders.insert(parent);
        }
        (entry.folder ? folders : files).insert(entry.path);
        plan->entries.push_back(std::move(entry));
    }
    // The ratio is taken over the whole package, so one file that compresses very well is weighed
    // together with the rest.
    if (ExpandsMoreThan(plan->totalBytes, plan->packedBytes, limits.maxExpansion))
        return {PackageError::ExpandsTooMuch, {}};
    return {};
}

namespace {

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on with
// the remainder until nothing is left.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { Zip().Fclose(file); }
};

}  // namespace

// Unpacks one entry into `fd` and holds it to its declared size; a negative `fd` reads and checks
// without writing. The descriptor stays the caller's to close. After an error the file may hold
// part of the entry.
PackageResult CopyEntry(zip_t* package, const PackageEntry& entry, int fd) {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(Zip().FopenIndex(package, entry.index, 0));
    if (!file) {
        const int code = Zip().ErrorCodeZip(Zip().GetError(package));
        // The code has been read by now; clearing it keeps this entry's error from staying on the
        // package.
        Zip().ErrorClear(package);
        return {code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD ? PackageError::EncryptedEntry
                                                                      : PackageError::Damaged,
                entry.path};
    }
    char buffer[64 * 1024];
    uint64_t copied = 0;
    for (;;) {
        // One byte past the declared size is asked for, so an entry that holds more shows it.
        const uint64_t wanted = std::min<uint64_t>(sizeof buffer, entry.size - copied + 1);
        const zip_int64_t got = Zip().Fread(file.get(), buffer, wanted);
        if (got < 0) {
            const int code = Zip().ErrorCodeZip(Zip().FileGetError(file.get()));
            return {code == ZIP_ER_INCONS ? PackageError::SizeMismatch : PackageError::Damaged,
                    entry.path};
        }
        // Reading on to the end is needed even when all declared bytes have arrived, because
        // libzip compares the checksum when it reaches the end of the data.
        if (got == 0) break;
        copied += static_cast<uint64_t>(got);
        if (copied > entry.size) return {PackageError::SizeMismatch, entry.path};
        if (fd >= 0 && !WriteAll(fd, buffer, static_cast<std::size_t>(got)))
            return {PackageError::WriteFailed, entry.path};
    }
    // The loop has already refused a longer entry, so this catches one that ended early.
    if (copied != entry.size) return {PackageError::SizeMismatch, entry.path};
    return {};
}

namespace {

// Owns one descriptor and closes it at the end of the scope. Copying is deleted because two owners
// would close the same number twice; a negative value, from a failed open, is left alone.
struct FdCloser {
    int fd = -1;
    explicit FdCloser(int value) : fd(value) {}
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens (making it when absent) the folder `path` below `root`, one component at a time, never
// following a link.
int OpenFolder(int root, const std::string& path) {
    // The loop closes `current` at each step, so it starts from a duplicate and the caller's
    // `root` stays open. An empty path returns just the duplicate.
    int current = ::dup(root);
    std::size_t start = 0;
    while (current >= 0 && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        // EEXIST also comes back when a file or a link has the name; the openat below then refuses
        // it. Going by component matters because O_NOFOLLOW guards only the last part of a path.
        if (::mkdirat(current, component.c_str(), 0755) != 0 && errno != EEXIST) {
            ::close(current);
            return -1;
        }
        const int next =
            ::openat(current, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(current);
        // A failed openat leaves -1 here, which ends the loop and is what the caller gets.
        current = next;
        start = end + 1;
    }
    return current;
}

// Writes a new file `name` in the folder `dir` (never over an existing one or through a link).
int CreateFileIn(int dir, const std::string& name) {
    const int fd =
        ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // The umask can take bits away from the mode given to openat; fchmod sets exactly 0644.
    if (fd >= 0) ::fchmod(fd, 0644);
    return fd;
}

// Creates the planned entries below `root` in package order. A file makes its missing parents
// itself, so it may come before the entry of its folder. An error leaves a partial tree, which
// goes when the caller's staging folder is removed.
PackageResult ExtractPlan(zip_t* package, const PackagePlan& plan, int root) {
    for (const PackageEntry& entry : plan.entries) {
        if (entry.folder) {
            // Opening is what creates the folder; the descriptor is not used further and closes at
            // once.
            FdCloser folder(OpenFolder(root, entry.path));
            if (folder.fd < 0) return {PackageError::WriteFailed, entry.path};
            continue;
        }
        const std::size_t slash = entry.path.rfind('/');
        FdCloser parent(slash == std::string::npos ? ::dup(root)
                                                   : OpenFolder(root, entry.path.substr(0, slash)));
        if (parent.fd < 0) return {PackageError::WriteFailed, entry.path};
        FdCloser file(CreateFileIn(
            parent.fd, slash == std::string::npos ? entry.path : entry.path.substr(slash + 1)));
        if (file.fd < 0) return {PackageError::WriteFailed, entry.path};
        if (PackageResult copied = CopyEntry(package, entry, file.fd); !copied) return copied;
        // The disk starts on the file while the next entries are extracted.
        ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return {};
}

// Copies the regular file `name` of the folder `from` into `to` when `to` lacks it.
bool CopyMissingFile(const std::string& from, const std::string& to, const char* name) {
    struct stat info {};
    // lstat does not follow links, so even a dangling link counts as present and is not replaced.
    if (::lstat((to + "/" + name).c_str(), &info) == 0) return true;
    FdCloser source(::open((from + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // A file that the old folder lacks as well is no error; any other reason for not opening it
    // is.
    if (source.fd < 0) return errno == ENOENT;
    // The type is read from the open descriptor, so it belongs to the very file that is copied.
    if (::fstat(source.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    FdCloser target(::open((to + "/" + name).c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (target.fd < 0) return false;
    ::fchmod(target.fd, 0644);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!WriteAll(target.fd, buffer, static_cast<std::size_t>(got))) return false;
    }
    // This copy is made after StagePackage has called syncfs, so the file has to be flushed on its
    // own.
    return ::fsync(target.fd) == 0;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

struct ZipCloser {
    void operator()(zip_t* package) const { Zip().Discard(package); }
};

// A theme is a whole folder, not one file: it is extracted into a staging folder beside the
// themes and takes the old folder's place by one atomic exchange of the two names, so that the old
// theme can be put back when the new one fails its check. The file replacement helper of core/win
// replaces one file's bytes and cannot swap folders; this swap stays its own.
bool Exchange(const std::string& a, const std::string& b) {
    // Both names must exist and lie on one file system, which is why the staging folder is made
    // inside the templates folder.
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

StagedPackage::StagedPackage(StagedPackage&& other) noexcept {
    *this = std::move(other);
}

StagedPackage& StagedPackage::operator=(StagedPackage&& other) noexcept {
    if (this != &other) {
        // The tree held so far is removed first, since its name is about to be overwritten.
        Discard();
        m_templatesFolder = std::move(other.m_templatesFolder);
        m_alias = std::move(other.m_alias);
        m_guid = std::move(other.m_guid);
        // A plain move leaves the source string in an unspecified state. It must be empty, or the
        // source's destructor could remove the tree that now belongs here.
        m_folder = std::exchange(other.m_folder, {});
    }
    return *this;
}

StagedPackage::~StagedPackage() {
    Discard();
}

void StagedPackage::Discard() {
    if (!m_folder.empty()) RemoveTree(m_folder);
    m_folder.clear();
}

// Prepares everything that can be done without touching the theme's present folder. The package is
// planned in full and the disk space compared before the first file is written, and `staged` is
// filled only after the last check.
PackageResult StagePackage(const std::string& zipPath, const std::string& templatesFolder,
                           const std::string& alias, const std::string& guid,
                           const PackageLimits& limits, StagedPackage* staged) {
    // An earlier staged package is dropped first, even if this call then fails.
    staged->Discard();
    if (!IsValidThemeAlias(alias)) return {PackageError::BadAlias, {}};
    const AliasFolderState state = CheckThemeAliasFolder(templatesFolder, alias, guid);
    if (state == AliasFolderState::Link) return {PackageError::AliasFolderLink, {}};
    if (state == AliasFolderState::OtherTheme) return {PackageError::AliasFolderOther, {}};
    const std::string target = templatesFolder + "/" + alias;

    if (!Zip().Open) return {PackageError::NoPackage, {}};
    int openError = 0;
    std::unique_ptr<zip_t, ZipCloser> package(
        Zip().Open(zipPath.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &openError));
    if (!package)
        return {openError == ZIP_ER_OPEN || openError == ZIP_ER_NOENT || openError == ZIP_ER_READ
                    ? PackageError::NoPackage
                    : PackageError::NotAZip,
                {}};
    PackagePlan plan;
    if (PackageResult planned = PlanPackage(package.get(), limits, &plan); !planned) return planned;
    struct statvfs space {};
    if (::statvfs(templatesFolder.c_str(), &space) != 0) return {PackageError::WriteFailed, {}};
    // Available blocks times block size, in 64 bits: 1000 blocks of 4096 bytes hold 4096000. The
    // plan counts file contents alone, so extraction can still run out of space and then ends in
    // WriteFailed.
    if (plan.totalBytes > uint64_t{space.f_bavail} * space.f_frsize)
        return {PackageError::NoSpace, {}};

    // This local object owns the new folder from the moment its name is set, so each early return
    // below removes whatever was extracted.
    StagedPackage staging;
    // The leading dot keeps the name apart from themes, since IsValidThemeAlias refuses an alias
    // that starts with one.
    std::string pattern = templatesFolder + "/.install-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {PackageError::WriteFailed, {}};
    // mkdtemp has replaced the X characters in place and made a folder for its owner alone; the
    // mode is widened because this same folder later becomes the theme's.
    staging.m_folder = pattern;
    ::chmod(staging.m_folder.c_str(), 0755);
    {
        FdCloser root(
            ::open(staging.m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (root.fd < 0) return {PackageError::WriteFailed, {}};
        if (PackageResult extracted = ExtractPlan(package.get(), plan, root.fd); !extracted)
            return extracted;
        // Everything reaches the disk before the folder takes the old one's place.
        if (::syncfs(root.fd) != 0) return {PackageError::WriteFailed, {}};
    }
    // When the theme is already installed, these two files carry over if the package lacks them.
    // This comes before the GUID check, which reads Template.ini; a first install has to bring its
    // own.
    if (state == AliasFolderState::Same) {
        for (const char* name : {"Template.ini", "Thumbnail.jpg"})
            if (!CopyMissingFile(target, staging.m_folder, name))
                return {PackageError::WriteFailed, name};
    }
    if (!SameTemplateGuid(ReadTemplateGuid(staging.m_folder), guid))
        return {PackageError::OtherGuid, "Template.ini"};

    staging.m_templatesFolder = templatesFolder;
    staging.m_alias = alias;
    staging.m_guid = guid;
    *staged = std::move(staging);
    return {};
}

// Puts the staged folder in place and calls `isValidTemplate` on the final path. A missing check
// counts as a failed one. When the folder test or the first rename fails, `staged` keeps its
// folder and nothing has been replaced.
PackageResult CommitPackage(StagedPackage& staged,
                            const std::function<bool(const std::string& folder)>& isValidTemplate) {
    if (!staged.Staged()) return {PackageError::NoPackage, {}};
    // The theme's folder may have changed since the package was staged.
    const AliasFolderState state =
        CheckThemeAliasFolder(staged.m_templatesFolder, staged.m_alias, staged.m_guid);
    if (state == AliasFolderState::Link) return {PackageError::AliasFolderLink, {}};
    if (state == AliasFolderState::OtherTheme) return {PackageError::AliasFolderOther, {}};
    const std::string target = staged.m_templatesFolder + "/" + staged.m_alias;

    if (state == AliasFolderState::Same) {
        if (!Exchange(staged.m_folder, target)) return {PackageError::SwapFailed, {}};
        // The staging path now holds the old folder.
        if (!isValidTemplate || !isValidTemplate(target)) {
            if (!Exchange(staged.m_folder, target)) {
                // The old folder is kept under the staging name rather than removed.
                staged.m_folder.clear();
                return {PackageError::SwapFailed, {}};
            }
            // After the second exchange the staging path holds the rejected new theme again, and
            // `staged` removes it when it is discarded or destroyed.
            return {PackageError::InvalidTemplate, {}};
        }
        staged.Discard();  // the old folder goes with the staging path
        return {};
    }
    // With no old folder there is nothing to exchange. RENAME_NOREPLACE makes the call fail if
    // something has taken the name since the check above.
    if (::renameat2(AT_FDCWD, staged.m_folder.c_str(), AT_FDCWD, target.c_str(),
                    RENAME_NOREPLACE) != 0)
        return {PackageError::SwapFailed, {}};
    staged.m_folder.clear();
    if (!isValidTemplate || !isValidTemplate(target)) {
        // `staged` has given up the folder and there is no older theme to bring back, so the
        // rejected one is removed here.
        RemoveTree(target);
        return {PackageError::InvalidTemplate, {}};
    }
    return {};
}

// Stages and commits in one call. `staged` is local, so a folder it still owns after a failure is
// removed on return.
PackageResult UnzipPackage(const std::string& zipPath, const std::string& templatesFolder,
                           const std::string& alias, const std::string& guid,
                           const InstallOptions& options) {
    StagedPackage staged;
    if (PackageResult result =
            StagePackage(zipPath, templatesFolder, alias, guid, options.limits, &staged);
        !result)
        return result;
    return CommitPackage(staged, options.isValidTemplate);
}
