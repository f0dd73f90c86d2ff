// The category feed: which elements are kept, terms and labels as the feed writes them, and the
// download from a loopback server ending in OnLoaded whatever its outcome.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "upload/YouTubeCategories.h"
#include "vcl/Dispatcher.h"
#include "vcltest/ApplicationTest.h"

namespace {

using testsupport::LoopbackServer;

// Film and Travel name regions and are kept; Shows has no "regions=" and is dropped, so the feed
// counts 2. The labels carry "&amp;", which parsing turns into "&".
const std::string kFeed =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<app:categories xmlns:app='http://www.w3.org/2007/app' "
    "xmlns:atom='http://www.w3.org/2005/Atom' xmlns:yt='http://video.example/schemas/2007'>\n"
    "<atom:category term='Film' label='Film &amp; Animation'><yt:assignable/>"
    "<yt:browsable regions='DE FR GB'/></atom:category>\n"
    "<atom:category term='Shows' label='Shows'><yt:deprecated/></atom:category>\n"
    "<atom:category term='Travel' label='Travel &amp; Events'><yt:assignable/>"
    "<yt:browsable regions='DE'/></atom:category>\n"
    "</app:categories>\n";

// Runs the loop (queued calls and posted messages) until `done`, for `limit` at most.
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        // Waits up to 5 ms for calls queued from other threads, which keeps the loop from
        // spinning. The messages posted by those calls are delivered by the two lines after it.
        CheckSynchronize(std::chrono::milliseconds(5));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Asked once more, so a condition met in the last pass counts even when the time is up.
    return done();
}

std::vector<std::string> Terms(const TYouTubeCategories& feed) {
    std::vector<std::string> terms;
    // Goes one index beyond the last category on purpose: there term and label are both empty, so
    // a correct list ends in "|".
    for (std::int32_t k = 0; k <= feed.Count(); ++k)
        terms.push_back(feed.GetTerm(k).toStdString() + "|" + feed.GetLabel(k).toStdString());
    return terms;
}

// Counts instead of setting a flag, so that an event raised twice can be told from one raised
// once.
struct LoadedCounter : TObject {
    int loaded = 0;
    void Loaded(TObject*) { ++loaded; }
};

class YouTubeCategoriesTest : public vcltest::ApplicationTest {
protected:
    QString Path(const char* name) const {
        return QString::fromStdString((m_scratch / name).string());
    }
    QString Written(const char* name, const std::string& bytes) const {
        testsupport::WriteFileBytes(m_scratch / name, bytes);
        return Path(name);
    }

    testsupport::ScratchFolder m_scratch;
};

// Count looks at start tags while terms and labels need single quotes, so the double-quoted
// element still counts as one and gives "|" twice. With the stray end tag, the end is found at 0
// and the start at 16: nothing is kept, both searches go on from 15, and the element then pairs
// with its own end tag.
TEST_F(YouTubeCategoriesTest, FeedsKeepTheChoosableCategoriesOrEveryLine) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> terms;  // term|label of each category, then one past the last
    } cases[] = {
        {"the categories offered in regions, labels with &",
         kFeed,
         {"Film|Film & Animation", "Travel|Travel & Events", "|"}},
        {"no category names regions: every line is kept and searched",
         "<atom:category term='A' label='One'>\n</atom:category>\n"
         "<atom:category term='B' label='Two'></atom:category>\n",
         {"A|One", "B|Two", "|"}},
        {"a byte-order mark decides the encoding",
         "\xEF\xBB\xBF<atom:category term='Caf\xC3\xA9' label='Caf\xC3\xA9s' regions='DE'>"
         "</atom:category>",
         {"Caf\xC3\xA9|Caf\xC3\xA9s", "|"}},
        {"values in double quotes are not read",
         "<atom:category term=\"A\" label=\"One\" regions='DE'></atom:category>",
         {"|", "|"}},
        {"an end tag before any start tag pairs with nothing",
         "</atom:category><atom:category term='A' label='One' regions='DE'></atom:category>",
         {"A|One", "|"}},
        {"an empty file", "", {"|"}},
    };
    for (const auto& c : cases) {
        // A new object for each case, so no lines of the case before can be left in it.
        TYouTubeCategories feed;
        feed.ParseFile(Written("feed.cat", c.bytes));
        EXPECT_EQ(Terms(feed), c.terms) << c.what;
    }
}

