// What a live-update check decides before anything is fetched: whether an automatic check is
// due, the address to ask (kept scrambled in the settings, a pattern with three "%s" that only
// ever names an https address), how version texts compare, and whether a reply's version was
// skipped. The settings are the live update's TConfig record: [System] UpdatePeriod,
// LastUpdateTime and SkipVersion, [Http] UpdateUrl. No address ships with the program: without
// one no check is made.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "core/SysConfigs.h"
#include "update/UpdateResponse.h"
#include "update/UpdateSetup.h"
#include "vcl/DateTime.h"

// The live update's settings record: DefaultConfig, opened on the user's "LiveUpdate.ini" (with
// the program folder's as defaults) when the application object has not set it.
TConfig& UpdateConfig();

// A version text as four numbers, most significant first: one to four parts of decimal digits
// separated by dots, missing parts 0. Empty for anything else ("", "2.0-beta", "1..2").
std::optional<std::array<std::uint32_t, 4>> ParseVersionText(const QString& text);
// `candidate` is a version and greater than `current`; a current text that is not a version
// counts as 0.0.0.0, a candidate that is not one is never newer.
bool IsNewerVersion(const QString& candidate, const QString& current);
// An automatic check stays quiet about a reply whose latest version is not newer than the one
// the user chose to skip; a manual check always shows it.
bool IsVersionSkipped(bool manual, const QString& skipVersion, const QString& latestVersion);

// Whole days from the last check to today's midnight, halves rounded to even.
std::int64_t DaysSinceLastCheck(TDateTime now, TDateTime lastCheck);
// An automatic check runs when the period is positive and at least that many days have passed;
// a last check in the future (a clock set back) does not hold checks off.
bool IsAutomaticCheckDue(std::int32_t period, TDateTime lastCheck, TDateTime now);

// The stored form of an update address (Base64 of its UTF-8 text) and back: a stored value
// whose decoding does not begin with "https://" or "http://" is taken as it stands.
QString ScrambleUpdateUrl(const QString& url);
QString UnscrambleUpdateUrl(const QString& stored);
// A pattern holds exactly three "%s" and no other "%" directive than "%%".
bool IsValidUpdateUrlPattern(const QString& pattern);
// The pattern with the product identifier, the version and the third text (each URL-encoded);
// empty unless the pattern is valid and the result is an https address with a host.
QString FormatUpdateUrl(const QString& pattern, const QString& productId, const QString& version,
                        const QString& third);

// What a check does.
enum class TUpdateCheckAction {
    None,     // no check: not due, or no address is set for an automatic check
    Fail,     // tell the user the text of MessageKey; nothing is asked
    Request,  // ask Url
};

struct TUpdateCheckPlan {
    TUpdateCheckAction Action = TUpdateCheckAction::None;
    QString Url;
    QString MessageKey;
    // An automatic check that was due records its time, whatever the outcome.
    bool RecordCheckTime = false;
};

// Decides a check from the settings. Each outcome other than a request is logged.
TUpdateCheckPlan PlanUpdateCheck(const TConfig& config, bool manual, const QString& productId,
                                 const QString& version, const QString& third, TDateTime now);
// Writes [System] LastUpdateTime; a failed write is logged and answers false.
bool RecordUpdateCheckTime(const TConfig& config, TDateTime now);
// [System] SkipVersion := the version, unless it is empty. False when nothing was written.
bool SkipUpdateVersion(const TConfig& config, const QString& version);
// Whether the reply is shown: not when an automatic check finds the skipped version.
bool ShouldShowUpdateReply(const TConfig& config, bool manual, const QString& latestVersion);

// The setup downloaded before ([DownloadedUpdate] SetupFile) when it can be opened instead of
// downloading again: its version ([DownloadedUpdate] Version) is newer than the running one, not
// older than the reply's latest, the file still exists and it still passes its check with `key`
// against the digest and signature kept with it ([DownloadedUpdate] ExeSha256, ExeSignature).
// Empty otherwise.
QString ReusableDownloadedSetup(const TConfig& config, const QString& currentVersion,
                                const QString& latestVersion, const TUpdateKey& key);
// Keeps a finished, verified download: [DownloadedUpdate] ConfirmUrl (the reply's Confirm),
// Version (its latest version), ExeSha256, ExeSignature, AutoInstall (false) and SetupFile.
// Raises EIniError when the settings cannot be written.
void RecordDownloadedSetup(const TConfig& config, const TUpdateResponse& reply,
                           const QString& setupFile);
