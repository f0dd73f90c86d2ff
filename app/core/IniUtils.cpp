/*
 * Reads and writes typed values in settings files on top of the text-based profile functions.
 * Reads go through IniReadString and turn missing or malformed text into the caller's default;
 * writes go through IniWriteString, where a failure becomes an EIniError. TIniBatch brackets
 * several writes to one file, and its Commit is the step that reports whether they succeeded.
 */
#include "core/IniUtils.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <charconv>
#include <string>

#include "core/PrivateProfile.h"
#include "vcl/Strings.h"
#include "vcl/SysUtils.h"
#include "win/filecause.h"

namespace {

// The profile API's buffer for a section's key names, in UTF-16 units.
constexpr int SectionKeysBufferLength = 8192;

// Raised right after the settings files' writer answered false, with its error number in errno:
// the message names the cause when the error or what is at the file's path tells it.
[[noreturn]] void RaiseWriteError(const QString& file) {
    // Saved first, because building the message can change errno.
    const int error = errno;
    QString message = Format(QStringLiteral("Unable to write to %s"), {file});
    const std::string cause =
        win::FileProblemText(win::WriteProblem(QFile::encodeName(file).toStdString(), error));
    if (!cause.empty()) message += QStringLiteral(": ") + QString::fromStdString(cause);
    throw EIniError(message);
}

// Unsigned hexadecimal digits up to 32 bits.
bool ParseHex(QStringView digits, std::uint32_t& value) {
    if (digits.isEmpty() || digits.size() > 8) return false;
    std::string ascii = digits.toString().toStdString();
    auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, 16);
    return error == std::errc() && end == ascii.data() + ascii.size();
}

// The platform's integer syntax: an optional sign, then decimal digits or "$" and hexadecimal
// digits (which may fill all 32 bits).
bool ParseInteger(QStringView text, std::int32_t& value) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.startsWith(u'$')) {
        std::uint32_t bits = 0;
        if (!ParseHex(text.mid(1), bits)) return false;
        // The digits fill all 32 bits, so "$FFFFFFFF" gives -1, as does "-$1".
        value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    if (text.isEmpty() || text.size() > 11) return false;
    std::string ascii = text.toString().toStdString();
    // 64 bits leave room for 2147483648, which has to be parsed before the minus sign turns it
    // into the lowest 32-bit value.
    std::int64_t wide = 0;
    auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), wide, 10);
    // from_chars accepts a minus sign itself, so without the last test "--5" would pass as 5.
    if (error != std::errc() || end != ascii.data() + ascii.size() || ascii.front() == '-')
        return false;
    if (negative) wide = -wide;
    if (wide < INT32_MIN || wide > INT32_MAX) return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

bool FromQDateTime(const QDateTime& stamp, TDateTime& value) {
    if (!stamp.isValid()) return false;
    QDate date = stamp.date();
    QTime time = stamp.time();
    TDateTime day = 0;
    TDateTime clock = 0;
    if (!TryEncodeDate(date.year(), date.month(), date.day(), day) ||
        !TryEncodeTime(time.hour(), time.minute(), time.second(), time.msec(), clock))
        return false;
    // Before day zero the whole part is negative but the clock time still counts as a magnitude:
    // day -1 at 06:00 is -1.25, not -0.75.
    value = day >= 0 ? day + clock : day - clock;
    return true;
}

}  // namespace

// Leaves value untouched when the text is not an integer.
bool TryTextToInteger(const QString& text, std::int32_t& value) {
    std::int32_t parsed = 0;
    if (!ParseInteger(text, parsed)) return false;
    value = parsed;
    return true;
}

// Takes "0x" notation besides the forms ParseInteger knows: "0xFFFFFFFF" gives -1. A bare "0x" is
// too short for that branch, fails in ParseInteger and gives the default.
std::int32_t IniTextToInteger(const QString& text, std::int32_t defaultValue) {
    std::int32_t value = 0;
    if (text.size() >= 3 && (text.startsWith(u"0x") || text.startsWith(u"0X"))) {
        std::uint32_t bits = 0;
        return ParseHex(QStringView(text).mid(2), bits) ? static_cast<std::int32_t>(bits)
                                                        : defaultValue;
    }
    return ParseInteger(text, value) ? value : defaultValue;
}

QString IniDateTimeToText(TDateTime value) {
    TDateTimeParts parts = DecodeDateTime(value);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month, parts.day,
                             parts.hour, parts.minute, parts.second);
}

