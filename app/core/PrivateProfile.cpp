/*
 * Reads and edits settings files made of sections and key=value lines, touching only the lines
 * that change. Readers go through Current and writers through Modify; both get a parsed Document
 * from Load, which caches it by file name until the file's stamp changes. BeginBatch gives a file
 * its own working copy, which reads and edits then share until the matching EndBatch writes it
 * once. One lock guards the cache and the batches. Failed writes leave their reason in errno where
 * there is one.
 */
#include "core/PrivateProfile.h"

#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "win/filecontents.h"

namespace profile {
namespace {

// A settings file larger than this is not read (and so never rewritten).
constexpr std::size_t MaxFileBytes = 16 * 1024 * 1024;

// Only A to Z are lowered, so the length never changes and the locale plays no part: "Temp" and
// "TEMP" match, "Ä" and "ä" do not.
QString Fold(QStringView text) {
    QString folded(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        out[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return folded;
}

// Takes off one matching pair only. A single quote character alone, or a value that opens and
// closes with different quotes, stays as it is.
QString Unquote(QString value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        return value.mid(1, value.size() - 2);
    return value;
}

// A parsed settings file: its lines as they are (bytes, so lines nobody changes are written back
// exactly, whatever their encoding), and an index of sections and entries.
struct Document {
    // The line number is a position in Document::lines and goes stale as soon as lines are
    // inserted or removed, until Index runs again.
    struct Entry {
        QString key;
        QString value;
        int line = 0;
    };
    struct Section {
        QString name;
        int header = 0;
        int end = 0;  // one past the section's last line
        std::vector<Entry> entries;
        QHash<QString, int> byKey;  // folded key -> first entry
    };

    // These bytes are the truth, without line endings; the two members below are derived from them
    // by Index.
    std::vector<QByteArray> lines;
    std::vector<Section> sections;
    QHash<QString, int> byName;  // folded name -> first section

    // For "a=1\r\nb=2" the first feed is at 4, the carriage return cuts the length from 4 to 3,
    // and the second line runs from 5 to the end at 8. A feed at the very end adds no empty line.
    void Parse(const QByteArray& bytes) {
        lines.clear();
        qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            if (end < 0) end = bytes.size();
            qsizetype length = end - start;
            if (length > 0 && bytes[end - 1] == '\r') --length;
            lines.push_back(bytes.mid(start, length));
            start = end + 1;
        }
        Index();
    }

    // Rebuilds everything from the lines. Lines ahead of the first header, comments and lines
    // without a key are not indexed but stay in the file. Sections with a repeated name each get
    // their own record, while byName points to the first.
    void Index() {
        sections.clear();
        byName.clear();
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            const QString text = QString::fromUtf8(lines[i]);
            QStringView line = QStringView(text).trimmed();
            if (line.startsWith(u'[')) {
                if (!sections.empty()) sections.back().end = i;
                qsizetype close = line.indexOf(u']');
                Section section;
                // A header without its closing bracket is accepted: "[Paths" and "[Paths] x" both
                // give "Paths".
                section.name =
                    (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
                section.header = i;
                QString folded = Fold(section.name);
                if (!byName.contains(folded))
                    byName.insert(folded, static_cast<int>(sections.size()));
                sections.push_back(std::move(section));
                continue;
            }
            if (sections.empty() || line.isEmpty() || line.startsWith(u';') ||
                line.startsWith(u'#'))
                continue;
            qsizetype equals = line.indexOf(u'=');
            // Covers both a line with no equals sign (-1) and one with nothing before it (0).
            if (equals <= 0) continue;
            Section& section = sections.back();
            QString key = line.left(equals).trimmed().toString();
            if (key.isEmpty()) continue;
            QString folded = Fold(key);
            // The first of several equal keys wins. The size before the push is the index the new
            // entry is about to get.
            if (!section.byKey.contains(folded))
                section.byKey.insert(folded, static_cast<int>(section.entries.size()));
            // The split is at the first equals sign, so "a=b=c" has the key "a" and the value
            // "b=c".
            section.entries.push_back({key, Unquote(line.mid(equals + 1).trimmed().toString()), i});
        }
        if (!sections.empty()) sections.back().end = static_cast<int>(lines.size());
    }

    // The pointer leads into the sections vector and is good only until the next Index call.
    const Section* Find(const QString& name) const {
        auto found = byName.constFind(Fold(name));
        return found == byName.constEnd() ? nullptr : &sections[*found];
    }

    // Searches just the first section of that name; a key that stands only in a later section of
    // the same name is not found.
    const Entry* Find(const QString& section, const QString& key) const {
        const Section* found = Find(section);
        if (!found) return nullptr;
        auto entry = found->byKey.constFind(Fold(key));
        return entry == found->byKey.constEnd() ? nullptr : &found->entries[*entry];
    }

    // Answers false when the key already holds exactly this line.
    bool Set(const QString& sectionName, const QString& key, const QString& value) {
        const Section* section = Find(sectionName);
        if (!section) {
            // A new section is set off from the text above by one blank line, unless there is one
            // already.
            if (!lines.empty() && !lines.back().trimmed().isEmpty()) lines.emplace_back();
            lines.push_back((u'[' + sectionName + u']').toUtf8());
            lines.push_back((key + u'=' + value).toUtf8());
            Index();
            return true;
        }
        if (const Entry* entry = Find(sectionName, key)) {
            // The key keeps the spelling found in the file. The comparison is by bytes, so "a = 1"
            // set to 1 counts as a change and becomes "a=1".
            QByteArray line = (entry->key + u'=' + value).toUtf8();
            if (lines[entry->line] == line) return false;
            lines[entry->line] = std::move(line);
            // No line has moved, so the index is patched in place instead of rebuilt. The value
            // gets the same trimming and unquoting as in Index, so a read in a batch matches a
            // read after reloading.
            const_cast<Entry*>(entry)->value = Unquote(value.trimmed());
            return true;
        }
        int at = section->entries.empty() ? section->header + 1 : section->entries.back().line + 1;
        lines.insert(lines.begin() + at, (key + u'=' + value).toUtf8());
        Index();
        return true;
    }

    // Removes every line of the key in every section of that name.
    bool EraseKey(const QString& sectionName, const QString& key) {
        // Removing only the first line would bring a later duplicate to light as the new value.
        const QString section = Fold(sectionName);
        const QString folded = Fold(key);
        std::vector<int> doomed;
        for (const Section& found : sections) {
            if (Fold(found.name) != section) continue;
            for (const Entry& entry : found.entries)
                if (Fold(entry.key) == folded) doomed.push_back(entry.line);
        }
        if (doomed.empty()) return false;
        // Lines go from the highest down, so the numbers still to come stay right: with 3 and 7,
        // taking out 3 first would move 7 to 6.
        std::sort(doomed.rbegin(), doomed.rend());
        for (int line : doomed) lines.erase(lines.begin() + line);
        Index();
        return true;
    }

    bool Erase(const QString& name) {
        QString folded = Fold(name);
        bool erased = false;
        // Works backwards for the same reason: the header and end of earlier sections hold until
        // Index runs after the loop. Comments and blank lines within a section go with it.
        for (int i = static_cast<int>(sections.size()) - 1; i >= 0; --i) {
            if (Fold(sections[i].name) != folded) continue;
            lines.erase(lines.begin() + sections[i].header, lines.begin() + sections[i].end);
            erased = true;
        }
        if (erased) Index();
        return erased;
    }

    // Each line ends in a plain line feed, the last one included, whatever ending was read.
    QByteArray Serialize() const {
        QByteArray bytes;
        for (const QByteArray& line : lines) {
            bytes += line;
            bytes += '\n';
        }
        return bytes;
    }
};

// Tells whether a file is still the one that was parsed. The inode shows a file swapped for
// another, and the nanoseconds help to show an edit that kept the size.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The document is const and shared, so a reader that holds it is not disturbed when the cache
// entry is dropped or replaced.
struct Cached {
    std::string path;  // the file name as the system takes it
    FileStamp stamp;
    std::shared_ptr<const Document> document;
};

// One working copy per file, however deeply batches are nested. The unreadable mark keeps EndBatch
// from writing over a file whose contents were never seen.
struct Batch {
    int depth = 0;
    std::shared_ptr<Document> document;
    bool changed = false;
    bool unreadable = false;
};

// Not recursive. Load, Current and the Store functions expect it to be held, while Modify and the
// public functions that use the cache or batches take it themselves.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

QHash<QString, Cached>& Cache() {
    static QHash<QString, Cached> cache;
    return cache;
}

QHash<QString, Batch>& Batches() {
    static QHash<QString, Batch> batches;
    return batches;
}

std::string NativePath(const QString& file) {
    return QFile::encodeName(file).toStdString();
}

// Stands in for a missing or unreadable file, so callers can use the pointer without a null test.
const std::shared_ptr<const Document>& EmptyDocument() {
    static const std::shared_ptr<const Document> empty = std::make_shared<Document>();
    return empty;
}

// The file's parse, from the cache while its stamp is unchanged. `error` is 0, or the error
// number when the file exists but cannot be read (the parse is then empty).
std::shared_ptr<const Document> Load(const QString& file, int& error) {
    error = 0;
    if (file.isEmpty()) return EmptyDocument();
    auto cached = Cache().constFind(file);
    std::string path = cached != Cache().constEnd() ? cached->path : NativePath(file);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        // A file that does not exist is no error: it reads as empty, and the first write creates
        // it.
        if (errno != ENOENT) error = errno;
        Cache().remove(file);
        return EmptyDocument();
    }
    // The stamp is taken before the contents are read. If the file changes in between, the stored
    // stamp is already out of date and the next call parses again.
    FileStamp stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
    if (cached != Cache().constEnd() && cached->stamp == stamp) return cached->document;
    std::string bytes;
    error = win::ReadFileContents(path, MaxFileBytes, bytes);
    if (error) {
        Cache().remove(file);
        return EmptyDocument();
    }
    auto document = std::make_shared<Document>();
    document->Parse(QByteArray::fromStdString(bytes));
    Cache().insert(file, Cached{std::move(path), stamp, document});
    return document;
}

// The document reads see: the open batch's, else the file's.
std::shared_ptr<const Document> Current(const QString& file) {
    if (!Batches().isEmpty()) {
        auto batch = Batches().constFind(file);
        if (batch != Batches().constEnd()) return batch->document;
    }
    // The error is dropped here, so to a reader an unreadable file looks like an empty one.
    int error = 0;
    return Load(file, error);
}

// Takes group and other access away from an existing file. Answers 0 or the error number.
int TightenExisting(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return errno;
    // Mode 0644 masked with 077 leaves 044, so it is cut to 0600; for 0600 nothing is left and
    // chmod is not called.
    return (status.st_mode & 077) != 0 && chmod(path.c_str(), 0600) != 0 ? errno : 0;
}

// Creates the file with mode 0600, or tightens an existing one, so the replacement (which keeps
// the old file's mode) is private too.
int MakePrivate(const std::string& path) {
    int error = TightenExisting(path);
    if (error != ENOENT) return error;
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL fails if the file has appeared since the check above; it exists then, which is all
    // this step needs.
    if (descriptor < 0) return errno == EEXIST ? 0 : errno;
    close(descriptor);
    return 0;
}

// Writes the file; false with the error number in errno when it could not be written.
bool Store(const QString& file, const QByteArray& bytes) {
    std::string path = NativePath(file);
    // Dropped before the write, so the next read goes to the disk whether or not the write
    // succeeds.
    Cache().remove(file);
    int error = MakePrivate(path);
    if (error == 0)
        error = win::ReplaceFileContents(
            path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    errno = error;
    return error == 0;
}

bool Store(const QString& file, const Document& document) {
    return Store(file, document.Serialize());
}

// Applies `change` to the open batch's document, or to a fresh copy that is written at once.
// `change` answers whether it changed anything.
template <typename Change>
bool Modify(const QString& file, Change change) {
    if (file.isEmpty()) return false;
    std::lock_guard guard(Lock());
    auto batch = Batches().find(file);
    if (batch != Batches().end()) {
        // In a batch nothing reaches the disk yet, so true means only that the edit was taken in;
        // EndBatch reports the write.
        if (change(*batch->document)) batch->changed = true;
        return true;
    }
    int error = 0;
    auto current = Load(file, error);
    // Going on with the empty parse would replace the whole file with the one new entry.
    if (error) {
        errno = error;
        return false;
    }
    // The cached document may be shared and must match the disk, so the edit is made on a copy
    // that is thrown away if the write fails.
    Document copy = *current;
    // An edit that changes nothing skips the rewrite but still narrows the file's access.
    if (!change(copy)) {
        TightenExisting(NativePath(file));
        return true;
    }
    return Store(file, copy);
}

// A text as it goes into a line of the file: line breaks would split the line.
QString OneLine(QString text) {
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

}  // namespace

// Index trims names as it reads them, so a name stored or looked up with outer spaces would never
// match.
QString StoredName(const QString& text) {
    return OneLine(text).trimmed();
}

// No value means the key is absent; a line "key=" gives an empty string instead.
std::optional<QString> ReadValue(const QString& file, const QString& section, const QString& key) {
    std::lock_guard guard(Lock());
    auto document = Current(file);
    const Document::Entry* entry = document->Find(StoredName(section), StoredName(key));
    if (!entry) return std::nullopt;
    return entry->value;
}

// Takes no lock of its own: SectionValues does, and a second lock on the same thread would hang.
QStringList SectionKeys(const QString& file, const QString& section) {
    QStringList keys;
    for (const auto& [key, value] : SectionValues(file, section)) keys.append(key);
    return keys;
}

QList<std::pair<QString, QString>> SectionValues(const QString& file, const QString& section) {
    std::lock_guard guard(Lock());
    auto document = Current(file);
    QList<std::pair<QString, QString>> values;
    const Document::Section* found = document->Find(StoredName(section));
    if (!found) return values;
    for (const Document::Entry& entry : found->entries) {
        // Keeps an entry only if a lookup of its key lands on that very entry. With "a=1" and
        // "A=2" only the first is listed, as ReadValue would answer.
        const Document::Entry* first = document->Find(found->name, entry.key);
        if (first == &entry) values.append({entry.key, entry.value});
    }
    return values;
}

// An empty answer means both names can be stored and read back. They are tested in their trimmed,
// one-line form, the form WriteValue puts in the file.
QString NameFault(const QString& section, const QString& key) {
    const QString sectionName = StoredName(section);
    const QString keyName = StoredName(key);
    const auto quoted = [](const QString& text) { return u'"' + text + u'"'; };
    if (sectionName.isEmpty()) return QStringLiteral("the section is empty");
    if (sectionName.contains(u']'))
        return QStringLiteral("the section %1 cannot hold \"]\"").arg(quoted(sectionName));
    if (keyName.isEmpty()) return QStringLiteral("the key is empty");
    if (keyName.contains(u'='))
        return QStringLiteral("the key %1 cannot hold \"=\"").arg(quoted(keyName));
    // The reader takes such a line for a section or a comment.
    for (const char16_t first : {u'[', u';', u'#'})
        if (keyName.front() == first)
            return QStringLiteral("the key %1 cannot begin with \"%2\"")
                .arg(quoted(keyName), QString(QChar(first)));
    return {};
}

bool WriteValue(const QString& file, const QString& section, const QString& key,
                const QString& value) {
    if (!NameFault(section, key).isEmpty()) {
        errno = EINVAL;
        return false;
    }
    const QString sectionName = StoredName(section);
    const QString keyName = StoredName(key);
    return Modify(file, [&](Document& document) {
        return document.Set(sectionName, keyName, OneLine(value));
    });
}

// Also answers true when there was no such section, since the file is then already as wanted.
bool EraseSection(const QString& file, const QString& section) {
    return Modify(file, [&](Document& document) { return document.Erase(StoredName(section)); });
}

bool EraseValue(const QString& file, const QString& section, const QString& key) {
    return Modify(file, [&](Document& document) {
        return document.EraseKey(StoredName(section), StoredName(key));
    });
}

// Goes straight to the file and leaves an open batch's document as it is.
bool ReplaceText(const QString& file, const QByteArray& bytes) {
    if (file.isEmpty()) return false;
    std::lock_guard guard(Lock());
    return Store(file, bytes);
}

// Forgets the parse so the next read loads the file again; it writes nothing.
void Flush(const QString& file) {
    std::lock_guard guard(Lock());
    Cache().remove(file);
}

void BeginBatch(const QString& file) {
    std::lock_guard guard(Lock());
    Batch& batch = Batches()[file];
    // Only the outermost call loads the file; inner calls just count, so edits made so far are
    // kept.
    if (batch.depth++ > 0) return;
    int error = 0;
    batch.document = std::make_shared<Document>(*Load(file, error));
    batch.unreadable = error != 0 || file.isEmpty();
}

bool EndBatch(const QString& file) {
    std::lock_guard guard(Lock());
    auto found = Batches().find(file);
    if (found == Batches().end()) return false;
    // With two begins, the first end takes the depth from 2 to 1 and answers true without writing;
    // the second reaches 0 and writes.
    if (--found->depth > 0) return true;
    // The batch is closed before the write, so a failed write still ends it and its edits are
    // gone.
    Batch batch = std::move(*found);
    Batches().erase(found);
    if (!batch.changed) return true;
    if (batch.unreadable) {
        // Cleared so that a number left by some earlier call is not taken for the reason.
        errno = 0;
        return false;
    }
    return Store(file, *batch.document);
}

}  // namespace profile
