/*
 * Builds the option records, the path manager and the notification switches on a settings file in
 * the fixture's folder and checks what reaches the disk and the fake password store. The records
 * load while they are constructed, so a test first writes the file or saves one set of records and
 * then builds another to see what comes back. They all share the global AppConfig and the language
 * manager's selected language, which supplies the default texts, so both must be set before a
 * record is built. Later tests use the same set-up for folders, temporary files, failing saves and
 * the number of file replacements.
 */
#include <QFileInfo>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "FakeSecretStore.h"
#include "core/AppLog.h"
#include "core/IniUtils.h"
#include "core/Notifications.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "core/SettingsCipher.h"
#include "journa/Journa.h"
#include "kqcontrols/LanguageMgr.h"

namespace {

using configtest::PathText;
using configtest::SettingsTest;
using configtest::TFakeSecretStore;

// Fixture with a language of its own, whose disc label "My Disc" differs from the shipped "My
// DVD", so a test can tell which language a default text came from.
class RecordsTest : public SettingsTest {
protected:
    // The order matters: the language file must exist before it is loaded, and the language must
    // be selected before a test builds a TOutput, which takes its default texts from it.
    RecordsTest() {
        std::filesystem::create_directories(folder / "Languages");
        testsupport::WriteFileBytes(
            folder / "Languages" / "TST.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<LanguageResource Id=\"TST\" name=\"Test\"><Strings>"
            "<INF_VideoName>My Video</INF_VideoName><INF_DVDLabel>My Disc</INF_DVDLabel>"
            "</Strings><Forms/></LanguageResource>");
        LanguageMgr()->LoadLanguages(PathText(folder / "Languages") + "/*.xml");
        LanguageMgr()->SelectLanguage("TST");
        paths = std::make_unique<TPathMgr>(Data());
    }

    // Ends with a slash because folder names are appended to it directly, here and in the expected
    // values.
    QString Data() const { return PathText(folder / "data") + u'/'; }
    QString Output() const { return Data() + "Output/"; }

    // Whether the settings file holds the password, plain or enciphered.
    bool IniHolds(const QString& password) const {
        // Looks for the plain text and for what EncryptText gives with the settings key. The
        // second search can match only if the same text and key encipher to the same result again.
        const std::string ini = IniBytes();
        return ini.find(password.toStdString()) != std::string::npos ||
               ini.find(EncryptText(password, SettingsCipherKey()).toStdString()) !=
                   std::string::npos;
    }