// The first format is the one IniDateTimeToText writes. The system's short date with its long or
// short time is tried afterwards, so the result for such text depends on the locale.
bool IniTextToDateTime(const QString& text, TDateTime& value) {
    if (text.isEmpty()) return false;
    if (FromQDateTime(QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")), value))
        return true;
    QLocale locale = QLocale::system();
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    for (const QString& timeFormat :
         {locale.timeFormat(QLocale::LongFormat), locale.timeFormat(QLocale::ShortFormat)}) {
        if (FromQDateTime(locale.toDateTime(text, shortDate + u' ' + timeFormat), value))
            return true;
    }
    return false;
}

// A key that is present but empty gives empty text, not the default. The default is cut to
// IniMaxValueLength as well.
QString IniReadString(const QString& file, const QString& section, const QString& key,
                      const QString& defaultValue) {
    return profile::ReadValue(file, section, key).value_or(defaultValue).left(IniMaxValueLength);
}

// Reading with an empty default lets a missing key fail the conversion, so it ends in defaultValue
// just like malformed text.
std::int32_t IniReadInteger(const QString& file, const QString& section, const QString& key,
                            std::int32_t defaultValue) {
    return IniTextToInteger(IniReadString(file, section, key, QString()), defaultValue);
}

// Nonzero numbers are true. A word such as "true" is not a number and gives the default.
bool IniReadBool(const QString& file, const QString& section, const QString& key,
                 bool defaultValue) {
    return IniReadInteger(file, section, key, defaultValue ? 1 : 0) != 0;
}

TDateTime IniReadDateTime(const QString& file, const QString& section, const QString& key,
                          TDateTime defaultValue) {
    TDateTime value = 0;
    return IniTextToDateTime(IniReadString(file, section, key, QString()), value) ? value
                                                                                  : defaultValue;
}

void IniWriteString(const QString& file, const QString& section, const QString& key,
                    const QString& value) {
    // Checked before the write so that an unusable name is reported with its own reason and not as
    // a write error.
    if (const QString fault = profile::NameFault(section, key); !fault.isEmpty())
        throw EIniError(Format(QStringLiteral("Unable to write to %s: %s"), {file, fault}));
    if (!profile::WriteValue(file, section, key, value)) RaiseWriteError(file);
}

void IniWriteInteger(const QString& file, const QString& section, const QString& key,
                     std::int32_t value) {
    IniWriteString(file, section, key, QString::number(value));
}

void IniWriteBool(const QString& file, const QString& section, const QString& key, bool value) {
    IniWriteString(file, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniWriteDateTime(const QString& file, const QString& section, const QString& key,
                      TDateTime value) {
    IniWriteString(file, section, key, IniDateTimeToText(value));
}

void IniReadSectionKeys(const QString& file, const QString& section, TStrings& keys) {
    keys.BeginUpdate();
    keys.Clear();
    int used = 0;
    for (const QString& key : profile::SectionKeys(file, section)) {
        // Each name takes its length and a terminator; the list ends with one more.
        used += static_cast<int>(key.size()) + 1;
        // "A" and "BC" use 2 + 3 units, plus 1 for the end. The first name that does not fit ends
        // the list, even if a shorter one follows.
        if (used + 1 > SectionKeysBufferLength) break;
        keys.Add(key);
    }
    keys.EndUpdate();
}

bool IniValueExists(const QString& file, const QString& section, const QString& key) {
    TStringList keys;
    IniReadSectionKeys(file, section, keys);
    // The key as a write stores it and a read looks it up: " k" is "k".
    const QString stored = profile::StoredName(key);
    for (std::int32_t i = 0; i < keys.Count(); ++i) {
        if (SameText(keys.Get(i), stored)) return true;
    }
    return false;
}

// Appends to values without clearing it. Keys with empty text are left out of the "key=value" form
// but kept with valuesOnly, where each key gives one entry.
void IniReadSectionValues(const QString& file, const QString& section, TStrings& values,
                          bool valuesOnly) {
    TStringList keys;
    IniReadSectionKeys(file, section, keys);
    for (std::int32_t i = 0; i < keys.Count(); ++i) {
        QString value = IniReadString(file, section, keys.Get(i), QString());
        if (valuesOnly)
            values.Add(value);
        else if (!value.isEmpty())
            values.Add(keys.Get(i) + u'=' + value);
    }
}

void IniEraseSection(const QString& file, const QString& section) {
    if (!profile::EraseSection(file, section)) RaiseWriteError(file);
}

void IniEraseKey(const QString& file, const QString& section, const QString& key) {
    if (!profile::EraseValue(file, section, key)) RaiseWriteError(file);
}

void IniFlush(const QString& file) {
    profile::Flush(file);
}

TIniBatch::TIniBatch(QString file) : m_file(std::move(file)) {
    profile::BeginBatch(m_file);
}

// Ends a batch left open by an early exit. The result is dropped, because throwing from a
// destructor would end the program.
TIniBatch::~TIniBatch() {
    if (m_open) profile::EndBatch(m_file);
}

void TIniBatch::Commit() {
    if (!m_open) return;
    // Cleared before EndBatch: if RaiseWriteError throws, the destructor runs during unwinding and
    // must not end the batch a second time. It also makes a repeated Commit do nothing.
    m_open = false;
    if (!profile::EndBatch(m_file)) RaiseWriteError(m_file);
}
