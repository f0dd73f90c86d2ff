// The online theme and sample lists against a loopback service: list and detail replies, what is
// skipped or refused in them, the download thread's passes, its cache, cancels, reports for
// freed items, its end, and the description file written from a theme's details.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/SysConfigs.h"
#include "kqcontrols/KQXmlDocument.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "theme/SampleMgr.h"
#include "theme/ThemeMgr.h"
#include "vcl/Dispatcher.h"
#include "vcltest/RunLoop.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::LoopbackServer;
using testsupport::ServerConnection;
using vcltest::PumpSynchronizeUntil;

// Waits, without running the main thread's queue, until `done` holds or ten seconds pass.
bool WaitUntil(const std::function<bool()>& done) {
    // A steady clock keeps the limit right when the system time is changed. The condition is asked
    // before the limit is checked, so one that holds at once returns without sleeping.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A web service on 127.0.0.1 answering each request by its path (404 for unknown paths). A
// stalled path sends its headers and the first kilobyte of a longer body, then holds the
// connection until the client leaves.
class FakeService {
public:
    FakeService()
        : m_server([this](ServerConnection& connection) { Serve(connection); },
                   testsupport::ServerOptions{.maxConnections = 16}) {}

    // The path brings its own leading slash, so an empty path gives the bare service address used
    // in the settings.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + m_server.Port() + path;
    }
    // Can be called while the server runs: the lock guards the map against Serve, which uses it
    // from the server's side. A second call for the same path replaces the body for later
    // requests.
    void Answer(const std::string& path, std::string body) {
        std::lock_guard lock(m_mutex);
        m_bodies[path] = std::move(body);
    }
    void Stall(const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_stalled.push_back(path);
    }
    // Returns a copy made under the lock, so the caller can examine it while further requests come
    // in.
    std::vector<std::string> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Counts connections, not requests. Zero therefore shows that the client did not even connect.
    int Accepted() const { return m_server.Accepted(); }

private:
    // Answers the requests of one connection in turn, until the client closes it or sending fails.
    // The path is noted before the reply is sent, so a test that sees the reply also finds its
    // request.
    void Serve(ServerConnection& connection) {
        std::string request;
        while (connection.ReceiveUntil("\r\n\r\n", request)) {
            // Cuts out the text between the first two spaces, query included. For "GET /a.jpg
            // HTTP/1.1" these are at 3 and 10, so the path starts at 4 and is 6 characters long.
            const std::size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            std::string body;
            bool found;
            bool stalled;
            {
                // The lock covers just the lookup, and the body is copied. A slow or stalled
                // connection therefore does not hold up the others or the test.
                std::lock_guard lock(m_mutex);
                m_requests.push_back(path);
                const auto it = m_bodies.find(path);
                found = it != m_bodies.end();
                if (found) body = it->second;
                stalled = std::find(m_stalled.begin(), m_stalled.end(), path) != m_stalled.end();
            }
            if (stalled) {
                // Announces 100000 bytes but sends 1024, so the client sees some progress and can
                // never complete the file.
                connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                std::string(1024, 'x'));
                while (connection.PeerStillOpen(20)) connection.ReceiveSome();
                return;
            }
            if (!found) body = "missing";
            const std::string status = found ? "200 OK" : "404 Not Found";
            if (!connection.Send("HTTP/1.1 " + status + "\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body))
                return;
        }
    }

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_bodies;
    std::vector<std::string> m_stalled;
    std::vector<std::string> m_requests;
    // Declared last, so it starts when the lock and the tables already exist and is destroyed
    // before them. Its handler uses them through `this`.
    LoopbackServer m_server;
};

// What the manager's events told, in order.
class Recorder : public TObject {
public:
    // Connects itself to the manager's three events. They arrive through the main thread's queue,
    // so the lists need no lock, but tests must run that queue to see anything.
    explicit Recorder(TThemeMgr& mgr) {
        mgr.OnThemeLoaded = TThemeItemEvent(this, &Recorder::Loaded);
        mgr.OnItemState = TThemeItemStateEvent(this, &Recorder::State);
        mgr.OnProgress = TThemeItemProgressEvent(this, &Recorder::Progress);
    }
    void Loaded(TObject*, TThemeItem* item) { loaded.push_back(item->Key.toStdString()); }
    void State(TObject*, TThemeItem*, std::uint8_t stage, std::uint8_t status) {
        states.emplace_back(stage, status);
    }
    void Progress(TObject*, TThemeItem*, std::uint8_t, std::int32_t, std::int32_t) { ++progress; }

    std::vector<std::string> loaded;
    // Pairs of stage and status. Stage 0 is the thumbnail and 1 the package; status 0 means done
    // and 3 cancelled, so {1, 3} is a cancelled package.
    std::vector<std::pair<int, int>> states;
    int progress = 0;
};

const char kGuidA[] = "{6F1C2A10-0000-4000-8000-00000000000A}";
const char kGuidB[] = "{6F1C2A10-0000-4000-8000-00000000000B}";
const char kGuidC[] = "{6F1C2A10-0000-4000-8000-00000000000C}";

// Makes a details reply with a root name of the caller's choice. The texts are inserted as they
// are, so an alias with "&" has to be passed already escaped, as "Alpine &amp; Lakes".
std::string Detail(const std::string& root, const std::string& guid, const std::string& alias) {
    return "<" + root + "><guid>" + guid + "</guid><alians>" + alias + "</alians><Alians>" + alias +
           "</Alians><GUID>" + guid +
           "</GUID><Description>Lakes &amp; hills</Description><Version>2</Version>"
           "<Type>1</Type><TypeCaption>Travel</TypeCaption></" +
           root + ">";
}

class ThemeMgrTest : public ::testing::Test {
protected:
    ThemeMgrTest() {
        // Sends the cache and settings folders into the scratch folder before a manager exists, so
        // the tests neither see nor change the user's own files.
        qputenv("XDG_CACHE_HOME", (m_scratch / "cache").string().c_str());
        qputenv("XDG_CONFIG_HOME", (m_scratch / "config").string().c_str());
        AppConfig.Init(QString::fromStdString((m_scratch / "Quellary.ini").string()),
                       QStringLiteral("System"));
        // The service is a member and has been running since before this body, so its port is
        // already known.
        AppConfig.WriteString("Online", "ServiceUrl", QString::fromStdString(service.Url("")));
    }
    // Undoes what is shared by the whole process. The idle timeout is reset here because a test
    // shortens it, which would otherwise end the threads of later tests early.
    ~ThemeMgrTest() override {
        AppConfig.Init(QString(), QString());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        TDownloadThemeThread::IdleTimeout = 20000;
    }

    // A theme of `mgr` whose files come from the fake service.
    TThemeItem* Theme(TThemeMgr& mgr, const std::string& preview, const std::string& package) {
        // The manager owns the item, so the returned pointer is good until the item is removed or
        // the manager destroyed.
        TThemeItem* item = mgr.AddItem();
        item->Key = kGuidA;
        item->SetAlias(QStringLiteral("Alpine & Lakes"));
        // An empty address means that there is nothing to fetch for that step; the third address
        // is not needed by these tests and stays empty.
        item->SetAddresses(QString::fromStdString(preview), QString::fromStdString(package), {});
        return item;
    }
    static std::string FileBytes(const QString& path) {
        return testsupport::ReadFileBytes(path.toStdString());
    }

    testsupport::ScratchFolder m_scratch;
    FakeService service;
};

TEST_F(ThemeMgrTest, ListAndDetailRepliesMakeTheItemsTheServiceAnnounces) {
    // The fake service compares the whole path including the query, so the manager has to ask with
    // exactly these parameters in this order.
    const std::string list =
        "/interface.php?m=online_res&mode=res_list&product_id=1001&type_id=27"
        "&category_id=93";
    service.Answer(list,
                   "<list><note>skipped</note>"
                   "<item group_name='" +
                       std::string(kGuidA) + "' id='500'><src>" + service.Url("/old.xml") +
                       "</src></item>"
                       "<item group_name='" +
                       kGuidC + "' id='503'><src>" + service.Url("/c.xml") +
                       "</src><preview>http://cdn.example/c.jpg</preview></item>"
                       "<item group_name='{D}' id='504'><src>" +
                       service.Url("/d.xml") +
                       "</src></item>"
                       "<item group_name='{E}' id='505'><src>" +
                       service.Url("/e.xml") +
                       "</src></item>"
                       // Not a decimal id, no key: each of these items alone is skipped.
                       "<item group_name='" +
                       kGuidB + "' id='0x1F'><src>" + service.Url("/b.xml") +
                       "</src></item>"
                       "<item id='506'><src>" +
                       service.Url("/f.xml") +
                       "</src></item>"
                       // Keys differing in case are one theme; the later entry's values win.
                       "<ITEM GROUP_NAME='" +
                       QString(kGuidA).toLower().toStdString() +
                       "' ID='501'>"
                       "<preview>" +
                       service.Url("/a.jpg") +
                       "</preview>"
                       "<attachment>https://cdn.example/a.zip</attachment>"
                       "<download>http://cdn.example/count?a</download><src>" +
                       service.Url("/a.xml") +
                       "</src></ITEM>"
                       "</list>");
    // The requests of one host are answered in turn, so A's details (the last) come after all
    // others.
    service.Answer("/c.xml", Detail("theme", kGuidC, "Wrong root"));
    // The details carry a key that no item of the list has, so no theme is reported as loaded for
    // them.
    service.Answer("/d.xml", Detail("template", "{unknown}", "Nobody"));
    // The alias becomes the last part of the cache folder, so "../Up" would lead out of it. These
    // details are refused.
    service.Answer("/e.xml", Detail("template", "{E}", "../Up"));
    // The root is in capitals and still accepted, as are the ITEM element and its attributes in
    // the list: names are compared without regard to case.
    service.Answer("/a.xml", Detail("TEMPLATE", kGuidA, "Alpine &amp; Lakes"));

    TThemeMgr mgr;
    Recorder recorder(mgr);
    ASSERT_TRUE(mgr.Refresh());
    // Refresh only starts the work; the replies are handled on the main thread, whose queue runs
    // in this wait.
    ASSERT_TRUE(PumpSynchronizeUntil([&] { return !recorder.loaded.empty(); }));

    // A's details come last, so by now those of C, D and E have been handled. The single entry
    // shows that none of the three was taken.
    EXPECT_EQ(recorder.loaded, std::vector<std::string>{kGuidA});
    ASSERT_EQ(mgr.Items.Count(), 4);  // A, C, D and E
    TThemeItem* a = mgr.Items[0];
    // The key keeps the spelling of the first entry, while the id 501 comes from the later one in
    // lower case.
    EXPECT_EQ(a->Key.toStdString(), kGuidA);
    EXPECT_EQ(a->ZebId, 501);
    EXPECT_EQ(a->Alias.toStdString(), "Alpine & Lakes");
    // Plain http is accepted here because the address is on the service's own host. The package
    // below lies on another host and is accepted because it uses https.
    EXPECT_EQ(a->Preview.toStdString(), service.Url("/a.jpg"));
    EXPECT_EQ(a->Attachment.toStdString(), "https://cdn.example/a.zip");
    EXPECT_TRUE(a->Download.isEmpty());  // plain http to another host
    // The details are kept as name=value lines in the order of the reply, with entities such as
    // &amp; already decoded.
    EXPECT_EQ(a->Details.Text().toStdString(),
              "Alians=Alpine & Lakes\r\nGUID=" + std::string(kGuidA) +
                  "\r\nDescription=Lakes & hills\r\nVersion=2\r\nType=1\r\nTypeCaption=Travel\r\n");
    EXPECT_EQ(a->GetCacheFolder().toStdString(),
              (m_scratch / "cache/Quellary/Cache/Alpine & Lakes").string());
    EXPECT_EQ(mgr.FindItem(kGuidB), nullptr);
    // Refused details leave the item in the list but without alias, details or preview. Without an
    // alias it has no cache folder either.
    for (const char* key : {kGuidC, "{E}"}) {
        TThemeItem* item = mgr.FindItem(key);
        ASSERT_NE(item, nullptr) << key;
        EXPECT_TRUE(item->Alias.isEmpty()) << key;
        EXPECT_EQ(item->Details.Count(), 0) << key;
        EXPECT_TRUE(item->Preview.isEmpty()) << key;
        EXPECT_TRUE(item->GetCacheFolder().isEmpty()) << key;
    }
    // Items skipped in the list must not cause a request for their details.
    const std::vector<std::string> requests = service.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/b.xml"), 0);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/f.xml"), 0);
}

