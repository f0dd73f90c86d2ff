// The settings files' reader and writer: the profile routines the INI layer stands on, over
// UTF-8 text files of "[Section]" lines and "key=value" lines.
//
// Section and key names compare with ASCII letters folded; values are read trimmed, and a value
// wrapped in a pair of matching quotes loses them. Lines the reader does not understand
// (comments, blank lines, text before the first section) are kept as they are on every write.
// Reads never fail: a missing or unreadable file reads as an empty one. A read reuses the
// previous parse of the file only while its inode, size and modification time are unchanged, so
// another writer is always seen.
//
// Each write replaces the whole file at once (a temporary file renamed over the old one); a
// failed write leaves the file as it was and answers false; a write that changes nothing leaves
// the file alone. Files are created with mode 0600 and a wider mode is tightened to 0600 at the
// first write, since they hold the user's settings. Between BeginBatch and EndBatch the writes
// of a file collect in memory and EndBatch writes them with one replacement; batches nest, the
// outermost one writes. A batch belongs to the file, not to a thread (settings are written on
// the main thread); every routine is serialised by one lock. A write that answers false leaves
// the error number of what failed in errno (ENOSPC for a full disk), 0 when it failed before any
// file was touched.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace profile {

// The key's value as the reader gives it (trimmed, unquoted); nothing when the file, section or
// key is missing.
std::optional<QString> ReadValue(const QString& file, const QString& section, const QString& key);

// The section's key names in file order (each name once, in its first spelling); empty when the
// section is missing.
QStringList SectionKeys(const QString& file, const QString& section);

// The section's keys with their values, in file order.
QList<std::pair<QString, QString>> SectionValues(const QString& file, const QString& section);

// A section or key name as the file holds it and every routine compares it: on one line, without
// surrounding blanks.
QString StoredName(const QString& text);

// Why the file cannot keep a value under this section and key so that a read finds it again,
// such as "the key \"k=1\" cannot hold \"=\"": a name that is empty once trimmed, a section
// that holds "]", a key that holds "=" or begins with "[", ";" or "#". Empty when it can.
QString NameFault(const QString& section, const QString& key);

// Sets the key, adding the section at the end of the file and the key after the section's last
// entry when they are missing. Names lose surrounding blanks; line breaks in names and value
// become blanks. False for names NameFault refuses (errno EINVAL), or when the file could not be
// replaced.
bool WriteValue(const QString& file, const QString& section, const QString& key,
                const QString& value);

// Removes the section's header and every line up to the next section. False when the file could
// not be replaced.
bool EraseSection(const QString& file, const QString& section);

// Removes the key's lines (every one of them, in every section of that name). False when the
// file could not be replaced.
bool EraseValue(const QString& file, const QString& section, const QString& key);

// Replaces the whole file with these bytes, private as every write (outside a batch of the file).
// False when the file could not be replaced.
bool ReplaceText(const QString& file, const QByteArray& bytes);

// Forgets the parse kept for the file.
void Flush(const QString& file);

// Starts collecting the writes of the file in memory.
void BeginBatch(const QString& file);
// Ends a batch: the outermost one writes the collected changes with one replacement (nothing
// when nothing changed). False when that replacement failed; the changes are then dropped and
// the file is as it was.
bool EndBatch(const QString& file);

}  // namespace profile
