/*
 * Checks the process-wide TJQBurner against a scripted fake of the Discora functions, and once
 * against the library itself on a pseudo drive kept in a file. A test writes discs, results and
 * refusals into the fake's script, calls the burner, and compares its answer with the fake's call
 * log, the questions recorded by PromptScript and the progress lines recorded by ProgressLog. Burn
 * works on a thread of its own, so the script and the progress lines are guarded by locks, and the
 * burning tests wait for that thread before they judge the posted messages. Table tests share one
 * burner between their rows, so a row has to set again whatever the row before it changed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BurnTestSupport.h"
#include "FakeDiscora.h"
#include "output/Burner.h"
#include "vcl/Dispatcher.h"
#include "vcl/Strings.h"
#include "vcltest/WidgetTest.h"

namespace {

using burntest::Receiver;
using burntest::RunUntil;
using burntest::VolumeMark;
using fakediscora::Disc;
using fakediscora::Drive;
using fakediscora::Fake;
using Answers = std::vector<TBurnPromptAnswer>;
using Lines = std::vector<std::string>;

const char* Word(TBurnPromptButtons buttons) {
    return buttons == TBurnPromptButtons::YesNo ? "YesNo" : "RetryCancel";
}

const char* Word(TBurnPromptIcon icon) {
    switch (icon) {
        case TBurnPromptIcon::Exclamation:
            return "exclamation";
        case TBurnPromptIcon::Question:
            return "question";
        case TBurnPromptIcon::Information:
            return "information";
    }
    // Reached by a value outside the three named icons, so that the function returns text on every
    // path.
    return "?";
}

// The questions asked, answered from a script (Cancel or No once it runs out).
struct PromptScript {
    Answers answers;
    Lines asked;

    // The returned callable keeps a pointer to this script, not a copy. The script must therefore
    // outlive its use by the burner, and assigning a new PromptScript to the same object changes
    // the answers without setting the burner's Prompt again.
    TBurnPrompt Prompt() {
        return [this](const QString& key, TBurnPromptButtons buttons, TBurnPromptIcon icon) {
            // Recorded before an answer is looked for, so a question that finds the script empty
            // still shows in `asked`.
            asked.push_back(key.toStdString() + " " + Word(buttons) + " " + Word(icon));
            // The default is the refusing answer of either button pair, so a script shorter than
            // the dialogue ends the retries instead of prolonging them.
            if (answers.empty())
                return buttons == TBurnPromptButtons::YesNo ? TBurnPromptAnswer::No
                                                            : TBurnPromptAnswer::Cancel;
            const TBurnPromptAnswer answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
};

// The burner's progress events with the LastResult each one saw and whether it came on the
// main thread.
struct ProgressLog {
    // Event reads LastResult through this pointer without a null check, so it has to be set before
    // the events are hooked.
    TJQBurner* burner = nullptr;
    std::mutex lock;
    Lines events;

    // Both counts come as pointers, and the line names `done` before `total`: event 10 with user
    // 0, 150 of 300, a clear result and the main thread gives "10 user 0 150/300 last 0 main".
    void Event(std::int32_t event, std::uint32_t user, std::int64_t* total, std::int64_t* done) {
        std::lock_guard guard(lock);
        events.push_back(std::to_string(event) + " user " + std::to_string(user) + " " +
                         std::to_string(*done) + "/" + std::to_string(*total) + " last " +
                         std::to_string(burner->LastResult.load()) +
                         (IsMainThread() ? " main" : " thread"));
    }
    // Returns a copy made under the lock, so the caller can walk it without holding up or racing
    // the burn thread.
    Lines Events() {
        std::lock_guard guard(lock);
        return events;
    }
};

// Keeps the lines that start with one of the prefixes, in their logged order, so a test can
// compare the order of the calls it cares about and ignore the others.
Lines Only(const Lines& lines, const std::vector<std::string>& prefixes) {
    Lines kept;
    for (const std::string& line : lines)
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                // Without this a line matching two prefixes would be kept twice and the counts and
                // orders compared would be wrong.
                break;
            }
    return kept;
}

// A null list gives no texts, which matters because Engines returns null when there are no
// engines.
std::vector<std::string> Texts(const TStringList* list) {
    std::vector<std::string> texts;
    for (std::int32_t i = 0; list && i < list->Count(); ++i)
        texts.push_back(list->Get(i).toStdString());
    return texts;
}

class BurnerTest : public vcltest::WidgetTest {
protected:
    BurnerTest() {
        fakediscora::Reset();
        SetJQBurnerDiscora(&fakediscora::Functions());
    }
    ~BurnerTest() override {
        // The burner goes before the fake does, because freeing it can still call Discora: a burn
        // under way is cancelled and its tray released. One test has freed the burner already, so
        // this second call has to cope with there being none.
        FreeJQBurner();
        SetJQBurnerDiscora(nullptr);
    }

    // The process-wide burner on drive "E:", listened to, with the fake's log cleared.
    TJQBurner& Burner() {
        TJQBurner* burner = JQBurner();
        burner->SetDevice("E:");
        burner->Prompt = prompts.Prompt();
        progress.burner = burner;
        burner->SetOnProgress(TBurnProgressEvent(&progress, &ProgressLog::Event));
        // Cleared last, so the handle calls caused by choosing the drive above do not appear in
        // what a test compares.
        std::lock_guard lock(Fake().lock);
        Fake().script.log.clear();
        return *burner;
    }

    // The discs are met in turn: with {none, ok} the first check finds an empty drive and the
    // check after Retry finds the good disc.
    static void SetDiscs(std::deque<Disc> discs) {
        std::lock_guard lock(Fake().lock);
        Fake().script.discs = std::move(discs);
    }

    // Both are used by the burner through pointers. The destructor's body frees the burner before
    // these members are destroyed, so neither pointer outlives its target.
    PromptScript prompts;
    ProgressLog progress;
};

TEST_F(BurnerTest, ListsTheEnginesAndTheDrivesThatWriteDvdOrBluRay) {
    {
        std::lock_guard lock(Fake().lock);
        // One drive for each outcome. "D" with the default fields and "E" with just its last flag
        // set are listed; "F" has neither flag, "G" has 3 where the others have 5, and "H" fails
        // its query, so these three are left out.
        Fake().script.drives = {
            {'D', Drive{}},
            {'E', Drive{5, 0, u"Blu Writer", false, true}},
            {'F', Drive{5, 0, u"Reader", false, false}},
            {'G', Drive{3, 0, u"Fixed disk", true, false}},
            {'H', Drive{5, DiscoraDeviceInfoFailed, u"Broken", true, false}},
        };
    }
    TJQBurner* burner = JQBurner();
    EXPECT_EQ(Texts(burner->Engines()), (Lines{"StarBurn", "WinBurn"}));
    EXPECT_EQ(Texts(burner->Devices()), (Lines{"D:Fake Writer", "E:Blu Writer"}));
    EXPECT_EQ(burner->LastResult.load(), DiscoraDeviceInfoFailed);  // "H:", the last queried
    // Listing selects nothing: the burner has no handle until SetDevice names a drive it can open.
    EXPECT_FALSE(burner->HasHandle());
    EXPECT_EQ(burner->Engine(), kBurnEngineFirst);
}

TEST_F(BurnerTest, WithoutEnginesTheEngineListIsAbsent) {
    {
        std::lock_guard lock(Fake().lock);
        Fake().script.engineCount = 0;
    }
    // The absence of engines is told by a null pointer and not by an empty list, so a caller has
    // to test the pointer before counting. The list of drives does not depend on it.
    EXPECT_EQ(JQBurner()->Engines(), nullptr);
    EXPECT_NE(JQBurner()->Devices(), nullptr);
}

TEST_F(BurnerTest, ClassifiesTheInsertedDisc) {
    constexpr std::int64_t cap = kRewritableDVDCapacity;
    struct Case {
        Disc disc;
        std::int32_t spaceResult;
        std::int64_t available;
        std::int64_t required;
        TDiscCheckResult expected;
    };
    // A disc's fields are the query result, erasable, blank and type. A failed query or an
    // unsuitable type decides before space is looked at, and an exact fit passes: 1000 bytes free
    // hold 1000 but not 1001. An erasable DVD+RW with data is measured by kRewritableDVDCapacity
    // and not by its free space, since it would be erased first: with 0 free and `cap` required it
    // is dcrHasData, while `cap + 1` is refused even with `cap * 2` reported free.
    const Case cases[] = {
        {{DiscoraDiscInfoFailed}, 0, cap, 0, dcrUnknown},
        {{0, false, true, DiscTypeNone}, 0, cap, 0, dcrNoDisc},
        {{0, false, true, DiscTypeCdRom}, 0, cap, 0, dcrIsCD},
        {{0, true, false, DiscTypeCdRewritable}, 0, cap, 0, dcrIsCD},
        {{0, false, true, 18}, 0, cap, 0, dcrIsBD},
        {{0, false, true, 22}, 0, cap, 0, dcrIsBD},
        {{0, false, true, 10}, 0, cap, 0, dcrNotSupported},
        {{0, false, true, 17}, 0, cap, 0, dcrNotSupported},
        {{0, false, true, DiscTypeDvdRom}, 0, cap, 0, dcrNotSupported},
        {{0, false, true, DiscTypeDvdRam}, 0, 1000, 1001, dcrNoEnoughSpace},
        {{0, false, true, DiscTypeDvdRam}, 0, 1000, 1000, dcrOK},
        {{0, false, true, DiscTypeDvdR}, DiscoraSpaceFailed, 0, cap, dcrOK},
        {{0, false, false, DiscTypeDvdR}, 0, cap, 0, dcrDVDRHasData},
        {{0, true, false, DiscTypeDvdPlusR}, 0, cap, 0, dcrDVDRHasData},
        {{0, false, false, DiscTypeDvdRDualLayer}, 0, cap, 0, dcrDVDRHasData},
        {{0, true, false, DiscTypeDvdPlusRw}, 0, 0, cap, dcrHasData},
        {{0, true, false, DiscTypeDvdPlusRw}, 0, cap * 2, cap + 1, dcrNoEnoughSpace},
        {{0, true, false, 11}, 0, cap, 1, dcrNoEnoughSpace},
        {{0, true, false, 12}, 0, cap, 0, dcrHasData},
        {{0, false, false, DiscTypeDvdRwRestricted}, 0, cap, cap * 2, dcrOK},
        {{0, false, false, 12}, 0, cap, cap, dcrOK},
    };
    TJQBurner& burner = Burner();
    for (const Case& c : cases) {
        SetDiscs({c.disc});
        {
            std::lock_guard lock(Fake().lock);
            Fake().script.spaceResult = c.spaceResult;
            Fake().script.available = c.available;
        }
        burner.RequiredSize = c.required;
        EXPECT_EQ(burner.GetDiscType(), c.expected)
            << "type " << c.disc.type << " blank " << c.disc.blank << " erasable "
            << c.disc.erasable << " required " << c.required;
    }
}

TEST_F(BurnerTest, TalksTheUserThroughTheDisc) {
    const Disc ok{};
    const Disc none{0, false, true, DiscTypeNone};
    const Disc unreadable{DiscoraDiscInfoFailed};
    const Disc cd{0, false, true, DiscTypeCdRom};
    const Disc bd{0, false, true, 21};
    const Disc odd{0, false, true, 10};
    const Disc usedR{0, false, false, DiscTypeDvdR};
    const Disc small{0, true, false, 11};
    const Disc data{0, true, false, DiscTypeDvdPlusRw};
    const auto R = TBurnPromptAnswer::Retry;
    const auto Y = TBurnPromptAnswer::Yes;
    const auto N = TBurnPromptAnswer::No;
    struct Case {
        std::deque<Disc> discs;
        bool askBefore;
        bool approved;
        Answers answers;
        bool expected;
        Lines asked;
        int ejects;
        bool approvedAfter;
    };
    // An earlier approval counts just for the check without `askBefore`: there the data disc
    // passes unasked, whereas with `askBefore` the question comes again and No withdraws the
    // approval. Yes to the early question sets the approval; Yes to the late one lets this check
    // pass and leaves it unset. Unsuitable discs are ejected one by one, so {cd, bd} with one
    // Retry gives 2, while the empty drive in {none, ok} gives 0. No to the late question ejects
    // the disc and asks for another; No to the early one does neither.
    const Case cases[] = {
        {{ok}, true, false, {}, true, {}, 0, false},
        {{none, ok}, false, false, {R}, true, {"INF_NoDisc RetryCancel exclamation"}, 0, false},
        {{unreadable}, false, false, {}, false, {"INF_NoDisc RetryCancel exclamation"}, 1, false},
        {{cd, bd},
         true,
         false,
         {R},
         false,
         {"INF_IsCDDisc RetryCancel exclamation", "INF_IsBDDisc RetryCancel exclamation"},
         2,
         false},
        {{odd}, false, false, {}, false, {"INF_DiscCannotWrite RetryCancel exclamation"}, 1, false},
        {{usedR},
         false,
         false,
         {},
         false,
         {"INF_DiscCannotWrite RetryCancel exclamation"},
         1,
         false},
        {{small},
         false,
         false,
         {},
         false,
         {"INF_DiscSpaceNotEnough RetryCancel exclamation"},
         1,
         false},
        {{data}, true, false, {Y}, true, {"INF_DiscHasDataBefore YesNo question"}, 0, true},
        {{data}, true, true, {N}, false, {"INF_DiscHasDataBefore YesNo question"}, 0, false},
        {{data}, false, true, {}, true, {}, 0, true},
        {{data}, false, false, {Y}, true, {"INF_DiscHasDataAfter YesNo question"}, 0, false},
        {{data, ok},
         false,
         false,
         {N, R},
         true,
         {"INF_DiscHasDataAfter YesNo question", "INF_PleaseInsertDisc RetryCancel information"},
         1,
         false},
        {{data},
         false,
         false,
         {N},
         false,
         {"INF_DiscHasDataAfter YesNo question", "INF_PleaseInsertDisc RetryCancel information"},
         1,
         false},
    };
    TJQBurner& burner = Burner();
    // One byte is enough to have the disc of type 11 refused for space, while the DVD+RW disc
    // still gets as far as the question about its data.
    burner.RequiredSize = 1;
    int row = 0;
    for (const Case& c : cases) {
        SetDiscs(c.discs);
        prompts = PromptScript{c.answers, {}};
        // Set for each row because CheckDisc itself changes it, and a Yes in one row would
        // otherwise approve the next.
        burner.EraseApproved = c.approved;
        {
            std::lock_guard lock(Fake().lock);
            Fake().script.log.clear();
        }
        EXPECT_EQ(burner.CheckDisc(c.askBefore), c.expected) << "row " << row;
        EXPECT_EQ(prompts.asked, c.asked) << "row " << row;
        EXPECT_EQ(Only(fakediscora::Log(), {"eject"}).size(), static_cast<size_t>(c.ejects))
            << "row " << row;
        EXPECT_EQ(burner.EraseApproved, c.approvedAfter) << "row " << row;
        ++row;
    }
}

TEST_F(BurnerTest, DiscOperationsWithoutAHandleRaiseBurnIsNil) {
    // Taken directly and not through Burner(), which would choose a drive and so make the handle
    // whose absence is tested.
    TJQBurner* burner = JQBurner();
    EXPECT_THROW(burner->CheckDisc(true), EBurnIsNil);
    EXPECT_THROW(burner->Burn(), EBurnIsNil);
    burner->SetDevice("Q:");  // not a drive: Discora makes no handle
    EXPECT_FALSE(burner->HasHandle());
    EXPECT_THROW(burner->GetDiscType(), EBurnIsNil);
    // A Burn that raised must not leave the burner looking busy, or no later burn could be told
    // from it.
    EXPECT_FALSE(burner->Burning());
}

TEST_F(BurnerTest, AFailedBurnOnTheFirstEngineIsTriedOnceOnTheFallback) {
    struct Case {
        std::map<std::int32_t, std::int32_t> results;
        bool refuseFallback;
        std::int32_t engine;
        bool expected;
        Lines calls;
    };
    // `results` maps an engine to its failure, and an engine without an entry succeeds. When
    // engine 0 fails with 262, a handle is made for engine 1, the burn is repeated there, and a
    // handle for engine 0 is made again whatever the second result was. If the fallback's handle
    // is refused there is no second burn, but engine 0 still comes back. A failure on engine 1 has
    // nowhere to go and is final.
    const Case cases[] = {
        {{}, false, 0, true, {"burn 0 /dvd Label"}},
        {{{0, 262}},
         false,
         0,
         true,
         {"burn 0 /dvd Label", "create 1 E:", "burn 1 /dvd Label", "create 0 E:"}},
        {{{0, 262}, {1, 269}},
         false,
         0,
         false,
         {"burn 0 /dvd Label", "create 1 E:", "burn 1 /dvd Label", "create 0 E:"}},
        {{{0, 262}}, true, 0, false, {"burn 0 /dvd Label", "create 1 E:", "create 0 E:"}},
        {{{1, 262}}, false, 1, false, {"burn 1 /dvd Label"}},
    };
    TJQBurner& burner = Burner();
    int row = 0;
    for (const Case& c : cases) {
        {
            std::lock_guard lock(Fake().lock);
            Fake().script.burnResults = c.results;
            Fake().script.refuseFallbackHandle = c.refuseFallback;
        }
        // Chosen before the log is cleared, because a change of engine makes a new handle and its
        // "create" line would be taken for part of the fallback.
        burner.SetEngine(c.engine);
        {
            std::lock_guard lock(Fake().lock);
            Fake().script.log.clear();
        }
        progress.events.clear();
        EXPECT_EQ(burner.FromTreeToDisc("/dvd", "Label", &TJQBurner::BurnerCallback, kBurnUserBurn),
                  c.expected)
            << "row " << row;
        EXPECT_EQ(Only(fakediscora::Log(), {"burn", "create"}), c.calls) << "row " << row;
        EXPECT_EQ(burner.Engine(), c.engine) << "row " << row;
        EXPECT_TRUE(burner.HasHandle()) << "row " << row;
        // Every event of the second try saw a clear result, not the first engine's failure.
        for (const std::string& event : progress.Events())
            EXPECT_NE(event.find("last 0 "), std::string::npos) << event;
        // A first failure that the fallback made good must leave no trace here: the result is
        // non-zero exactly when the whole call failed.
        EXPECT_EQ(burner.LastResult.load() != 0, !c.expected) << "row " << row;
        ++row;
    }
}

TEST_F(BurnerTest, BurnRunsOnItsThreadAndPostsItsFailureToTheOwner) {
    struct Case {
        std::deque<Disc> discs;
        bool approved;
        std::map<std::int32_t, std::int32_t> results;
        std::int32_t eraseResult;
        std::int32_t trayResult;
        bool started;
        std::vector<UINT> messages;
        Lines calls;
    };
    const Disc blank{};
    const Disc data{0, true, false, DiscTypeDvdPlusRw};
    const Disc none{0, false, true, DiscTypeNone};
    // A started burn locks the tray first and releases it last, and ejects after success but not
    // after failure. In the second row both the tray call and the erase fail, yet the burn goes on
    // and succeeds. In the third both engines fail and the owner gets a single WM_BURNFAILED. In
    // the last the disc check refuses before any thread starts, so Burn returns false, posts
    // WM_DISCREFUSED and touches neither tray nor disc.
    const Case cases[] = {
        {{blank}, false, {}, 0, 0, true, {}, {"tray -1", "burn 0 /dvd Label", "tray 0", "eject"}},
        {{data},
         true,
         {},
         DiscoraEraseFailed,
         DiscoraFailed,
         true,
         {},
         {"tray -1", "erase", "burn 0 /dvd Label", "tray 0", "eject"}},
        {{blank},
         false,
         {{0, 262}, {1, 262}},
         0,
         0,
         true,
         {WM_BURNFAILED},
         {"tray -1", "burn 0 /dvd Label", "burn 1 /dvd Label", "tray 0"}},
        {{none}, false, {}, 0, 0, false, {WM_DISCREFUSED}, {}},
    };
    TJQBurner& burner = Burner();
    burner.Folder = "/dvd";
    burner.VolumeLabel = "Label";
    int row = 0;
    for (const Case& c : cases) {
        // A new window for each row, so a message left over from one row cannot be counted in the
        // next.
        Receiver owner;
        burner.OwnerWindow = owner.window;
        burner.EraseApproved = c.approved;
        SetDiscs(c.discs);
        {
            std::lock_guard lock(Fake().lock);
            Fake().script.burnResults = c.results;
            Fake().script.eraseResult = c.eraseResult;
            Fake().script.trayResult = c.trayResult;
            Fake().script.log.clear();
        }
        progress.events.clear();
        EXPECT_EQ(burner.Burn(), c.started) << "row " << row;
        // Both conditions are needed: the thread may end before its message has been delivered,
        // and in the refused row no thread runs at all.
        EXPECT_TRUE(RunUntil([&] {
            return !burner.Burning() && owner.messages.size() >= c.messages.size();
        })) << "row "
            << row;
        // Delivers whatever is still queued, so that a message too many would show in the
        // comparison and not slip past the wait.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(owner.messages, c.messages) << "row " << row;
        EXPECT_EQ(Only(fakediscora::Log(), {"tray", "erase", "burn", "eject"}), c.calls)
            << "row " << row;
        // An earlier failure (tray lock, erase, first engine) never shows in a later call.
        for (const std::string& event : progress.Events()) {
            EXPECT_NE(event.find("last 0 "), std::string::npos) << event;
            EXPECT_NE(event.find(" thread"), std::string::npos) << event;
        }
        ++row;
    }
}

TEST_F(BurnerTest, FreeingTheBurnerWhileItBurnsCancelsAndWaitsForTheThread) {
    Receiver owner;
    TJQBurner& burner = Burner();
    burner.OwnerWindow = owner.window;
    {
        std::lock_guard lock(Fake().lock);
        // Holds the fake's burn call open, which makes certain that the burner is freed in the
        // middle of a burn and not after it.
        Fake().script.blockBurn = true;
    }
    ASSERT_TRUE(burner.Burn());
    ASSERT_TRUE(fakediscora::WaitForBlockedBurn());
    FreeJQBurner();
    QCoreApplication::sendPostedEvents();
    // A cancelled burn is not reported as a failure: its owner is going away and hears nothing.
    EXPECT_TRUE(owner.messages.empty());
    const Lines calls = Only(fakediscora::Log(), {"cancel", "burn", "create", "tray"});
    // "tray 0" shows that the thread finished its clearing up before FreeJQBurner returned, and
    // the lack of a "create" that the cancelled burn was not tried on the other engine. Folder and
    // label were not set, hence the two blanks after the engine.
    EXPECT_EQ(calls, (Lines{"tray -1", "burn 0  ", "cancel", "tray 0"}));
}

TEST_F(BurnerTest, CreateImageWritesTheFolderAndReportsOnTheCallingThread) {
    TJQBurner& burner = Burner();
    burner.Folder = "/work/dvd";
    burner.ImageFile = "/work/dvd.iso";
    burner.VolumeLabel = "Holiday";
    EXPECT_TRUE(burner.CreateImage());
    // User 0 marks an event of an image, as opposed to a burn, and it comes on the main thread
    // because CreateImage does its work in the caller.
    EXPECT_EQ(progress.Events(), (Lines{"10 user 0 150/300 last 0 main"}));
    {
        std::lock_guard lock(Fake().lock);
        Fake().script.imageResult = DiscoraImageFailed;
    }
    EXPECT_FALSE(burner.CreateImage());
    EXPECT_EQ(burner.LastResult.load(), DiscoraImageFailed);
    EXPECT_EQ(
        Only(fakediscora::Log(), {"image"}),
        (Lines{"image /work/dvd /work/dvd.iso Holiday", "image /work/dvd /work/dvd.iso Holiday"}));
}

TEST_F(BurnerTest, AnUnhookedReceiverHearsNothing) {
    TJQBurner& burner = Burner();
    burner.SetOnProgress(nullptr);
    EXPECT_FALSE(burner.OnProgress());
    // Without a receiver the events are dropped and the work itself succeeds as before.
    EXPECT_TRUE(burner.CreateImage());
    EXPECT_TRUE(progress.Events().empty());
}

TEST_F(BurnerTest, ChangingTheEngineOrDriveReplacesTheHandle) {
    TJQBurner& burner = Burner();
    burner.SetDevice("E:");
    burner.SetEngine(0);
    // Setting the drive and engine already in use keeps the handle, so nothing is logged.
    EXPECT_TRUE(fakediscora::Log().empty());
    burner.SetEngine(1);
    burner.SetDevice("D:");
    EXPECT_EQ(fakediscora::Log(), (Lines{"destroy", "create 1 E:", "destroy", "create 1 D:"}));
    EXPECT_FALSE(burner.HasHandle());  // "D:" is not a drive of the fake
    // The last "create" gave no handle, so there is nothing to destroy and the log stays at its
    // four lines.
    burner.DestroyHandle();
    EXPECT_EQ(fakediscora::Log().size(), 4u);
}

}  // namespace

namespace {

// The burner over libDiscora itself, on the pseudo drive "Z:" over a file.
class BurnerOnThePseudoDrive : public vcltest::WidgetTest {
protected:
    BurnerOnThePseudoDrive() {
        disc = scratch.filePath("disc.img");
        // Set before a test first asks for the burner, so that the pseudo drive is there when
        // drives are listed. The file it names is not created here.
        setenv("QUELLARY_PSEUDO_DRIVE", disc.toUtf8().constData(), 1);
        QDir(scratch.path()).mkpath("data/sub");
        QFile file(scratch.filePath("data/sub/notes.txt"));
        file.open(QIODevice::WriteOnly);
        file.write("burned by the test");
    }
    ~BurnerOnThePseudoDrive() override {
        FreeJQBurner();
        unsetenv("QUELLARY_PSEUDO_DRIVE");
    }

    QTemporaryDir scratch;
    QString disc;
};

TEST_F(BurnerOnThePseudoDrive, BurnsAFolderAndWritesItsImage) {
    TJQBurner* burner = JQBurner();
    EXPECT_EQ(Texts(burner->Engines()), (Lines{"StarBurn", "WinBurn"}));
    const Lines devices = Texts(burner->Devices());
    ASSERT_FALSE(devices.empty());
    // The machine's own drives may be listed too, so the test looks just at the last entry, where
    // the pseudo drive stands.
    EXPECT_EQ(devices.back().substr(0, 2), "Z:");
    burner->SetDevice("Z:");
    ASSERT_TRUE(burner->HasHandle());
    burner->RequiredSize = 1 << 20;
    EXPECT_EQ(burner->GetDiscType(), dcrOK);

    Receiver owner;
    burner->OwnerWindow = owner.window;
    burner->Folder = scratch.filePath("data");
    burner->VolumeLabel = "Burnt";
    ASSERT_TRUE(burner->Burn());
    ASSERT_TRUE(RunUntil([&] { return !burner->Burning(); }));
    // Delivers any message the thread posted at its end; without this the empty list below would
    // prove nothing.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(burner->LastResult.load(), 0);
    EXPECT_EQ(VolumeMark(disc), "CD001");
    EXPECT_EQ(burner->GetDiscType(), dcrHasData);  // rewritable, now holding data

    burner->ImageFile = scratch.filePath("disc.iso");
    EXPECT_TRUE(burner->CreateImage());
    EXPECT_EQ(VolumeMark(burner->ImageFile), "CD001");
    burner->Folder = scratch.filePath("missing");
    // A folder that does not exist must fail and leave its code in LastResult, replacing the 0 of
    // the image before.
    EXPECT_FALSE(burner->CreateImage());
    EXPECT_NE(burner->LastResult.load(), 0);
}

}  // namespace