TEST_F(ThemeMgrTest, SampleListKeepsKeysAndFetchableVideos) {
    const std::string list =
        "/interface.php?m=online_res&mode=res_list&product_id=1001&type_id=27"
        "&category_id=95";
    // The first two entries are one sample because their keys differ in case alone, and the later
    // address wins. {B} stays without an address, as plain http to another host is refused, and
    // the entry without a key is skipped. Two items remain.
    service.Answer(list, "<list><item group_name='{A}'><src>" + service.Url("/a.mp4") +
                             "</src></item><item group_name='{a}'><src>" + service.Url("/a2.mp4") +
                             "</src></item><item group_name='{B}'><src>http://cdn.example/b.mp4"
                             "</src></item><item><src>" +
                             service.Url("/none.mp4") + "</src></item></list>");
    TSampleMgr mgr;
    ASSERT_TRUE(mgr.Refresh());
    ASSERT_TRUE(PumpSynchronizeUntil([&] { return mgr.Items.Count() == 2; }));
    EXPECT_EQ(mgr.FindItem("{A}")->Src.toStdString(), service.Url("/a2.mp4"));
    EXPECT_TRUE(mgr.FindItem("{b}")->Src.isEmpty());
}

TEST_F(ThemeMgrTest, ListsLongerThanTheCapAreIgnored) {
    const std::string list =
        "/interface.php?m=online_res&mode=res_list&product_id=1001&type_id=27"
        "&category_id=95";
    const auto item = [&](const char* key) {
        return "<item group_name='" + std::string(key) + "'><src>" + service.Url("/a.mp4") +
               "</src></item>";
    };
    // The 1048576 spaces put the reply above one mebibyte while it stays well-formed XML, so its
    // size is the reason for ignoring it.
    service.Answer(list, "<list>" + std::string(1 << 20, ' ') + item("{Big}") + "</list>");
    service.Answer("/second" + list, "<list>" + item("{Small}") + "</list>");
    TSampleMgr mgr;
    mgr.Refresh();
    // Changing the service address gives the second request another path, "/second" followed by
    // the same list path, and with it the short reply.
    AppConfig.WriteString("Online", "ServiceUrl", QString::fromStdString(service.Url("/second")));
    mgr.Refresh();
    // The requests of one host are answered in turn: the long list's handler has run first.
    ASSERT_TRUE(PumpSynchronizeUntil([&] { return mgr.Items.Count() > 0; }));
    // {Small} is the one item, so the long list, handled earlier, added nothing.
    EXPECT_EQ(mgr.Items.Count(), 1);
    EXPECT_NE(mgr.FindItem("{Small}"), nullptr);
}