    std::unique_ptr<TPathMgr> paths;
    TFakeSecretStore secrets;
    // Declared after the store it refers to: members are destroyed in reverse order, so the scope
    // ends while the store still exists. Both are ready before the constructor body runs.
    TSecretStoreScope secretsScope{secrets};
};

// No settings are written first, so each value here is the one a record falls back to when its key
// is absent.
TEST_F(RecordsTest, EmptySettingsGiveTheDocumentedDefaults) {
    TLiveUpdate update(true);
    EXPECT_TRUE(update.Enabled);
    EXPECT_TRUE(update.AutoUpdate);
    EXPECT_EQ(update.UpdatePeriod, 7);
    TOutput output(*paths);
    EXPECT_EQ(output.OutputType, 0);
    // The cast gives both elements of the braced list one type, which the loop needs to check the
    // shared TFormat fields of Device and Format together.
    for (TFormat* format : {static_cast<TFormat*>(output.Device.get()), output.Format.get()}) {
        EXPECT_EQ(format->ProfileIndex, 0);
        EXPECT_EQ(format->VideoName, "My Video");
        EXPECT_EQ(format->VideoType, 0);
        EXPECT_EQ(format->VideoFolder, Output());
    }
    EXPECT_EQ(output.Device->SectionName(), "Device");
    EXPECT_EQ(output.Format->SectionName(), "Format");
    EXPECT_EQ(output.YouTube->Title, "My Video");
    EXPECT_TRUE(output.YouTube->PersonalMovie);
    EXPECT_EQ(output.YouTube->Password, "");
    EXPECT_EQ(output.YouTube->AccountNames.Count(), 0);
    EXPECT_EQ(output.DVD->DVDLabel, "My Disc");
    EXPECT_EQ(output.DVD->DVDFolder, Output());
    EXPECT_TRUE(output.DVD->BurnToDVD);
    EXPECT_FALSE(output.DVD->CreateISO);
    // The test never makes this folder itself; obtaining the default output path does.
    EXPECT_TRUE(QFileInfo(Output()).isDir());
    EXPECT_EQ(output.DVD->GetOutputFile(), Output() + "Slide.mpg");
}

TEST_F(RecordsTest, ShippedEnglishTextsNameNewVideosAndDiscs) {
    // Replaces the fixture's language with the shipped ones. The disc label then changes from "My
    // Disc" to "My DVD", which shows that the text is read from the selected language.
    LanguageMgr()->LoadLanguages(QStringLiteral(DATA_FOLDER "/Languages/*.xml"));
    ASSERT_TRUE(LanguageMgr()->SelectLanguage("ENG"));
    TOutput output(*paths);
    EXPECT_EQ(output.Format->VideoName, "My Video");
    EXPECT_EQ(output.YouTube->Title, "My Video");
    EXPECT_EQ(output.DVD->DVDLabel, "My DVD");
}

TEST_F(RecordsTest, RecordsComeBackAsSaved) {
    const QString videos = PathText(folder / "videos") + u'/';
    // The folder has to exist, because a stored folder that is missing gives way to the default
    // when the records load.
    std::filesystem::create_directories(folder / "videos");
    {
        // The inner scope destroys these records before the file is examined, so the second set
        // below can get its values only from the file and the store.
        TLiveUpdate update(false);
        update.AutoUpdate = false;
        update.UpdatePeriod = 30;
        update.Save();
        TOutput output(*paths);
        output.OutputType = 2;
        output.Device->ProfileIndex = 4;
        output.Device->VideoName = "Phone clip";
        output.Format->VideoType = 3;
        output.Format->VideoFolder = videos;
        output.YouTube->Account = "alice";
        // The equals sign, the space and the non-ASCII letter would each show a password that was
        // cut or wrongly encoded on its way through the store.
        output.YouTube->Password = "pa=ss wörd";
        output.YouTube->Category = "Travel";
        output.YouTube->Title = "Alps";
        output.YouTube->Description = "Two weeks";
        output.YouTube->Tags = "alps,summer";
        output.YouTube->PersonalMovie = false;
        output.YouTube->VideoType = 2;
        output.YouTube->AccountNames.Add("alice");
        output.YouTube->AccountPasswords.Add("pa=ss wörd");
        output.YouTube->AccountNames.Add("bob");
        // Names and passwords are parallel lists, so an account without a password still needs an
        // empty entry; otherwise carol's password would move to bob.
        output.YouTube->AccountPasswords.Add("");
        output.YouTube->AccountNames.Add("carol");
        output.YouTube->AccountPasswords.Add("a=b=c");
        output.DVD->DVDLabel = "HOLIDAY";
        output.DVD->DVDType = 1;
        output.DVD->VideoQuality = 2;
        output.DVD->TVStandard = 1;
        output.DVD->DVDFolder = videos;
        output.DVD->BurnToDVD = false;
        output.DVD->BurnDevice = "/dev/sr0";
        output.DVD->CreateISO = true;
        output.SaveAll();
    }
    const std::string ini = IniBytes();
    // This spelling is the section name in the file itself. Changing it would leave values that
    // are already saved unread.
    EXPECT_NE(ini.find("[YouTobe]\n"), std::string::npos);
    EXPECT_EQ(ini.find("Password"), std::string::npos) << ini;
    EXPECT_FALSE(IniHolds("pa=ss wörd")) << ini;
    EXPECT_FALSE(IniHolds("a=b=c")) << ini;
    EXPECT_NE(ini.find("[Accounts]\nAccount0=alice\nAccount1=bob\nAccount2=carol\n"),
              std::string::npos)
        << ini;
    // Three accounts give two entries: bob's empty password is not stored, and alice's, set both
    // as the page's account and in the list, is held once under her name.
    EXPECT_EQ(secrets.passwords,
              (std::map<QString, QString>{{"alice", "pa=ss wörd"}, {"carol", "a=b=c"}}));

    TLiveUpdate update(true);
    EXPECT_FALSE(update.AutoUpdate);
    EXPECT_EQ(update.UpdatePeriod, 30);
    TOutput output(*paths);
    EXPECT_EQ(output.OutputType, 2);
    EXPECT_EQ(output.Device->ProfileIndex, 4);
    EXPECT_EQ(output.Device->VideoName, "Phone clip");
    EXPECT_EQ(output.Format->VideoType, 3);
    EXPECT_EQ(output.Format->VideoFolder, videos);
    // This field was not changed before saving, so its default must survive the round trip beside
    // the changed ones.
    EXPECT_EQ(output.Format->VideoName, "My Video");
    const TYouTube& site = *output.YouTube;
    EXPECT_EQ(site.Account, "alice");
    EXPECT_EQ(site.Password, "pa=ss wörd");
    EXPECT_EQ(site.Category, "Travel");
    EXPECT_EQ(site.Title, "Alps");
    EXPECT_EQ(site.Description, "Two weeks");
    EXPECT_EQ(site.Tags, "alps,summer");
    EXPECT_FALSE(site.PersonalMovie);
    EXPECT_EQ(site.VideoType, 2);
    EXPECT_EQ(configtest::Joined(site.AccountNames), "alice|bob|carol");
    // The empty place between the two bars is bob's, so the passwords still line up with
    // "alice|bob|carol".
    EXPECT_EQ(configtest::Joined(site.AccountPasswords), "pa=ss wörd||a=b=c");
    const TDVD& disc = *output.DVD;
    EXPECT_EQ(disc.DVDLabel, "HOLIDAY");
    EXPECT_EQ(disc.DVDType, 1);
    EXPECT_EQ(disc.VideoQuality, 2);
    EXPECT_EQ(disc.TVStandard, 1);
    EXPECT_EQ(disc.DVDFolder, videos);
    EXPECT_FALSE(disc.BurnToDVD);
    EXPECT_EQ(disc.BurnDevice, "/dev/sr0");
    EXPECT_TRUE(disc.CreateISO);
}

TEST_F(RecordsTest, StoredValuesThatCannotServeFallBackToDefaults) {
    // Covers blank texts, folders that do not exist, a number too large for its field and a
    // password that cannot be deciphered. Each must be handled without disturbing its neighbours.
    WriteIni(
        "[Format]\nVideoName=   \nVideoFolder=/no/such/folder/\n"
        "[DVD]\nDVDLabel=\t\nDVDFolder=/no/such/folder\nDVDType=258\n"
        "[YouTobe]\nPassword=not hex\nTitle=\n");
    TOutput output(*paths);
    EXPECT_EQ(output.Format->VideoName, "My Video");
    EXPECT_EQ(output.Format->VideoFolder, Output());
    EXPECT_EQ(output.DVD->DVDLabel, "My Disc");
    EXPECT_EQ(output.DVD->DVDFolder, Output());
    // 258 is 0x102, and its low byte is 2.
    EXPECT_EQ(output.DVD->DVDType, 2) << "kept as a byte";
    EXPECT_EQ(output.YouTube->Password, "");
    // An empty title is kept as stored, unlike the blank video name and disc label above, which
    // turn into the language's texts.
    EXPECT_EQ(output.YouTube->Title, "");
}

TEST_F(RecordsTest, SiteAddressesAndKeyAreReadOnlySettingsWithDefaults) {
    // As long as the default key, whose length is checked at the end, but different from it, so
    // the two cannot be confused in the comparisons.
    const std::string key(98, 'k');
    // Each row gives the file's text and the four values expected from it. The last row mixes a
    // key holding a space, an empty address and two absent ones, which all lead to the defaults.
    const struct {
        const char* what;
        std::string ini;
        std::string key, login, upload, categories;
    } cases[] = {
        {"none stored", "", DefaultDeveloperKey.toStdString(),
         "https://video.example/youtube/accounts/ClientLogin",
         "https://video.example/resumable/feeds/api/users/default/uploads",
         "https://video.example/categories.cat"},
        {"stored",
         "[YouTobe]\nDeveloperKey=" + key +
             "\nLoginUrl=https://a.example/in\nUploadUrl=https://b.example/up\n"
             "CategoryUrl=https://c.example/cat\n",
         key, "https://a.example/in", "https://b.example/up", "https://c.example/cat"},
        {"blank", "[YouTobe]\nDeveloperKey= \nLoginUrl=\n", DefaultDeveloperKey.toStdString(),
         DefaultLoginUrl.toStdString(), DefaultUploadUrl.toStdString(),
         DefaultCategoryUrl.toStdString()},
    };
    for (const auto& c : cases) {
        WriteIni(c.ini);
        TOutput output(*paths);
        const TYouTube& site = *output.YouTube;
        EXPECT_EQ(site.DeveloperKey.toStdString(), c.key) << c.what;
        EXPECT_EQ(site.LoginUrl.toStdString(), c.login) << c.what;
        EXPECT_EQ(site.UploadUrl.toStdString(), c.upload) << c.what;
        EXPECT_EQ(site.CategoryUrl.toStdString(), c.categories) << c.what;
        // Saving rewrites the section after the defaults were filled in, so a default key carried
        // along from memory would show up in the file.
        output.YouTube->Save();
        EXPECT_EQ(IniBytes().find("DeveloperKey=" + DefaultDeveloperKey.toStdString()),
                  std::string::npos)
            << c.what << ": the default key is not written to the file";
    }
    EXPECT_EQ(DefaultDeveloperKey.size(), 98);
}

TEST_F(RecordsTest, AccountsSplitAtTheFirstEqualsSign) {
    const QString key = SettingsCipherKey();
    // The settings file's own equals sign ends the key; the next one divides name from password.
    // So "Account2==" plus a cipher text is an empty name with a password, "Account3=dave=" is
    // dave with an empty one, and "Account0=plain name" is a name alone.
    WriteIni(
        "[Accounts]\nAccount0=plain name\nAccount1=carol=" + EncryptText("x=y", key).toStdString() +
        "\nAccount2==" + EncryptText("nameless", key).toStdString() + "\nAccount3=dave=\n");
    TOutput output(*paths);
    const TYouTube& site = *output.YouTube;
    // Stops the test here on a wrong count, since the loop below reads four entries by index.
    ASSERT_EQ(site.AccountNames.Count(), 4);
    const char* names[] = {"plain name", "carol", "", "dave"};
    const char* passwords[] = {"", "x=y", "nameless", ""};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(site.AccountNames.Get(i).toStdString(), names[i]);
        EXPECT_EQ(site.AccountPasswords.Get(i).toStdString(), passwords[i]);
    }
}

