/*
 * Collects the decisions behind an output page as small functions: which names and characters are
 * accepted, how saved accounts are kept, which usage event applies and how a DVD output gets a
 * free name. The functions work on their arguments and keep nothing between calls; TRepeatGuard
 * alone remembers its last pass. The name functions build on each other, with forbidden characters
 * stripped first, blanks trimmed next and a default or time stamp used if nothing remains.
 */
#include "output/ui/OutputPageRules.h"

#include <QDateTime>
#include <QFileInfo>
#include <cmath>

#include "core/OperBase.h"

bool IsFileNameBadChar(char16_t c) {
    for (const char16_t bad : std::u16string_view(kFileNameBadChars))
        if (c == bad) return true;
    return false;
}

QString StripFileNameChars(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!IsFileNameBadChar(c.unicode())) kept.append(c);
    return kept;
}

QString InvalidFileCharHint(const QString& message) {
    QStringList chars;
    for (const char16_t bad : std::u16string_view(kFileNameBadChars)) chars << QString(QChar(bad));
    const QString line = chars.join(u' ');
    // Centres the list by character count, not pixels: a message of 37 characters over a list of
    // 17 gives an indent of 10. A shorter message gives 0.
    const qsizetype indent = std::max<qsizetype>(0, (message.size() - line.size()) / 2);
    return message + u'\n' + QString(indent, u' ') + line;
}

QString ProjectVideoName(const QString& projectPath, const QString& defaultName) {
    if (projectPath.isEmpty()) return defaultName;
    // completeBaseName drops the last extension only, so "trip.day1.prj" becomes "trip.day1".
    const QString name = StripFileNameChars(QFileInfo(projectPath).completeBaseName()).trimmed();
    return name.isEmpty() ? defaultName : name;
}

// The default name in the settings stands for "follow the project", so it is shown as the
// project's name. SavedVideoName is the reverse step.
QString ShownVideoName(const QString& saved, const QString& projectName,
                       const QString& defaultName) {
    return saved.trimmed().isEmpty() || saved == defaultName ? projectName : saved;
}

QString SavedVideoName(const QString& shown, const QString& projectName,
                       const QString& defaultName) {
    // A typed name equal to the project's is saved as the default too, and so follows the project
    // from then on.
    return shown == projectName ? defaultName : shown;
}

QString StripAngleBrackets(const QString& text) {
    QString kept = text;
    kept.remove(u'<');
    kept.remove(u'>');
    return kept;
}

QString CutToUtf8Bytes(const QString& text, int bytes) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes) return text;
    // "aé" takes 3 bytes; cut at 2 it would split the é, so the cut moves back to 1 and "a"
    // remains. Negative limits give an empty text. Reading utf8[cut] stays in range because the
    // text is longer than the limit.
    qsizetype cut = std::max(0, bytes);
    // A continuation byte (10xxxxxx) at the cut belongs to the character before it.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    return QString::fromUtf8(utf8.left(cut));
}