TEST_F(ThemeMgrTest, StepsWithoutAnAddressAreDroppedWithoutARequest) {
    // Has to be set before the thread starts, so that it ends soon after running out of work. The
    // fixture's destructor puts the normal value back.
    TDownloadThemeThread::IdleTimeout = 50;
    // Two ways of having no address: none given, and one refused because it is plain http to a
    // foreign host. Both must end alike.
    for (const std::string preview : {"", "http://cdn.example/a.jpg"}) {
        TThemeMgr mgr;
        Recorder recorder(mgr);
        TThemeItem* item = Theme(mgr, preview, "");
        item->RequestDownload(kThemeStepThumbnail | kThemeStepPackage);
        // An idle thread ends by itself and clears the process-wide reference.
        ASSERT_TRUE(PumpSynchronizeUntil([] { return DownloadThemeThread() == nullptr; }))
            << preview;
        // The requested steps are cleared although nothing was fetched; flags left set would make
        // the item look as if it were still waiting.
        EXPECT_EQ(item->Flags.load(), 0) << preview;
        EXPECT_TRUE(recorder.states.empty()) << preview;
    }
    // Checked after both passes: the service did not receive a single connection.
    EXPECT_EQ(service.Accepted(), 0);
}

TEST_F(ThemeMgrTest, TwoPushesFetchTheThumbnailThenThePackage) {
    service.Answer("/a.jpg", "thumbnail bytes");
    service.Answer("/a.zip", "package bytes");
    TThemeMgr mgr;
    Recorder recorder(mgr);
    TThemeItem* item = Theme(mgr, service.Url("/a.jpg"), service.Url("/a.zip"));
    // The second request may come while the first is waiting or already running. In either case
    // both steps must be done once, the thumbnail first.
    item->RequestDownload(kThemeStepThumbnail);
    item->RequestDownload(kThemeStepPackage);
    ASSERT_TRUE(PumpSynchronizeUntil([&] { return recorder.states.size() == 2; }));
    EXPECT_EQ(recorder.states, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    // One request per file, so the second push did not fetch the thumbnail again.
    EXPECT_EQ(service.Requests(), (std::vector<std::string>{"/a.jpg", "/a.zip"}));
    EXPECT_EQ(FileBytes(item->GetThumbnailPath()), "thumbnail bytes");
    EXPECT_EQ(FileBytes(item->GetZipPath()), "package bytes");
    EXPECT_EQ(item->Flags.load(), 0);
}

TEST_F(ThemeMgrTest, AThumbnailFetchedTodayIsTakenWithoutARequest) {
    TThemeMgr mgr;
    Recorder recorder(mgr);
    TThemeItem* item = Theme(mgr, service.Url("/a.jpg"), "");
    // The cache folder must exist before the file can be put there.
    ASSERT_TRUE(item->EnsureFolder());
    // A file written now carries today's date, which makes it fresh enough to be used.
    testsupport::WriteFileBytes(item->GetThumbnailPath().toStdString(), "cached");
    item->RequestDownload(kThemeStepThumbnail);
    ASSERT_TRUE(PumpSynchronizeUntil([&] { return recorder.states.size() == 1; }));
    // A cached thumbnail is reported with the same stage and status as a downloaded one, so the
    // receiver need not tell them apart.
    EXPECT_EQ(recorder.states.front(), std::make_pair(0, 0));
    EXPECT_EQ(service.Accepted(), 0);
    EXPECT_EQ(FileBytes(item->GetThumbnailPath()), "cached");
}

TEST_F(ThemeMgrTest, ACancelDuringAStepEndsItWithStatusThree) {
    service.Stall("/a.zip");
    TThemeMgr mgr;
    Recorder recorder(mgr);
    TThemeItem* item = Theme(mgr, "", service.Url("/a.zip"));
    item->RequestDownload(kThemeStepPackage);
    // Position above zero means that part of the stalled body has arrived, so the cancel meets a
    // running transfer and not a waiting step.
    ASSERT_TRUE(WaitUntil([] { return DownloadThemeThread()->Position() > 0; }));
    item->CancelDownload();
    ASSERT_TRUE(PumpSynchronizeUntil([&] { return DownloadThemeThread()->Processed() == 1; }));
    // One failed attempt reported, none tried again.
    EXPECT_EQ(recorder.states, (std::vector<std::pair<int, int>>{{1, 3}}));
    // The cancelled step is no longer marked as wanted, and the part already received does not lie
    // under the package's final name.
    EXPECT_EQ(item->Flags.load(), 0);
    EXPECT_FALSE(QFile::exists(item->GetZipPath()));
}

TEST_F(ThemeMgrTest, ReportsForAFreedItemAreDropped) {
    service.Stall("/a.zip");
    TThemeMgr mgr;
    Recorder recorder(mgr);
    TThemeItem* item = Theme(mgr, "", service.Url("/a.zip"));
    item->RequestDownload(kThemeStepPackage);
    // A progress report is queued for the main thread, which has not run it yet.
    ASSERT_TRUE(WaitUntil([] { return DownloadThemeThread()->Position() > 0; }));
    // Frees the item while a report for it is still queued, so `item` must not be used after this
    // line. The queue is first run in the wait below.
    mgr.Items.Remove(item);
    // The stalled body never completes, so the step can end only by being given up. The queued
    // reports run during the same wait and must find that their item is gone.
    ASSERT_TRUE(PumpSynchronizeUntil([&] { return DownloadThemeThread()->Processed() == 1; }));
    EXPECT_EQ(recorder.progress, 0);
    EXPECT_TRUE(recorder.states.empty());
}

TEST_F(ThemeMgrTest, DestroyingTheManagerStopsItsThread) {
    service.Stall("/a.zip");
    // Created on the heap so that it can be destroyed while the recorder still exists to notice a
    // late event.
    auto* mgr = new TThemeMgr;
    Recorder recorder(*mgr);
    Theme(*mgr, "", service.Url("/a.zip"))->RequestDownload(kThemeStepPackage);
    ASSERT_TRUE(WaitUntil([] { return DownloadThemeThread()->Position() > 0; }));
    delete mgr;
    // Checked right after the delete without running the queue: the destructor itself has to stop
    // the thread, even in the middle of a transfer.
    EXPECT_EQ(DownloadThemeThread(), nullptr);
    // Runs whatever the thread had still queued. Nothing of it may reach the recorder.
    CheckSynchronize();
    EXPECT_TRUE(recorder.states.empty());
    EXPECT_EQ(recorder.progress, 0);
}

TEST_F(ThemeMgrTest, TheDescriptionFileIsIndentedUtf8WithCrLf) {
    TThemeMgr mgr;
    TThemeItem* item = mgr.AddItem();
    const XmlPtr<IXMLDocument> document =
        XMLDocumentFromUTF8(QByteArray::fromStdString(Detail("template", kGuidA, "Caf\xC3\xA9")));
    item->ReadDetails(document->GetDocumentElement().Get());
    // A name with spaces cannot be an XML element, so this entry is left out when the file is
    // written, and the others are kept.
    item->Details.Add(QStringLiteral("not a name=left out"));
    // The test does not create this folder, so WriteTemplateIni has to do it, including the parent
    // and a name outside ASCII.
    const QString folder = QString::fromStdString((m_scratch / "Templates/Caf\xC3\xA9").string());
    ASSERT_TRUE(item->WriteTemplateIni(folder));
    // The expected bytes start with the UTF-8 byte order mark and end without a line break. The
    // root is written as "Template" although it was read as "template", and the "&" decoded on
    // reading is escaped again.
    EXPECT_EQ(FileBytes(folder + "/Template.ini"),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<Template>\r\n"
              "  <Alians>Caf\xC3\xA9</Alians>\r\n"
              "  <GUID>" +
                  std::string(kGuidA) +
                  "</GUID>\r\n"
                  "  <Description>Lakes &amp; hills</Description>\r\n"
                  "  <Version>2</Version>\r\n"
                  "  <Type>1</Type>\r\n"
                  "  <TypeCaption>Travel</TypeCaption>\r\n"
                  "</Template>");
}

}  // namespace