TEST_F(RecordsTest, SavingAccountsReplacesTheWholeSectionAndForgetsTheGoneInTheStore) {
    // "old" and "older" belong to accounts in the file. "elsewhere" does not, and saving must
    // leave it in the store.
    secrets.passwords = {{"old", "gone"}, {"older", "kept"}, {"elsewhere", "not ours"}};
    WriteIni("[Accounts]\nAccount0=old\nAccount1=older\nStray=x\n");
    TOutput output(*paths);
    TYouTube& site = *output.YouTube;
    // Three passwords come back because the key names do not matter on loading: "Stray=x" counts
    // as an account x, which has no password in the store.
    EXPECT_EQ(configtest::Joined(site.AccountPasswords), "gone|kept|");
    site.AccountNames.Delete(0);
    // Must mirror the deletion from the names, because an entry's position is all that ties a
    // password to its account.
    site.AccountPasswords.Delete(0);
    site.AccountNames.Add("new");
    site.AccountPasswords.Add("pw");
    site.SaveAccounts();
    TStringList values;
    AppConfig.ReadSectionValues("Accounts", values);
    // The entries are numbered afresh by position: older moves from 1 to 0, x loses its key Stray
    // and becomes 1, and new is 2.
    EXPECT_EQ(configtest::Joined(values), "Account0=older|Account1=x|Account2=new");
    // "old" left the list and so leaves the store as well, while "elsewhere" was never in the list
    // and stays.
    EXPECT_EQ(secrets.passwords, (std::map<QString, QString>{
                                     {"older", "kept"}, {"elsewhere", "not ours"}, {"new", "pw"}}));
    // The fake counts its writes, so saving an unchanged list again must leave this number as it
    // is.
    const int writes = secrets.writes;
    site.SaveAccounts();
    EXPECT_EQ(secrets.writes, writes) << "only changes reach the store";
}