TEST_F(YouTubeCategoriesTest, AMissingFileLeavesTheListEmpty) {
    TYouTubeCategories feed;
    // Fills the list first; otherwise an empty result below would not show that parsing a missing
    // file clears the old lines.
    feed.ParseFile(Written("feed.cat", kFeed));
    ASSERT_EQ(feed.Count(), 2);
    feed.ParseFile(Path("missing.cat"));
    EXPECT_EQ(feed.Count(), 0);
    EXPECT_EQ(feed.Lines().Count(), 0);
}

TEST_F(YouTubeCategoriesTest, ADownloadEndsInOnLoadedWhateverItsOutcome) {
    const struct {
        const char* what;
        std::string status;
        int count;
    } cases[] = {{"the feed", "200 OK", 2}, {"no feed at the address", "404 Not Found", 0}};
    for (const auto& c : cases) {
        LoopbackServer server([&](testsupport::ServerConnection& connection) {
            std::string request;
            // Answers only after the blank line that ends the request's header.
            if (!connection.ReceiveUntil("\r\n\r\n", request)) return;
            const std::string body = c.status == "200 OK" ? kFeed : "gone";
            connection.Send("HTTP/1.1 " + c.status + "\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        });
        // Gives each case its own file, "categories-200" and "categories-404"; with a shared one,
        // the failed download could find the feed saved by the first case.
        const QString file = Path((std::string("categories-") + c.status.substr(0, 3)).c_str());
        TYouTubeCategories feed;
        LoadedCounter counter;
        // Bound before the download starts, so its end cannot come before there is a handler.
        feed.OnLoaded = TNotifyEvent(&counter, &LoadedCounter::Loaded);
        feed.Load(QString::fromStdString("http://127.0.0.1:" + server.Port() + "/categories.cat"),
                  file);
        // The loop has not run since Load cleared the flag, so the end of the download has not
        // been delivered yet.
        EXPECT_FALSE(feed.Loaded()) << c.what;
        ASSERT_TRUE(RunUntil([&] { return counter.loaded == 1; })) << c.what;
        EXPECT_TRUE(feed.Loaded()) << c.what;
        // The 404 still raises the event, but it leaves no file to parse and the list stays empty.
        EXPECT_EQ(feed.Count(), c.count) << c.what;
    }
}

TEST_F(YouTubeCategoriesTest, FreeingTheFeedWhileItsDownloadWaitsCallsNothingAfterwards) {
    LoopbackServer server([](testsupport::ServerConnection& connection) {
        std::string request;
        if (!connection.ReceiveUntil("\r\n\r\n", request)) return;
        // Holds the answer back long enough for the feed to be freed while the request is still
        // open.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kFeed.size()) +
                        "\r\nConnection: close\r\n\r\n" + kFeed);
    });
    // Stands outside the block so that it outlives the feed and could still count a late event.
    LoadedCounter counter;
    {
        TYouTubeCategories feed;
        feed.OnLoaded = TNotifyEvent(&counter, &LoadedCounter::Loaded);
        feed.Load(QString::fromStdString("http://127.0.0.1:" + server.Port() + "/categories.cat"),
                  Path("categories.cat"));
        // The feed is freed only once the server has the connection, so the destructor meets a
        // download under way and not one still queued.
        ASSERT_TRUE(RunUntil([&] { return server.Accepted() == 1; }));
    }
    // Long enough for the answer to arrive and be dropped.
    RunUntil([] { return false; }, std::chrono::milliseconds(800));
    // The destructor cancelled the downloads of this owner, so the late answer reaches neither the
    // feed nor the counter.
    EXPECT_EQ(counter.loaded, 0);
}

}  // namespace
