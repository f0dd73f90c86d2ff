/*
 * Holds the decisions of the update check, apart from any window: whether a check is due, which
 * address to ask, whether a version is newer or skipped, and whether a kept setup can be used
 * again. PlanUpdateCheck combines the first two into a plan that the caller carries out. State
 * lives in the LiveUpdate.ini settings, where the Record and Skip functions write what later calls
 * read back. Versions are compared through ParseVersionText throughout, so its rules decide every
 * such question.
 */
#include "update/UpdateCheck.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <exception>

#include "core/AppLog.h"
#include "core/OperBase.h"
#include "kqcontrols/LanguageMgr.h"

namespace {

const QString SystemSection = QStringLiteral("System");
const QString HttpSection = QStringLiteral("Http");
const QString DownloadedSection = QStringLiteral("DownloadedUpdate");
const QString InvalidConfigKey = QStringLiteral("INF_LiveUpdateConfigInvalid");
const QString NotConfiguredKey = QStringLiteral("INF_LiveUpdateNotConfigured");

void Log(const QString& text, std::int32_t level) {
    WriteLog(QStringLiteral("Live update: ") + text, level);
}

}  // namespace

TConfig& UpdateConfig() {
    // The first call sets up the shared settings; later calls return the same object.
    if (!DefaultConfig.IsSet())
        DefaultConfig.Init(ProgramSettingsPath(QStringLiteral("LiveUpdate.ini")), SystemSection,
                           ProgramDefaultsPath(QStringLiteral("LiveUpdate.ini")));
    return DefaultConfig;
}

std::optional<std::array<std::uint32_t, 4>> ParseVersionText(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() > 4) return std::nullopt;
    std::array<std::uint32_t, 4> numbers{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot
        // overflow.
        if (part.isEmpty() || part.size() > 9) return std::nullopt;
        std::uint32_t value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9') return std::nullopt;
            value = value * 10 + std::uint32_t(c.unicode() - u'0');
        }
        numbers[std::size_t(i)] = value;
    }
    return numbers;
}

bool IsNewerVersion(const QString& candidate, const QString& current) {
    const auto newer = ParseVersionText(candidate);
    if (!newer) return false;
    return *newer > ParseVersionText(current).value_or(std::array<std::uint32_t, 4>{});
}

bool IsVersionSkipped(bool manual, const QString& skipVersion, const QString& latestVersion) {
    if (manual || skipVersion.trimmed().isEmpty()) return false;
    // Skipping 2.1 also silences 2.0, but 2.2 is shown again. A latest version that cannot be read
    // counts as skipped too.
    return !IsNewerVersion(latestVersion, skipVersion);
}

// Measures from the last check to midnight of today and rounds, so the time of day matters. A
// check at 44999.25 gives 0.75 and thus 1 day on day 45000; one at 44999.75 gives 0.25 and thus 0,
// however late it is on day 45000.
std::int64_t DaysSinceLastCheck(TDateTime now, TDateTime lastCheck) {
    return std::int64_t(std::nearbyint(std::floor(now) - lastCheck));
}

// A period of zero or less turns automatic checks off. A last check in the future, as after the
// clock was set back, counts as due; otherwise checks would stop until that time came round again.
bool IsAutomaticCheckDue(std::int32_t period, TDateTime lastCheck, TDateTime now) {
    if (period <= 0) return false;
    return lastCheck > now || DaysSinceLastCheck(now, lastCheck) >= period;
}

QString ScrambleUpdateUrl(const QString& url) {
    return QString::fromLatin1(url.toUtf8().toBase64());
}

// Accepts both the Base64 form and a plain address. A plain one contains a colon, which strict
// decoding rejects, so it comes back as stored. Text that decodes to something other than a web
// address is returned unchanged too. Plain http passes here and is refused later by
// FormatUpdateUrl.
QString UnscrambleUpdateUrl(const QString& stored) {
    const auto decoded = QByteArray::fromBase64Encoding(stored.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) {
        const QString url = QString::fromUtf8(*decoded);
        if (url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://")))
            return url;
    }
    return stored;
}

bool IsValidUpdateUrlPattern(const QString& pattern) {
    int placeholders = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%') continue;
        // A percent sign at the very end gets a null character here and so makes the pattern
        // invalid.
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        if (next == u's')
            ++placeholders;
        else if (next != u'%')
            return false;
        // Steps over the second character of the pair, so "%%s" is an escaped percent sign and a
        // plain "s", not a placeholder.
        ++i;
    }
    return placeholders == 3;
}

QString FormatUpdateUrl(const QString& pattern, const QString& productId, const QString& version,
                        const QString& third) {
    if (!IsValidUpdateUrlPattern(pattern)) return {};
    QStringList arguments;
    // Encoded before insertion, so a value such as "a&b" becomes "a%26b" and cannot add a
    // parameter or change the path.
    for (const QString& argument : {productId, version, third})
        arguments.append(QString::fromLatin1(QUrl::toPercentEncoding(argument)));
    const QString url = FormatLangPattern(pattern, arguments);
    // Checked after filling in, since the arguments are part of the address that will be asked. An
    // empty result stands for every kind of refusal.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        return {};
    return url;
}

