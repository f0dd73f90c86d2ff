/*
 * Holds the program's output, publishing and update options and moves them between memory and the
 * settings file. The records load themselves in their constructors, and Save writes their fields
 * back. TOutput owns the device, format, video site and DVD records and saves them, itself last,
 * inside one outer batch. The video site record splits its data: names and texts go to the
 * settings file, passwords to the secret store, and passwords still found in the file are taken
 * out while loading.
 */
#include "core/OperBase.h"

#include <QFileInfo>

#include "core/AppLog.h"
#include "core/Folders.h"
#include "core/PathMgr.h"
#include "core/SecretStore.h"
#include "core/SettingsCipher.h"
#include "core/SysConfigs.h"
#include "kqcontrols/LanguageMgr.h"

namespace {

const QString SystemSection = QStringLiteral("System");
// The spelling is the section's name in stored settings files; with another one, saved values
// would no longer be found.
const QString YouTubeSection = QStringLiteral("YouTobe");
const QString AccountsSection = QStringLiteral("Accounts");
const QString DVDSection = QStringLiteral("DVD");

// Asked for at each call and not kept in a constant, so the text follows the language in force at
// that moment.
QString VideoNameText() {
    return GetLangText(QStringLiteral("INF_VideoName"));
}
QString DVDLabelText() {
    return GetLangText(QStringLiteral("INF_DVDLabel"));
}

// The stored text, or the default when it is blank.
QString ReadNonBlank(const QString& section, const QString& key, const QString& defaultValue) {
    QString value = AppConfig.ReadString(section, key, defaultValue);
    // Only the test trims: a value of blanks gives the default, while a name with blanks around it
    // comes back unchanged.
    return value.trimmed().isEmpty() ? defaultValue : value;
}

// The stored folder when it exists, else the default.
QString ReadExistingFolder(const QString& section, const QString& key,
                           const QString& defaultFolder) {
    QString folder = AppConfig.ReadString(section, key, defaultFolder);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : defaultFolder;
}

std::uint8_t ReadByte(const QString& section, const QString& key) {
    // The cast keeps the low eight bits, so a stored 257 reads as 1.
    return static_cast<std::uint8_t>(AppConfig.ReadInteger(section, key, 0));
}

}  // namespace

const QString DefaultDeveloperKey = QStringLiteral(
    "Qm7vTz2Lk9Rw4Xp1Nd8Hs3Jc6Fb0Gy5Ut-Ve_Wa2Ko7Mi4Lq9Pn1Rx8Sz3Tb6Uc0Vd5We-Xf_"
    "Yg2Zh7Ai4Bj9Ck1Dl8Em3Fn6G");
const QString DefaultLoginUrl =
    QStringLiteral("https://video.example/youtube/accounts/ClientLogin");
const QString DefaultUploadUrl =
    QStringLiteral("https://video.example/resumable/feeds/api/users/default/uploads");
const QString DefaultCategoryUrl = QStringLiteral("https://video.example/categories.cat");

// Enabled comes from the caller alone; Load and Save do not touch it.
TLiveUpdate::TLiveUpdate(bool enabled) : Enabled(enabled) {
    Load();
}

void TLiveUpdate::Load() {
    AutoUpdate = AppConfig.ReadBool(SystemSection, QStringLiteral("AutoUpdate"), true);
    UpdatePeriod =
        AppConfig.ReadInteger(SystemSection, QStringLiteral("UpdatePeriod"), DefaultUpdatePeriod);
}

void TLiveUpdate::Save() {
    TIniBatch batch(AppConfig.FileName);
    AppConfig.WriteBool(SystemSection, QStringLiteral("AutoUpdate"), AutoUpdate);
    AppConfig.WriteInteger(SystemSection, QStringLiteral("UpdatePeriod"), UpdatePeriod);
    batch.Commit();
}

TFormat::TFormat(const TPathMgr& paths) : TFormat(paths, QStringLiteral("Format")) {}

