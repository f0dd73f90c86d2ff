// The INI routines every setting of the program goes through: typed reads with a default and
// typed writes of one key, over the settings files' reader and writer (PrivateProfile.h).
//
// Reads never fail: a missing file, section or key, or a text that is not of the asked type,
// gives the default. Writes replace the file at once; a write the system refuses raises EIniError
// "Unable to write to <file>", and so does a section or key the file cannot keep, with why ("the
// key is empty"; profile::NameFault). TIniBatch makes a group of writes (a record's Save) one
// replacement.
//
// Encodings in the file: integers in decimal ("0x1F" and "$1F" also read as hexadecimal),
// Booleans as "0" or "1", date-times as "yyyy-MM-dd HH:mm:ss" (the locale's short date and long
// time form is also read).
#pragma once

#include <QString>

#include <cstdint>

#include "vcl/DateTime.h"
#include "vcl/Exceptions.h"

class TStrings;

// A settings file could not be written.
VCL_EXCEPTION_CLASS(EIniError, Exception);

// Longest value a read gives back, in UTF-16 units (the profile API's 2048-unit buffer).
inline constexpr int IniMaxValueLength = 2047;

QString IniReadString(const QString& file, const QString& section, const QString& key,
                      const QString& defaultValue);
std::int32_t IniReadInteger(const QString& file, const QString& section, const QString& key,
                            std::int32_t defaultValue);
bool IniReadBool(const QString& file, const QString& section, const QString& key,
                 bool defaultValue);
TDateTime IniReadDateTime(const QString& file, const QString& section, const QString& key,
                          TDateTime defaultValue);

void IniWriteString(const QString& file, const QString& section, const QString& key,
                    const QString& value);
void IniWriteInteger(const QString& file, const QString& section, const QString& key,
                     std::int32_t value);
void IniWriteBool(const QString& file, const QString& section, const QString& key, bool value);
void IniWriteDateTime(const QString& file, const QString& section, const QString& key,
                      TDateTime value);

// The section's key names in file order into `keys`, cleared first; nothing for a missing
// section. The names fill at most 8192 units with a terminator each, as the profile API's buffer.
void IniReadSectionKeys(const QString& file, const QString& section, TStrings& keys);
bool IniValueExists(const QString& file, const QString& section, const QString& key);
// Every key of the section into `values` (not cleared): "key=value" (a key with an empty value
// gets no entry), or with `valuesOnly` the value alone.
void IniReadSectionValues(const QString& file, const QString& section, TStrings& values,
                          bool valuesOnly = false);
void IniEraseSection(const QString& file, const QString& section);
// Removes the key (every line of it); nothing when it is missing.
void IniEraseKey(const QString& file, const QString& section, const QString& key);
void IniFlush(const QString& file);

// The text forms of integers and date-times, shared with the registry values.
std::int32_t IniTextToInteger(const QString& text, std::int32_t defaultValue);
// The platform's integer syntax alone (an optional sign, then decimal digits or "$" and up to
// eight hexadecimal digits); false, `value` unchanged, for other text.
bool TryTextToInteger(const QString& text, std::int32_t& value);
QString IniDateTimeToText(TDateTime value);
bool IniTextToDateTime(const QString& text, TDateTime& value);

// Collects the writes to one file made while it lives; Commit writes them with one replacement
// and raises EIniError when that fails. Destroyed uncommitted, it writes what was collected and
// ignores a failure (destructors never throw).
class TIniBatch {
public:
    explicit TIniBatch(QString file);
    ~TIniBatch();
    TIniBatch(const TIniBatch&) = delete;
    TIniBatch& operator=(const TIniBatch&) = delete;

    void Commit();

private:
    QString m_file;
    bool m_open = true;
};