// An older settings file keeps the passwords enciphered. Loading it moves them into the store
// (where one answers) and removes them from the file at once; where no store answers they are
// removed as well and last only this run, so the page asks again at the next start.
TEST_F(RecordsTest, OlderFilesPasswordsMoveIntoTheStoreAndLeaveTheFile) {
    const QString key = SettingsCipherKey();
    // Holds a password in both places where older files keep one: a key of its own for the page's
    // account, and the part after the name in an account entry. dave has an empty password and the
    // last entry has no equals sign at all.
    const std::string older =
        "[YouTobe]\nAccount=alice\nPassword=" + EncryptText("alice's", key).toStdString() +
        "\nTitle=Alps\n[Accounts]\nAccount0=carol=" + EncryptText("x=y", key).toStdString() +
        "\nAccount1=dave=\nAccount2=plain name\n";
    for (const bool answers : {true, false}) {
        secrets.passwords.clear();
        secrets.answers = answers;
        WriteIni(older);
        // Opens the file to group and others first, so that the 0600 found below must come from
        // the rewrite during loading.
        ASSERT_EQ(chmod(IniPath().c_str(), 0644), 0);
        {
            // Save is not called in this block, so whatever changes in the file comes from loading
            // the records. The passwords are usable in this run whether or not the store answers.
            TOutput output(*paths);
            const TYouTube& site = *output.YouTube;
            EXPECT_EQ(site.Password, "alice's");
            EXPECT_EQ(configtest::Joined(site.AccountPasswords), "x=y||");
        }
        const std::string ini = IniBytes();
        // The Password key is gone, carol's cipher text is cut off and dave loses the trailing
        // equals sign, while the other values keep their places.
        EXPECT_EQ(ini,
                  "[YouTobe]\nAccount=alice\nTitle=Alps\n\n[Accounts]\nAccount0=carol\n"
                  "Account1=dave\nAccount2=plain name\n");
        // The word struct is needed here because the function stat has the same name and hides the
        // type.
        struct stat status {};
        ASSERT_EQ(stat(IniPath().c_str(), &status), 0);
        // The mask leaves out the file type bits, so just the permissions are compared.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        const std::map<QString, QString> moved{{"alice", "alice's"}, {"carol", "x=y"}};
        const std::map<QString, QString> none;
        EXPECT_EQ(secrets.passwords, answers ? moved : none);

        const int writes = secrets.writes;
        TOutput again(*paths);
        // The file no longer holds the password, so without a store nothing is left to load and
        // the field is empty.
        EXPECT_EQ(again.YouTube->Password, answers ? "alice's" : "");
        EXPECT_EQ(configtest::Joined(again.YouTube->AccountNames), "carol|dave|plain name");
        EXPECT_EQ(configtest::Joined(again.YouTube->AccountPasswords), answers ? "x=y||" : "||");
        // The second load finds no password in the file, so it must neither write to the store nor
        // change the file.
        EXPECT_EQ(secrets.writes, writes) << "moved once";
        EXPECT_EQ(IniBytes(), ini);
    }
}