TFormat::TFormat(const TPathMgr& paths, QString section)
    : m_paths(paths), m_section(std::move(section)) {
    // Load uses both members, so it can run only once they are initialized.
    Load();
}

void TFormat::Load() {
    ProfileIndex = AppConfig.ReadInteger(m_section, QStringLiteral("ProfileIndex"), 0);
    VideoName = ReadNonBlank(m_section, QStringLiteral("VideoName"), VideoNameText());
    VideoType = AppConfig.ReadInteger(m_section, QStringLiteral("VideoType"), 0);
    // A folder deleted since the last save is replaced by the output path, and the next Save then
    // stores that path.
    VideoFolder =
        ReadExistingFolder(m_section, QStringLiteral("VideoFolder"), m_paths.GetOutputPath());
}

void TFormat::Save() {
    TIniBatch batch(AppConfig.FileName);
    AppConfig.WriteInteger(m_section, QStringLiteral("ProfileIndex"), ProfileIndex);
    AppConfig.WriteString(m_section, QStringLiteral("VideoName"), VideoName);
    AppConfig.WriteInteger(m_section, QStringLiteral("VideoType"), VideoType);
    AppConfig.WriteString(m_section, QStringLiteral("VideoFolder"), VideoFolder);
    batch.Commit();
}

// The same fields and the same Load and Save as TFormat, kept in another section so that the two
// records do not overwrite each other.
TDevice::TDevice(const TPathMgr& paths) : TFormat(paths, QStringLiteral("Device")) {}

TYouTube::TYouTube(const TPathMgr& paths) : m_paths(paths), m_secrets(ProgramSecretStore()) {
    Load();
}

void TYouTube::Load() {
    const QString& s = YouTubeSection;
    Account = AppConfig.ReadString(s, QStringLiteral("Account"), QString());
    const QString filePassword = AppConfig.ReadString(s, QStringLiteral("Password"), QString());
    Password = DecryptText(filePassword, SettingsCipherKey());
    Category = AppConfig.ReadString(s, QStringLiteral("Category"), QString());
    Title = AppConfig.ReadString(s, QStringLiteral("Title"), VideoNameText());
    Description = AppConfig.ReadString(s, QStringLiteral("Description"), QString());
    Tags = AppConfig.ReadString(s, QStringLiteral("Tags"), QString());
    PersonalMovie = AppConfig.ReadBool(s, QStringLiteral("PersonalMovie"), true);
    VideoType = ReadByte(s, QStringLiteral("VideoType"));
    DeveloperKey = ReadNonBlank(s, QStringLiteral("DeveloperKey"), DefaultDeveloperKey);
    LoginUrl = ReadNonBlank(s, QStringLiteral("LoginUrl"), DefaultLoginUrl);
    UploadUrl = ReadNonBlank(s, QStringLiteral("UploadUrl"), DefaultUploadUrl);
    CategoryUrl = ReadNonBlank(s, QStringLiteral("CategoryUrl"), DefaultCategoryUrl);
    // LoadAccounts resets m_fileHeldPasswords, so the main password found in the file may be
    // counted only after it.
    LoadAccounts();
    m_fileHeldPasswords = m_fileHeldPasswords || !filePassword.isEmpty();
    // Last on purpose: it fills the gaps left by the file and may rewrite the accounts at once,
    // which needs the names and passwords already loaded.
    LoadKeptPasswords();
}

