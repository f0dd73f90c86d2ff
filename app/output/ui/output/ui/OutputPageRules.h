// The output page's rules that need no window: what its text boxes accept, the hint lines they
// show, the saved accounts of the video site, the usage events of an output and the throttle of
// the category reload. TfraOutput (fraOutput.h) applies them to its controls.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>

class TYouTube;

// The nine characters a file name cannot hold, in the order the hint lists them.
inline constexpr char16_t kFileNameBadChars[] = u"\\/:*?\"<>|";
// The longest texts, in UTF-8 bytes, of the video's title and description.
inline constexpr int kTitleBytes = 100;
inline constexpr int kDescriptionBytes = 5000;
// The longest DVD label, in characters.
inline constexpr int kDVDLabelLength = 15;
// The longest name a DVD output takes from its label, in UTF-16 characters.
inline constexpr int kDVDNameLength = 32;
// The saved accounts of the video site kept at most.
inline constexpr int kSavedAccounts = 10;
// The longest project the site takes, in seconds.
inline constexpr double kLongestUpload = 900.0;

bool IsFileNameBadChar(char16_t c);
// The text without the characters a file name cannot hold.
QString StripFileNameChars(const QString& text);
// The hint of a refused file-name character: the message, then under it, centred by blanks, the
// nine characters separated by single blanks.
QString InvalidFileCharHint(const QString& message);

// The video name that stands for a project: its file's name without the extension (less the
// characters a file name cannot hold), or `defaultName` while it has no file (or that name is
// blank).
QString ProjectVideoName(const QString& projectPath, const QString& defaultName);
// The video name the page shows: the saved one, unless it is blank or `defaultName`, when the
// project's own (`projectName`) stands in.
QString ShownVideoName(const QString& saved, const QString& projectName,
                       const QString& defaultName);
// The video name the page saves: `defaultName` for the project's own name, so that the next
// project shows its own; any other name as typed.
QString SavedVideoName(const QString& shown, const QString& projectName,
                       const QString& defaultName);

// The text without "<" and ">".
QString StripAngleBrackets(const QString& text);
// The text cut so that its UTF-8 form has at most `bytes` bytes, never inside a character (the
// cut moves back over continuation bytes, and a surrogate pair stays whole).
QString CutToUtf8Bytes(const QString& text, int bytes);

// What a key typed into the DVD label does.
enum class TDVDLabelKey { Accept, TooLong, Invalid };
TDVDLabelKey DVDLabelKey(char16_t key, int length, bool hasSelection);
// The language key of the words naming a character that does not print, which a hint shows
// where the character itself would show as an empty box or break the hint's line:
// "INF_CharLineBreak", "INF_CharTab", "INF_CharControl" or "INF_CharUnprintable" (a format
// character, half of a surrogate pair, a private or unassigned one). Empty for a character that
// prints.
QString UnprintableCharacterKey(char16_t character);

// Stores an account whose sign-in succeeded: a non-blank account becomes the record's account
// with its password; a name not saved yet goes first into the saved lists (at most
// kSavedAccounts, the oldest go), a saved one gets its password. Answers whether the name was new.
bool StoreVerifiedAccount(TYouTube& site, const QString& account, const QString& password);
// Removes a saved account and its password; false when it was not saved.
bool RemoveSavedAccount(TYouTube& site, const QString& account);

// The usage event of an output mode (0-3); a device output by its profile's name.
QString ModeUsageEvent(int outputType, const QString& deviceName);
// The usage event of a project's length in seconds.
QString LengthUsageEvent(double seconds);

// "YYYY-MM-DD-HHMMSS" of a local time.
QString DVDStamp(const QDateTime& time);
// The name of a DVD output in the DVD folder (its folder is the name, its image file the name
// with ".iso"). The label, which the settings may hold as anything, is made a safe file name:
// no control characters, none of the nine a file name cannot hold (the separators among them),
// no blanks or dots at either end (so never "." or ".."), at most kDVDNameLength characters.
// When that leaves nothing, the time stamp of `now` stands in. A name that `taken` answers true
// for gets " (2)", " (3)" ... the first number free.
QString DVDOutputName(const QString& label, const QDateTime& now,
                      const std::function<bool(const QString& name)>& taken);

// Lets an action run at most once per interval, on a monotonic clock.
class TRepeatGuard {
public:
    explicit TRepeatGuard(std::chrono::milliseconds interval) : m_interval(interval) {}
    // True (and remembered) when more than the interval passed since the last time it was true.
    bool Pass(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    std::chrono::milliseconds m_interval;
    std::chrono::steady_clock::time_point m_last{};
    bool m_ever = false;
};