TEST_F(RecordsTest, ResetTextsGivesANewProjectsTexts) {
    TOutput output(*paths);
    output.Device->VideoName = output.Format->VideoName = output.YouTube->Title = "x";
    output.YouTube->Description = output.YouTube->Tags = output.DVD->DVDLabel = "y";
    // The category is not among the texts that ResetTexts sets back, so it must come through
    // unchanged.
    output.YouTube->Category = "kept";
    output.ResetTexts();
    EXPECT_EQ(output.Device->VideoName, "My Video");
    EXPECT_EQ(output.Format->VideoName, "My Video");
    EXPECT_EQ(output.YouTube->Title, "My Video");
    EXPECT_EQ(output.YouTube->Description, "");
    EXPECT_EQ(output.YouTube->Tags, "");
    EXPECT_EQ(output.DVD->DVDLabel, "My Disc");
    EXPECT_EQ(output.YouTube->Category, "kept");
}

// A change of language turns the texts the records filled in into the new language's; typed
// ones stay.
TEST_F(RecordsTest, TheFilledInTextsFollowALanguageChange) {
    TOutput output(*paths);
    // The texts are passed as pairs of video name and disc label, first those to look for and then
    // those to put in. They are written out here, so the fixture's selected language plays no part
    // in the replacement.
    const TOutputTexts english{"My Video", "My DVD"};
    const TOutputTexts german{"Mein Video", "Meine DVD"};
    output.Device->VideoName = output.YouTube->Title = "My Video";
    output.Format->VideoName = "Trip";
    output.DVD->DVDLabel = "My DVD";
    output.FollowLanguage(english, german);
    EXPECT_EQ(output.Device->VideoName, "Mein Video");
    EXPECT_EQ(output.YouTube->Title, "Mein Video");
    EXPECT_EQ(output.Format->VideoName, "Trip");
    EXPECT_EQ(output.DVD->DVDLabel, "Meine DVD");
    // The label now differs from the German text handed in as the old one, so the second call
    // takes it for a typed text and leaves it.
    output.DVD->DVDLabel = "Summer";
    output.FollowLanguage(german, english);
    EXPECT_EQ(output.Device->VideoName, "My Video");
    EXPECT_EQ(output.DVD->DVDLabel, "Summer");
    // Reads the language selected by the fixture, which FollowLanguage did not change, hence "My
    // Disc".
    EXPECT_EQ(LanguageOutputTexts(), (TOutputTexts{"My Video", "My Disc"}));
}