void TYouTube::Save() {
    const QString& s = YouTubeSection;
    TIniBatch batch(AppConfig.FileName);
    AppConfig.WriteString(s, QStringLiteral("Account"), Account);
    // The password is erased and not written back; SaveAccounts below passes it to the secret
    // store through KeepPasswords.
    AppConfig.EraseKey(s, QStringLiteral("Password"));
    AppConfig.WriteString(s, QStringLiteral("Category"), Category);
    AppConfig.WriteString(s, QStringLiteral("Title"), Title);
    AppConfig.WriteString(s, QStringLiteral("Description"), Description);
    AppConfig.WriteString(s, QStringLiteral("Tags"), Tags);
    AppConfig.WriteBool(s, QStringLiteral("PersonalMovie"), PersonalMovie);
    AppConfig.WriteInteger(s, QStringLiteral("VideoType"), VideoType);
    // The developer key and the three addresses that Load reads are not written by Save, so their
    // entries in the file stay as they are.
    SaveAccounts();
    batch.Commit();
}

void TYouTube::LoadAccounts() {
    AccountNames.Clear();
    AccountPasswords.Clear();
    m_fileHeldPasswords = false;
    TStringList values;
    IniReadSectionValues(AppConfig.FileName, AccountsSection, values, true);
    const QString key = SettingsCipherKey();
    for (std::int32_t i = 0; i < values.Count(); ++i) {
        QString value = values.Get(i);
        qsizetype equals = value.indexOf(u'=');
        // The text ann=X7 gives the name ann and the cipher text X7. Plain ann, the form
        // SaveAccounts writes, gives an empty password, which LoadKeptPasswords may fill later.
        const QString cipher = equals < 0 ? QString() : value.mid(equals + 1);
        AccountNames.Add(equals < 0 ? value : value.left(equals));
        // Added together with the name, even when empty: the two lists belong together by index.
        AccountPasswords.Add(DecryptText(cipher, key));
        // Tests the cipher text, not the decrypted one, so a password that cannot be decrypted is
        // still noticed and removed from the file.
        m_fileHeldPasswords = m_fileHeldPasswords || !cipher.isEmpty();
    }
}

void TYouTube::SaveAccounts() {
    // Passwords go to the store before the section that may still hold them is erased.
    KeepPasswords();
    TIniBatch batch(AppConfig.FileName);
    // Erased as a whole because the keys are numbered: going from three accounts to two would
    // otherwise leave the old Account2 behind.
    AppConfig.EraseSection(AccountsSection);
    for (std::int32_t i = 0; i < AccountNames.Count(); ++i)
        AppConfig.WriteString(AccountsSection, QStringLiteral("Account") + QString::number(i),
                              AccountNames.Get(i));
    batch.Commit();
}

void TYouTube::LoadKeptPasswords() {
    m_kept.clear();
    QStringList names{Account};
    for (std::int32_t i = 0; i < AccountNames.Count(); ++i) names.append(AccountNames.Get(i));
    // An account without a name has no entry to look up, and the current account usually stands in
    // the list as well, so one lookup for each name is enough.
    names.removeAll(QString());
    names.removeDuplicates();
    // The store is asked whether it answers only when there is a name to look up.
    if (!names.isEmpty() && m_secrets.Answers()) {
        for (const QString& name : names) {
            const QString password = m_secrets.Lookup(name);
            if (!password.isEmpty()) m_kept[name] = password;
        }
    }
    const auto kept = [this](const QString& name) {
        // Searches with find because indexing the map would insert an empty entry for an unknown
        // name, and KeepPasswords compares this map as a whole.
        auto found = m_kept.find(name);
        return found == m_kept.end() ? QString() : found->second;
    };
    // A password from the file goes before the stored one. KeepPasswords sees the difference later
    // and updates the store.
    if (Password.isEmpty()) Password = kept(Account);
    for (std::int32_t i = 0; i < AccountPasswords.Count(); ++i) {
        if (AccountPasswords.Get(i).isEmpty()) AccountPasswords.Put(i, kept(AccountNames.Get(i)));
    }
    // Must follow the filling above. The removal runs KeepPasswords, which deletes stored entries
    // that have no password in memory; run earlier, it would delete those just looked up.
    if (m_fileHeldPasswords) RemovePasswordsFromFile();
}