TDVDLabelKey DVDLabelKey(char16_t key, int length, bool hasSelection) {
    const bool allowed = (key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z') ||
                         (key >= u'0' && key <= u'9') || key == u' ' || key == u'\b';
    // Return is not in the allowed set, so it must be tested before that set rejects it.
    if (key == u'\r') return TDVDLabelKey::Accept;
    if (!allowed) return TDVDLabelKey::Invalid;
    // With a selection the typed character replaces text, so a full label still takes it.
    if (key == u'\b' || hasSelection || length < kDVDLabelLength) return TDVDLabelKey::Accept;
    return TDVDLabelKey::TooLong;
}

QString UnprintableCharacterKey(char16_t character) {
    switch (character) {
        // Tab and most line breaks are control characters as well, so these cases must come before
        // the category test to get their own keys. A printable character gives an empty string.
        case u'\t':
            return QStringLiteral("INF_CharTab");
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029':
            return QStringLiteral("INF_CharLineBreak");
        default:
            break;
    }
    const QChar shown(character);
    if (shown.category() == QChar::Other_Control) return QStringLiteral("INF_CharControl");
    return shown.isPrint() ? QString() : QStringLiteral("INF_CharUnprintable");
}

// Makes the account current and keeps it in two parallel lists, where a password has the index of
// its name. True means a new name was added; a known one keeps its place and gets the new
// password, and a blank one changes nothing.
bool StoreVerifiedAccount(TYouTube& site, const QString& account, const QString& password) {
    if (account.trimmed().isEmpty()) return false;
    site.Account = account;
    site.Password = password;
    const int saved = site.AccountNames.IndexOf(account);
    if (saved >= 0) {
        while (site.AccountPasswords.Count() <= saved) site.AccountPasswords.Add(QString());
        site.AccountPasswords.Put(saved, password);
        return false;
    }
    // Fills gaps before inserting: with 3 names and 1 password, two empty ones are added, so each
    // password still moves down together with its name.
    while (site.AccountPasswords.Count() < site.AccountNames.Count())
        site.AccountPasswords.Add(QString());
    site.AccountNames.Insert(0, account);
    site.AccountPasswords.Insert(0, password);
    while (site.AccountNames.Count() > kSavedAccounts) {
        site.AccountNames.Delete(site.AccountNames.Count() - 1);
        site.AccountPasswords.Delete(site.AccountPasswords.Count() - 1);
    }
    while (site.AccountPasswords.Count() > site.AccountNames.Count())
        site.AccountPasswords.Delete(site.AccountPasswords.Count() - 1);
    return true;
}

bool RemoveSavedAccount(TYouTube& site, const QString& account) {
    const int saved = site.AccountNames.IndexOf(account);
    if (saved < 0) return false;
    site.AccountNames.Delete(saved);
    // The password list may be shorter than the names, so its entry is checked separately.
    if (saved < site.AccountPasswords.Count()) site.AccountPasswords.Delete(saved);
    return true;
}

QString ModeUsageEvent(int outputType, const QString& deviceName) {
    switch (outputType) {
        case 0:
            return QStringLiteral("local1");
        case 1:
            return QStringLiteral("youtube_shere");
        case 2:
            return QStringLiteral("burndvd1");
        default:
            break;
    }
    // Other output types are told apart by the device name, ignoring case; a name with neither
    // word counts as iOS.
    const QString name = deviceName.toLower();
    if (name.contains(QLatin1String("galaxy"))) return QStringLiteral("device_samsung");
    if (name.contains(QLatin1String("htc"))) return QStringLiteral("device_htc");
    return QStringLiteral("device_ios");
}

QString LengthUsageEvent(double seconds) {
    // Whole minutes decide: up to 59 seconds is exporttime1, 60 to 179 exporttime2, 180 to 299
    // exporttime3, 300 to 599 exporttime4, 600 to 899 exporttime5.
    const double minutes = std::floor(seconds / 60.0);
    if (minutes <= 0) return QStringLiteral("exporttime1");
    if (minutes <= 2) return QStringLiteral("exporttime2");
    if (minutes <= 4) return QStringLiteral("exporttime3");
    if (minutes <= 9) return QStringLiteral("exporttime4");
    if (minutes <= 14) return QStringLiteral("exporttime5");
    return QStringLiteral("exporttime6");
}

QString DVDStamp(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

namespace {

// Blanks and dots at either end go: no hidden name, no "." or "..", no name Windows trims.
QString TrimBlanksAndDots(QString text) {
    const auto trimmed = [](QChar c) { return c == u'.' || c.isSpace(); };
    while (!text.isEmpty() && trimmed(text.back())) text.chop(1);
    qsizetype start = 0;
    while (start < text.size() && trimmed(text[start])) ++start;
    return text.mid(start);
}

QString LabelFileName(const QString& label) {
    QString name;
    for (const QChar c : label)
        if (c.category() != QChar::Other_Control && !IsFileNameBadChar(c.unicode())) name += c;
    name = TrimBlanksAndDots(name);
    if (name.size() > kDVDNameLength) {
        name.truncate(kDVDNameLength);
        // A surrogate pair stays whole or goes.
        if (name.back().isHighSurrogate()) name.chop(1);
        // The cut can leave a blank or dot at the new end, so the ends are trimmed again.
        name = TrimBlanksAndDots(name);
    }
    return name;
}

}  // namespace

QString DVDOutputName(const QString& label, const QDateTime& now,
                      const std::function<bool(const QString& name)>& taken) {
    QString base = LabelFileName(label);
    if (base.isEmpty()) base = DVDStamp(now);
    QString name = base;
    // Numbers are added to the base, not to the last try: "Trip", "Trip (2)", "Trip (3)". The loop
    // ends only when taken returns false.
    for (int number = 2; taken(name); ++number)
        name = QStringLiteral("%1 (%2)").arg(base).arg(number);
    return name;
}

bool TRepeatGuard::Pass(std::chrono::steady_clock::time_point now) {
    // With an interval of 500 ms, 499 ms after the last pass is refused and 500 ms passes. A
    // refused call leaves m_last alone, so steady calls still get through once per interval.
    if (m_ever && now - m_last <= m_interval - std::chrono::milliseconds(1)) return false;
    m_ever = true;
    m_last = now;
    return true;
}