TEST_F(RecordsTest, SaveOfAnUnwritableFileRaisesAndDestroyingStaysQuiet) {
    // The name fits the usual limit of 255 bytes, so the file itself can be created, but it leaves
    // room for just five more. Saving to it must fail, and this does not depend on the user's
    // permissions.
    const auto path = folder / std::string(250, 'r');
    testsupport::WriteFileBytes(path, "[Output]\nOutputType=1\n");
    AppConfig.Init(PathText(path), "System");
    auto output = std::make_unique<TOutput>(*paths);
    auto update = std::make_unique<TLiveUpdate>(false);
    // Loading works; it is writing that fails.
    EXPECT_EQ(output->OutputType, 1);
    output->OutputType = 3;
    // The order starts with the device and ends with the TOutput itself. The pointers belong to
    // output and must not be used after it is reset below.
    std::vector<TOperBase*> order = output->SaveOrder();
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order.front(), output->Device.get());
    EXPECT_EQ(order.back(), output.get());
    for (TOperBase* record : order) EXPECT_THROW(record->Save(), EIniError);
    EXPECT_THROW(update->Save(), EIniError);
    // An exception that leaves a destructor normally ends the program, so destroying records that
    // could not be saved must not let one out.
    EXPECT_NO_THROW(output.reset());
    EXPECT_NO_THROW(update.reset());
    // The refused 3 never reaches the file, and the old content is intact.
    EXPECT_EQ(testsupport::ReadFileBytes(path), "[Output]\nOutputType=1\n");
}