void TYouTube::KeepPasswords() {
    std::map<QString, QString> wanted;
    // Empty passwords are left out, so clearing one in memory removes its entry from the store at
    // the next save.
    for (std::int32_t i = 0; i < AccountNames.Count() && i < AccountPasswords.Count(); ++i) {
        if (!AccountPasswords.Get(i).isEmpty())
            wanted[AccountNames.Get(i)] = AccountPasswords.Get(i);
    }
    // Put in after the list, so the current password wins when its account is listed too.
    if (!Password.isEmpty()) wanted[Account] = Password;
    wanted.erase(QString());
    // Nothing changed means no write to the store. When the store does not answer, m_kept stays as
    // it was, so the next save sees the same difference and tries again.
    if (wanted == m_kept || !m_secrets.Answers()) return;
    // Only differences reach the store. With a=1 and b=2 kept and a=1 and c=3 wanted, b is
    // removed, c is stored and a is left alone.
    for (const auto& [name, password] : m_kept) {
        if (!wanted.count(name)) m_secrets.Remove(name);
    }
    for (const auto& [name, password] : wanted) {
        auto found = m_kept.find(name);
        if (found == m_kept.end() || found->second != password) m_secrets.Store(name, password);
    }
    m_kept = std::move(wanted);
}

void TYouTube::RemovePasswordsFromFile() {
    // Without a store the passwords still leave the file; they remain in this object's fields
    // until it is loaded again or destroyed.
    if (!m_secrets.Answers())
        WriteLog(QStringLiteral("The settings file's video site passwords are removed from it; no "
                                "Secret Service answers to keep them"),
                 llWarning);
    try {
        // The outer batch joins the erased key with the batch SaveAccounts opens, so both changes
        // reach the file together.
        TIniBatch batch(AppConfig.FileName);
        AppConfig.EraseKey(YouTubeSection, QStringLiteral("Password"));
        SaveAccounts();
        batch.Commit();
        // Reached only when the commit threw nothing; after an EIniError the flag stays set and
        // the log says that the passwords remain.
        m_fileHeldPasswords = false;
    } catch (const EIniError& error) {
        WriteLog(QStringLiteral("The video site passwords stay in the settings file: ") +
                     error.Message(),
                 llError);
    }
}

QString TYouTube::GetTempOutputFile() const {
    return m_paths.GetTempFile(QStringLiteral("YouTube.mp4"));
}

TDVD::TDVD(const TPathMgr& paths) : m_paths(paths) {
    Load();
}

void TDVD::Load() {
    const QString& s = DVDSection;
    DVDLabel = ReadNonBlank(s, QStringLiteral("DVDLabel"), DVDLabelText());
    DVDType = ReadByte(s, QStringLiteral("DVDType"));
    VideoQuality = ReadByte(s, QStringLiteral("VideoQuality"));
    TVStandard = ReadByte(s, QStringLiteral("TVStandard"));
    DVDFolder = NormalizeFolderPath(
        ReadExistingFolder(s, QStringLiteral("DVDFolder"), m_paths.GetOutputPath()));
    BurnToDVD = AppConfig.ReadBool(s, QStringLiteral("BurnToDVD"), true);
    BurnDevice = AppConfig.ReadString(s, QStringLiteral("BurnDevice"), QString());
    CreateISO = AppConfig.ReadBool(s, QStringLiteral("CreateISO"), false);
}

void TDVD::Save() {
    const QString& s = DVDSection;
    TIniBatch batch(AppConfig.FileName);
    AppConfig.WriteString(s, QStringLiteral("DVDLabel"), DVDLabel);
    AppConfig.WriteInteger(s, QStringLiteral("DVDType"), DVDType);
    AppConfig.WriteInteger(s, QStringLiteral("VideoQuality"), VideoQuality);
    AppConfig.WriteInteger(s, QStringLiteral("TVStandard"), TVStandard);
    AppConfig.WriteString(s, QStringLiteral("DVDFolder"), DVDFolder);
    AppConfig.WriteBool(s, QStringLiteral("BurnToDVD"), BurnToDVD);
    AppConfig.WriteString(s, QStringLiteral("BurnDevice"), BurnDevice);
    AppConfig.WriteBool(s, QStringLiteral("CreateISO"), CreateISO);
    batch.Commit();
}

