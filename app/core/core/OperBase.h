// The persisted option records of the output and update settings: TOperBase and its
// descendants, each read from the program's settings (AppConfig) when created.
//
// Save writes a record's keys with one replacement of the settings file and raises EIniError
// when the file cannot be written. Destructors never write: the application object saves the
// records in an explicit step at exit (SaveOptionRecords over TLiveUpdate, then
// TOutput::SaveOrder()), so that a failure is reported and the other records still save.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "vcl/Strings.h"

class TPathMgr;
class TSecretStore;

// The settings value of the live update's check period, in days.
inline constexpr std::int32_t DefaultUpdatePeriod = 7;

class TOperBase {
public:
    virtual ~TOperBase() = default;
    TOperBase(const TOperBase&) = delete;
    TOperBase& operator=(const TOperBase&) = delete;

    virtual void Load() {}
    virtual void Save() {}

protected:
    TOperBase() = default;
};

class TLiveUpdate : public TOperBase {
public:
    // `enabled` is the customization's "EnableUpdate" value; it is not stored in the settings.
    explicit TLiveUpdate(bool enabled);

    void Load() override;
    void Save() override;

    bool Enabled = false;
    bool AutoUpdate = true;
    std::int32_t UpdatePeriod = DefaultUpdatePeriod;
};

// The file output's settings, section "Format"; TDevice keeps the same keys under "Device".
class TFormat : public TOperBase {
public:
    explicit TFormat(const TPathMgr& paths);

    void Load() override;
    void Save() override;

    const QString& SectionName() const { return m_section; }

    std::int32_t ProfileIndex = 0;
    QString VideoName;
    std::int32_t VideoType = 0;
    QString VideoFolder;

protected:
    TFormat(const TPathMgr& paths, QString section);

    const TPathMgr& m_paths;

private:
    QString m_section;
};

class TDevice : public TFormat {
public:
    explicit TDevice(const TPathMgr& paths);
};

// The site's addresses and the developer key the uploads are sent with, when the settings name
// none.
extern const QString DefaultDeveloperKey;
extern const QString DefaultLoginUrl;
extern const QString DefaultUploadUrl;
extern const QString DefaultCategoryUrl;

// The video site's settings, section "YouTobe" (spelled so in the file), and its accounts,
// section [Accounts] (one key per account, "Account" + index, holding the name). Passwords are
// plain in memory and never written to the file: they live in the program's secret store
// (SecretStore.h) under their account names, and where no store answers they last only the run.
// One password is kept per name: the current account's password, when there is one, is the one
// kept for its name. An older file's enciphered passwords ([YouTobe] Password, the text after the
// first "=" of an [Accounts] value) are read once when loading, put into the store and removed
// from the file. The site's addresses and the developer key are read only: they are set by
// editing the file, a blank value means the default, and Save leaves them as they stand.
class TYouTube : public TOperBase {
public:
    // The passwords go to and come from the store that is the program's at this moment.
    explicit TYouTube(const TPathMgr& paths);

    void Load() override;
    void Save() override;

    // The account names, with an older file's passwords.
    void LoadAccounts();
    // Keeps the passwords in the store (and forgets there the accounts that went), then writes
    // the account names.
    void SaveAccounts();
    // The temp folder + "YouTube.mp4": the file converted for upload.
    QString GetTempOutputFile() const;

    QString Account;
    TStringList AccountNames;
    QString Password;
    TStringList AccountPasswords;
    QString Category;
    // The category's term as the site's feed names it (not saved; the output page sets it).
    QString CategoryTerm;
    QString Title;
    QString Description;
    QString Tags;
    bool PersonalMovie = true;
    std::uint8_t VideoType = 0;
    // The key sent with every upload request; a secret, never logged.
    QString DeveloperKey;
    QString LoginUrl;
    QString UploadUrl;
    QString CategoryUrl;

private:
    // The passwords the file does not hold come from the store; the ones it holds go into the
    // store and leave the file.
    void LoadKeptPasswords();
    // Puts into the store what changed since it was last read or written.
    void KeepPasswords();
    // Rewrites the file without its passwords; a refused write is logged (the next save tries
    // again).
    void RemovePasswordsFromFile();

    const TPathMgr& m_paths;
    TSecretStore& m_secrets;
    // What the store holds for this record: account name -> password.
    std::map<QString, QString> m_kept;
    // Whether the file held passwords when it was loaded.
    bool m_fileHeldPasswords = false;
};

class TDVD : public TOperBase {
public:
    explicit TDVD(const TPathMgr& paths);

    void Load() override;
    void Save() override;

    // The disc folder (normalised) + "Slide.mpg" when that folder exists, else empty.
    QString GetOutputFile() const;

    QString DVDLabel;
    std::uint8_t DVDType = 0;
    std::uint8_t VideoQuality = 0;
    std::uint8_t TVStandard = 0;
    QString DVDFolder;
    bool BurnToDVD = true;
    QString BurnDevice;
    bool CreateISO = false;

private:
    const TPathMgr& m_paths;
};

// The texts the output records fill in themselves, in one language: the video name (of both
// video names and of the site's title) and the disc label.
struct TOutputTexts {
    QString VideoName;
    QString DVDLabel;
    friend bool operator==(const TOutputTexts&, const TOutputTexts&) = default;
};
// The current language's: the texts of "INF_VideoName" and "INF_DVDLabel".
TOutputTexts LanguageOutputTexts();

// The output choice, section "Output", owning the four output records (created in the order
// device, format, video site, disc, each loading itself).
class TOutput : public TOperBase {
public:
    explicit TOutput(const TPathMgr& paths);

    void Load() override;
    void Save() override;

    // The texts a new project starts with: both video names and the site title the text of
    // "INF_VideoName", description and tags empty, the disc label the text of "INF_DVDLabel".
    void ResetTexts();
    // After a change of language: each text that holds what `before` fills in takes what `after`
    // fills in; a text the user typed stays.
    void FollowLanguage(const TOutputTexts& before, const TOutputTexts& after);
    // Saves the four records, then this one, with one write of the settings file; a failure
    // raises.
    void SaveAll();
    // The records in the order they save at exit: device, format, video site, disc, this one.
    std::vector<TOperBase*> SaveOrder();

    // 0 file, 1 video site, 2 disc, 3 mobile device.
    std::int32_t OutputType = 0;
    // Whether the output being made has a picture (not saved; the output page sets it for the
    // progress window, which shows frames only then).
    bool HasVideo = false;
    std::unique_ptr<TDevice> Device;
    std::unique_ptr<TFormat> Format;
    std::unique_ptr<TYouTube> YouTube;
    std::unique_ptr<TDVD> DVD;
};

// Saves the records in order with one replacement of the settings file for all of them. A record
// whose Save raises is handed to `failed` and the others still save; a refused replacement is
// handed to `failed` once. Answers whether everything was written.
bool SaveOptionRecords(const std::vector<TOperBase*>& records,
                       const std::function<void(std::exception_ptr)>& failed);