TEST_F(RecordsTest, EachSaveIsOneReplacement) {
    TOutput output(*paths);
    TLiveUpdate update(true);
    // Written after the records were built, so they still hold "My Video" as the title. Finding
    // that in the file at the end proves that the save wrote the records' own values.
    WriteIni("[YouTobe]\nTitle=before\n");
    output.YouTube->AccountNames.Add("a");
    output.YouTube->AccountPasswords.Add("b");
    // Non-blocking, so that reading an emptied queue fails at once and ends the loop below instead
    // of waiting.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches the folder and not the file, because a watch on the file would stay with the old one
    // once another is renamed over it. It starts after WriteIni, so that write is not counted.
    ASSERT_GE(inotify_add_watch(watch, folder.Path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    // Each save replaces the file by renaming one finished temporary file over it.
    auto replacements = [&] {
        int count = 0;
        // The events are read in place, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) && std::string(event->name) == "Quellary.ini")
                    ++count;
                // Events vary in length: a fixed head is followed by len bytes for the name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    };
    // The page's values and its accounts lie in two sections, yet they must arrive in one
    // replacement.
    output.YouTube->Save();
    EXPECT_EQ(replacements(), 1);
    output.DVD->Save();
    EXPECT_EQ(replacements(), 1);
    update.Save();
    EXPECT_EQ(replacements(), 1);
    // Sets several switches, which also have to reach the file together.
    ResetNotifications();
    EXPECT_EQ(replacements(), 1);
    close(watch);
    EXPECT_NE(IniBytes().find("Title=My Video"), std::string::npos);
    EXPECT_NE(IniBytes().find("Account0=a\n"), std::string::npos);
    EXPECT_NE(IniBytes().find("[DVD]"), std::string::npos);
}

// A record whose save fails before writing anything.
class TFailingRecord : public TOperBase {
public:
    void Save() override { throw std::runtime_error("record refused"); }
};

TEST_F(RecordsTest, ExitSaveWritesEveryRecordOnceAndReportsEachFailure) {
    TLiveUpdate update(true);
    TOutput output(*paths);
    TFailingRecord failing;
    update.UpdatePeriod = 14;
    output.OutputType = 1;
    output.DVD->DVDLabel = "EXIT";
    // The failing record stands second, with records before and after it, so the checks show that
    // one failure does not keep the later ones from being saved.
    std::vector<TOperBase*> records{&update, &failing};
    for (TOperBase* record : output.SaveOrder()) records.push_back(record);
    std::vector<std::string> failures;
    // The error arrives as an exception pointer, whose message can be read only by throwing it
    // again.
    auto failed = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& caught) {
            failures.push_back(caught.what());
        }
    };
    EXPECT_FALSE(SaveOptionRecords(records, failed));
    EXPECT_EQ(failures, std::vector<std::string>{"record refused"});
    // The update period belongs to the record before the failing one, the two values after it to
    // records behind it.
    EXPECT_EQ(AppConfig.ReadInteger("System", "UpdatePeriod", 0), 14);
    EXPECT_EQ(AppConfig.ReadInteger("Output", "OutputType", 0), 1);
    EXPECT_EQ(AppConfig.ReadString("DVD", "DVDLabel", ""), "EXIT");

    failures.clear();
    // Index 1 is the failing record, so what remains can all be saved.
    records.erase(records.begin() + 1);
    EXPECT_TRUE(SaveOptionRecords(records, failed));
    EXPECT_TRUE(failures.empty());

    const auto unwritable = folder / std::string(250, 'u');
    testsupport::WriteFileBytes(unwritable, "");
    AppConfig.Init(PathText(unwritable), "System");
    EXPECT_FALSE(SaveOptionRecords(records, failed));
    // Six records are left, the update and the five from SaveOrder, yet the same unwritable file
    // is reported once.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Unable to write to " + unwritable.string());
}

// Uses the records' fixture unchanged, for its path manager and data folder; the name just groups
// the path tests.
class PathMgrTest : public RecordsTest {};

TEST_F(PathMgrTest, DefaultFoldersLieInTheDataFolderAndAreCreated) {
    EXPECT_EQ(paths->GetLogPath(), Data() + "log/");
    EXPECT_TRUE(QFileInfo(paths->GetLogPath()).isDir());
    // Pairs a getter with the folder it should give, so one loop can check the path and that
    // asking for it created the folder.
    struct Case {
        QString (TPathMgr::*getter)() const;
        const char* folder;
    };
    const Case cases[] = {
        {&TPathMgr::GetProjectPath, "Projects/"},
        {&TPathMgr::GetOutputPath, "Output/"},
        {&TPathMgr::GetTemplatesPath, "Templates/"},
        {&TPathMgr::GetTempPath, "Temp/"},
    };
    for (const Case& c : cases) {
        // Hides the fixture's folder inside the loop; c.folder is the expected name from the
        // table.
        QString folder = ((*paths).*c.getter)();
        EXPECT_EQ(folder, Data() + c.folder);
        EXPECT_TRUE(QFileInfo(folder).isDir()) << c.folder;
    }
    EXPECT_EQ(paths->GetCategoriesFile(), Data() + "Categories/categories.cat");
    // The folder is made, while the categories file itself need not exist.
    EXPECT_TRUE(QFileInfo(Data() + "Categories").isDir());
    qputenv("XDG_PICTURES_DIR", (folder.Path() / "pics").string().c_str());
    EXPECT_TRUE(paths->GetMediaPath().endsWith(u'/'));
    EXPECT_TRUE(paths->GetMusicPath().endsWith(u'/'));
    // The environment belongs to the whole process, so the variable is removed again before other
    // tests run.
    qunsetenv("XDG_PICTURES_DIR");
}

TEST_F(PathMgrTest, SettersWriteOnlyExistingFolders) {
    const QString elsewhere = PathText(folder / "elsewhere") + u'/';
    std::filesystem::create_directories(folder / "elsewhere");
    using Setter = void (TPathMgr::*)(const QString&) const;
    using Getter = QString (TPathMgr::*)() const;
    const std::pair<Setter, Getter> pairs[] = {
        {&TPathMgr::SetProjectPath, &TPathMgr::GetProjectPath},
        {&TPathMgr::SetTempPath, &TPathMgr::GetTempPath},
        {&TPathMgr::SetMediaPath, &TPathMgr::GetMediaPath},
        {&TPathMgr::SetMusicPath, &TPathMgr::GetMusicPath},
    };
    for (const auto& [set, get] : pairs) {
        ((*paths).*set)(PathText(folder / "missing"));
        // A missing folder must be ignored by the setter, so the getter gives something else. The
        // existing folder set next is taken over, which shows that the setter does work.
        EXPECT_NE(((*paths).*get)(), PathText(folder / "missing") + u'/');
        ((*paths).*set)(elsewhere);
        EXPECT_EQ(((*paths).*get)(), elsewhere);
    }
    // The setters must not create the folder they were refused.
    EXPECT_FALSE(QFileInfo(PathText(folder / "missing")).exists());
}

TEST_F(PathMgrTest, UnusableTempFolderIsReplacedByTheDefaultInTheSettings) {
    // Neither can hold temporary files: the first exists but takes no new files, and the second
    // cannot be created, even by root.
    for (const char* unusable : {"/proc/", "/proc/no/such/"}) {
        AppConfig.WriteString("Paths", "Temp", unusable);
        EXPECT_EQ(paths->GetTempPath(), Data() + "Temp/") << unusable;
        // Asking for the path also corrects the stored value, so this getter writes to the
        // settings.
        EXPECT_EQ(AppConfig.ReadString("Paths", "Temp", ""), Data() + "Temp/");
    }
    EXPECT_TRUE(QFileInfo(Data() + "Temp").isDir());
}

TEST_F(PathMgrTest, TempFilesAreNamedAndRemembered) {
    EXPECT_TRUE(TPathMgr::TempFileNames().contains("YouTube.mp4"));
    EXPECT_TRUE(TPathMgr::TempFileNames().contains("Snapshot.png"));
    // The list belongs to the class and not to one object, so this check needs a name that was not
    // asked for earlier in the process. GetTempFile then adds it.
    EXPECT_FALSE(TPathMgr::TempFileNames().contains("Preview.jpg"));
    EXPECT_EQ(paths->GetTempFile("Preview.jpg"), Data() + "Temp/Preview.jpg");
    EXPECT_TRUE(TPathMgr::TempFileNames().contains("Preview.jpg"));
    TOutput output(*paths);
    EXPECT_EQ(output.YouTube->GetTempOutputFile(), Data() + "Temp/YouTube.mp4");
    EXPECT_EQ(paths->GetDefaultTempPath(), Data() + "Temp/");
}

TEST_F(PathMgrTest, FolderThatCannotBeMadeIsLogged) {
    const std::filesystem::path log = folder / "run.log";
    const QString logPath = PathText(log);
    std::int32_t handle =
        LogFileCreate(reinterpret_cast<const char16_t*>(logPath.utf16()), -1, 0, 0);
    // A handle above zero means that the log was opened; without one the messages below would have
    // nowhere to go.
    ASSERT_GT(handle, 0);
    SetLogHandle(handle);
    EXPECT_TRUE(TPathMgr::CreatePath(Data() + "made/deep/"));
    EXPECT_FALSE(TPathMgr::CreatePath("/proc/refused/"));
    // The log is detached before its handle is destroyed, so no later message goes to a closed
    // log, and the file is read after that.
    SetLogHandle(0);
    LogFileDestroy(handle);
    const std::string text = testsupport::ReadFileBytes(log);
    EXPECT_NE(text.find("Info: TPathMgr.CreatePath: [/proc/refused/] Fail!"), std::string::npos)
        << text;
    // A folder that could be made leaves no message.
    EXPECT_EQ(text.find("made/deep"), std::string::npos);
}

// Needs the settings file alone, without language, paths or password store.
class NotificationsTest : public SettingsTest {};

TEST_F(NotificationsTest, SwitchesDefaultOnAndResetTurnsEveryOneOn) {
    using Get = bool (*)();
    using Set = void (*)(bool);
    const std::pair<Get, Set> switches[] = {
        {&GetConfirmDelete, &SetConfirmDelete},
        {&GetConfirmDelProj, &SetConfirmDelProj},
        {&GetConfirmResetEffect, &SetConfirmResetEffect},
        {&GetShowStart, &SetShowStart},
    };
    for (const auto& [get, set] : switches) {
        EXPECT_TRUE(get());
        set(false);
        EXPECT_FALSE(get());
    }
    // This switch is not in the table of pairs above, so its value is checked through the file's
    // text.
    SetConfirmErase(false);
    // The keys stand in the order in which they were first written. Their spelling is part of the
    // file format, and changing one would leave saved switches unread.
    EXPECT_EQ(IniBytes(),
              "[Notifications]\nConfrimDelete=0\nConfirmDelProj=0\nConfirmResetEffect=0\n"
              "ShowStart=0\nConfirmErase=0\n");
    ResetNotifications();
    // Resetting writes a 1 for each of the five switches instead of removing the keys, and keeps
    // their order.
    EXPECT_EQ(IniBytes(),
              "[Notifications]\nConfrimDelete=1\nConfirmDelProj=1\nConfirmResetEffect=1\n"
              "ShowStart=1\nConfirmErase=1\n");
    for (const auto& [get, set] : switches) EXPECT_TRUE(get());
}

}  // namespace