QString TDVD::GetOutputFile() const {
    // Checked again here because the folder may have vanished since Load. Callers have to take an
    // empty text as no usable file.
    if (DVDFolder.isEmpty() || !QFileInfo(DVDFolder).isDir()) return QString();
    // The file name is appended directly, so this relies on NormalizeFolderPath ending the folder
    // with a separator.
    return NormalizeFolderPath(DVDFolder) + QStringLiteral("Slide.mpg");
}

// A snapshot in the current language. FollowLanguage needs one taken before the language changes
// and one taken after.
TOutputTexts LanguageOutputTexts() {
    return TOutputTexts{VideoNameText(), DVDLabelText()};
}

TOutput::TOutput(const TPathMgr& paths) {
    // Reads the output type alone; the four records below load their own sections as they are
    // built.
    Load();
    Device = std::make_unique<TDevice>(paths);
    Format = std::make_unique<TFormat>(paths);
    YouTube = std::make_unique<TYouTube>(paths);
    DVD = std::make_unique<TDVD>(paths);
}

void TOutput::Load() {
    OutputType = AppConfig.ReadInteger(QStringLiteral("Output"), QStringLiteral("OutputType"), 0);
}

void TOutput::Save() {
    AppConfig.WriteInteger(QStringLiteral("Output"), QStringLiteral("OutputType"), OutputType);
}

// Changes the records in memory only; the settings file keeps the old texts until they are saved.
void TOutput::ResetTexts() {
    Device->VideoName = VideoNameText();
    Format->VideoName = VideoNameText();
    YouTube->Title = VideoNameText();
    YouTube->Description.clear();
    YouTube->Tags.clear();
    DVD->DVDLabel = DVDLabelText();
}

void TOutput::FollowLanguage(const TOutputTexts& before, const TOutputTexts& after) {
    // A text is replaced only while it still equals the old language's default. With Video before
    // and Film after, Video becomes Film, but a title such as Holiday, typed by the user, stays.
    const auto follow = [](QString& text, const QString& filled, const QString& now) {
        if (text == filled) text = now;
    };
    follow(Device->VideoName, before.VideoName, after.VideoName);
    follow(Format->VideoName, before.VideoName, after.VideoName);
    follow(YouTube->Title, before.VideoName, after.VideoName);
    follow(DVD->DVDLabel, before.DVDLabel, after.DVDLabel);
}

void TOutput::SaveAll() {
    // One replacement of the settings file for all the records (each flushed to the disk before it
    // takes the old file's place), not one for each.
    TIniBatch batch(AppConfig.FileName);
    for (TOperBase* record : SaveOrder()) record->Save();
    batch.Commit();
}

std::vector<TOperBase*> TOutput::SaveOrder() {
    // These pointers do not own the records and must not outlive this object.
    return {Device.get(), Format.get(), YouTube.get(), DVD.get(), this};
}

bool SaveOptionRecords(const std::vector<TOperBase*>& records,
                       const std::function<void(std::exception_ptr)>& failed) {
    bool saved = true;
    auto attempt = [&](const std::function<void()>& step) {
        // Each step is caught by itself, so one failing record does not keep the others from being
        // saved. The callback runs inside the handler, where the current exception is still
        // available.
        try {
            step();
        } catch (...) {
            saved = false;
            failed(std::current_exception());
        }
    };
    TIniBatch batch(AppConfig.FileName);
    for (TOperBase* record : records) attempt([record] { record->Save(); });
    // Tried even after a record failed, so the changes of the others still reach the file. A
    // failing commit is reported the same way and also makes the result false.
    attempt([&batch] { batch.Commit(); });
    return saved;
}