// The order sets what the user hears. A missing address is reported only for a manual check, an
// automatic check that is not due ends silently, and only then is the address built and judged.
TUpdateCheckPlan PlanUpdateCheck(const TConfig& config, bool manual, const QString& productId,
                                 const QString& version, const QString& third, TDateTime now) {
    TUpdateCheckPlan plan;
    const QString stored = config.ReadString(HttpSection, QStringLiteral("UpdateUrl"), {});
    if (stored.trimmed().isEmpty()) {
        Log(QStringLiteral("no update address is set, so no check is made."), llInfo);
        if (manual) {
            plan.Action = TUpdateCheckAction::Fail;
            plan.MessageKey = NotConfiguredKey;
        }
        return plan;
    }
    if (!manual) {
        const std::int32_t period =
            config.ReadInteger(SystemSection, QStringLiteral("UpdatePeriod"), DefaultUpdatePeriod);
        const TDateTime last =
            config.ReadDateTime(SystemSection, QStringLiteral("LastUpdateTime"), 0);
        if (!IsAutomaticCheckDue(period, last, now)) return plan;
        // Set before the address is built, so an automatic check with an invalid address also uses
        // up its period. Manual checks leave the recorded time as it is.
        plan.RecordCheckTime = true;
    }
    plan.Url = FormatUpdateUrl(UnscrambleUpdateUrl(stored), productId, version, third);
    if (plan.Url.isEmpty()) {
        Log(QStringLiteral("the update address is not an https address with three \"%s\"; "
                           "no check is made."),
            llError);
        plan.Action = TUpdateCheckAction::Fail;
        plan.MessageKey = InvalidConfigKey;
        return plan;
    }
    plan.Action = TUpdateCheckAction::Request;
    return plan;
}

bool RecordUpdateCheckTime(const TConfig& config, TDateTime now) {
    try {
        config.WriteDateTime(SystemSection, QStringLiteral("LastUpdateTime"), now);
        // A failed write is logged and not passed on, since the check itself has already been
        // started or reported by then.
        return true;
    } catch (const std::exception& error) {
        Log(QStringLiteral("the time of the check could not be kept: ") +
                QString::fromUtf8(error.what()),
            llError);
        return false;
    }
}

bool SkipUpdateVersion(const TConfig& config, const QString& version) {
    if (version.isEmpty()) return false;
    config.WriteString(SystemSection, QStringLiteral("SkipVersion"), version);
    return true;
}

bool ShouldShowUpdateReply(const TConfig& config, bool manual, const QString& latestVersion) {
    return !IsVersionSkipped(
        manual, config.ReadString(SystemSection, QStringLiteral("SkipVersion"), {}), latestVersion);
}

// Returns the path of the kept setup, or an empty string when a download is needed.
QString ReusableDownloadedSetup(const TConfig& config, const QString& currentVersion,
                                const QString& latestVersion, const TUpdateKey& key) {
    const QString version = config.ReadString(DownloadedSection, QStringLiteral("Version"), {});
    // The kept version must be newer than the running one and not older than the offer. Running
    // 1.0 with 1.2 offered, a kept 1.2 will do and a kept 1.1 will not.
    if (!IsNewerVersion(version, currentVersion) || IsNewerVersion(latestVersion, version))
        return {};
    const QString file = config.ReadString(DownloadedSection, QStringLiteral("SetupFile"), {});
    if (file.isEmpty() || !QFileInfo(file).isFile()) return {};
    // Verified again at each use, because the file may have changed on disk since it was
    // downloaded.
    const TSetupCheck check = VerifyUpdateSetup(
        file, version, config.ReadString(DownloadedSection, QStringLiteral("ExeSha256"), {}),
        config.ReadString(DownloadedSection, QStringLiteral("ExeSignature"), {}), key);
    if (check == TSetupCheck::Verified) return file;
    Log(QStringLiteral("the kept setup is downloaded again: ") + SetupCheckText(check), llWarning);
    return {};
}

void RecordDownloadedSetup(const TConfig& config, const TUpdateResponse& reply,
                           const QString& setupFile) {
    // Groups the writes; Commit is reached only if none of them throws. ReusableDownloadedSetup
    // reads Version, SetupFile and the two check values back under the same names, so the keys
    // have to match there.
    TIniBatch batch(config.FileName);
    config.WriteString(DownloadedSection, QStringLiteral("ConfirmUrl"), reply.Confirm);
    config.WriteString(DownloadedSection, QStringLiteral("Version"), reply.LatestVersion());
    config.WriteString(DownloadedSection, QStringLiteral("ExeSha256"), reply.ExeSha256);
    config.WriteString(DownloadedSection, QStringLiteral("ExeSignature"), reply.ExeSignature);
    config.WriteBool(DownloadedSection, QStringLiteral("AutoInstall"), false);
    config.WriteString(DownloadedSection, QStringLiteral("SetupFile"), setupFile);
    batch.Commit();
}
