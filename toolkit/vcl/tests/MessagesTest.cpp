/*
 * Exercises message delivery from end to end: handler maps, window procedure hooks, broadcasts,
 * handles, the posted queue, filters, worker threads and timers. The receivers are either small
 * controls that log what they handle or plain window procedures behind AllocateHWnd. Performed and
 * sent messages are finished when the call returns, while posted ones wait until events are
 * processed, so the tests post, process and only then check. Filters and the exception handler
 * refer to locals of the test that installs them and have to be gone before it ends.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Dispatcher.h"
#include "vcltest/WidgetTest.h"

namespace {

using MessagesTest = vcltest::WidgetTest;

constexpr UINT WM_EDITDONE = 0x0464;  // the same number as the toolkit's WM_FORMTRANSLATED
// These numbers start from WM_USER, so the default handler below logs them if no map entry takes
// them.
constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_BASEONLY = WM_USER + 2;
constexpr UINT WM_NOBODY = WM_USER + 3;

class TTopLevel : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    bool ShowsWithoutParent() const override { return true; }
};

// Two levels of maps over TWinControl's, recording which handler ran.
class TBaseView : public TTopLevel {
public:
    using TTopLevel::TTopLevel;
    std::vector<std::string> log;

    // The last stop for a message that no map entry took. The limit keeps system messages, which a
    // control may get at any time, out of the log.
    void DefaultHandler(TMessage& message) override {
        if (message.Msg >= WM_USER) log.push_back("default " + std::to_string(message.Msg));
        TTopLevel::DefaultHandler(message);
    }

protected:
    void WMPingBase(TMessage& message) {
        log.push_back("base ping");
        message.Result = 1;
    }
    void WMBaseOnly(TMessage& message) {
        log.push_back("base only");
        message.Result = 2;
    }

    // A message that matches no entry goes on to the class named in END_MESSAGE_MAP. That has to
    // be the direct base, or the entries of a class in between would be skipped.
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_PING, mfWindow, WMPingBase)
    MESSAGE_HANDLER(WM_BASEONLY, mfWindow, WMBaseOnly)
    END_MESSAGE_MAP(TTopLevel)
};

// Handles WM_PING again, which hides the base entry, and has two entries with the same number that
// only their family tells apart.
class TDerivedView : public TBaseView {
public:
    using TBaseView::TBaseView;

protected:
    void WMPing(TMessage& message) {
        log.push_back("derived ping");
        message.Result = 10;
    }
    void WMEditDone(TMessage& message) {
        log.push_back("private edit done");
        message.Result = 11;
    }
    void WMFormTranslated(TMessage& message) {
        log.push_back("toolkit translated");
        message.Result = 12;
    }

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_PING, mfWindow, WMPing)
    MESSAGE_HANDLER(WM_EDITDONE, mfPrivate, WMEditDone)
    MESSAGE_HANDLER(WM_FORMTRANSLATED, mfToolkit, WMFormTranslated)
    END_MESSAGE_MAP(TBaseView)
};

TEST_F(MessagesTest, MapsRunUpTheClassChainToTheDefaultHandler) {
    TDerivedView view(nullptr);
    struct Case {
        UINT message;
        TMessageFamily family;
        LRESULT result;
        std::string logged;
    };
    // An entry matches on number and family together. WM_PING sent as mfPrivate therefore misses
    // both ping handlers and ends in the default handler, logged as "default 1025", with result 0.
    const std::vector<Case> cases = {
        {WM_PING, mfWindow, 10, "derived ping"},
        {WM_BASEONLY, mfWindow, 2, "base only"},
        {WM_NOBODY, mfWindow, 0, "default " + std::to_string(WM_NOBODY)},
        // One number, two families: each handler sees only its own.
        {WM_EDITDONE, mfPrivate, 11, "private edit done"},
        {WM_FORMTRANSLATED, mfToolkit, 12, "toolkit translated"},
        {WM_EDITDONE, mfWindow, 0, "default " + std::to_string(WM_EDITDONE)},
        {WM_PING, mfPrivate, 0, "default " + std::to_string(WM_PING)},
    };
    for (const Case& c : cases) {
        // The log belongs to the view and not to the case, so it is emptied for each one. The
        // comparison then also proves that just one handler ran.
        view.log.clear();
        EXPECT_EQ(view.Perform(c.message, 0, 0, c.family), c.result) << c.logged;
        EXPECT_EQ(view.log, std::vector<std::string>{c.logged});
    }
}

// Replaces a control's WindowProc and hands on to the one it replaced, like a subclassing hook.
class TWindowHook {
public:
    // Saves the procedure in place now, which may be another hook, before putting its own in the
    // way. This is how hooks form a chain.
    TWindowHook(TControl& control, std::vector<std::string>& log, std::string name)
        : m_control(control), m_log(log), m_name(std::move(name)), m_old(control.WindowProc) {
        control.WindowProc = TWndMethod(this, &TWindowHook::Proc);
    }
    // Puts back the saved procedure whatever is installed by then, so hooks have to go in the
    // reverse order of their creation. Destroying an inner one first would cut off the outer, and
    // the outer would later bring back a dead one.
    ~TWindowHook() { m_control.WindowProc = m_old; }
    bool swallow = false;

private:
    // Messages other than WM_PING pass through unlogged. When swallow is set, nothing further down
    // runs and Result stays as the caller set it.
    void Proc(TMessage& message) {
        if (message.Msg != WM_PING) return m_old(message);
        m_log.push_back(m_name);
        if (!swallow) m_old(message);
    }
    TControl& m_control;
    std::vector<std::string>& m_log;
    std::string m_name;
    TWndMethod m_old;
};

TEST_F(MessagesTest, WindowProcHooksChainAndMaySwallow) {
    TDerivedView view(nullptr);
    {
        TWindowHook inner(view, view.log, "inner");
        // The later hook runs first and, as a local, is also destroyed first. The end of this
        // block therefore restores the chain in the right order.
        TWindowHook outer(view, view.log, "outer");
        EXPECT_EQ(view.Perform(WM_PING, 0, 0), 10);
        EXPECT_EQ(view.log, (std::vector<std::string>{"outer", "inner", "derived ping"}));
        view.log.clear();
        outer.swallow = true;
        EXPECT_EQ(view.Perform(WM_PING, 0, 0), 0);
        EXPECT_EQ(view.log, std::vector<std::string>{"outer"});
    }
    view.log.clear();
    view.Perform(WM_PING, 0, 0);
    EXPECT_EQ(view.log, std::vector<std::string>{"derived ping"});
}

// A child that records broadcasts and answers with its configured result.
class TRecorder : public TGraphicControl {
public:
    TRecorder(TComponent* owner, std::vector<std::string>& log, LRESULT answer)
        : TGraphicControl(owner), m_log(log), m_answer(answer) {}

    // Records the visit and answers with the configured value. A value other than 0 ends the
    // broadcast, so an answer of 0 means "go on".
    void DefaultHandler(TMessage& message) override {
        if (message.Msg == WM_PING) {
            m_log.push_back(Name().toStdString());
            message.Result = m_answer;
        }
    }

private:
    std::vector<std::string>& m_log;
    LRESULT m_answer;
};

// The windowed counterpart of TRecorder. It leaves Result alone, so it does not stop a broadcast.
class TWinRecorder : public TWinControl {
public:
    TWinRecorder(TComponent* owner, std::vector<std::string>& log)
        : TWinControl(owner), m_log(log) {}
    void DefaultHandler(TMessage& message) override {
        if (message.Msg == WM_PING) m_log.push_back(Name().toStdString());
    }

private:
    std::vector<std::string>& m_log;
};

TEST_F(MessagesTest, BroadcastGoesWindowlessFirstInZOrderAndStopsAtAnAnswer) {
    std::vector<std::string> log;
    TTopLevel parent(nullptr);
    // Added first but expected last, which shows that windowless children are visited before
    // windowed ones whatever the order they were added in.
    auto* windowed = new TWinRecorder(&parent, log);
    windowed->SetName("windowed");
    windowed->SetParent(&parent);
    auto* first = new TRecorder(&parent, log, 0);
    first->SetName("first");
    first->SetParent(&parent);
    auto* second = new TRecorder(&parent, log, 0);
    second->SetName("second");
    second->SetParent(&parent);
    // Moves this child behind "second" in the visiting order, since a broadcast goes from back to
    // front. The result is second, first, windowed.
    first->BringToFront();

    TMessage message{WM_PING, 0, 0, 0, mfWindow};
    parent.Broadcast(message);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "windowed"}));

    log.clear();
    auto* answering = new TRecorder(&parent, log, 7);
    answering->SetName("answering");
    answering->SetParent(&parent);
    // At the very back it is the first to be visited, so its answer of 7 keeps the other three
    // from hearing the message.
    answering->SendToBack();
    // The message is used again, so Result is set back to 0 to start the second broadcast without
    // an answer.
    message.Result = 0;
    parent.Broadcast(message);
    EXPECT_EQ(message.Result, 7);
    EXPECT_EQ(log, std::vector<std::string>{"answering"});
}

TEST_F(MessagesTest, HandlesAreMadeOnDemandAndNeverReused) {
    TTopLevel form(nullptr);
    auto* panel = new TWinControl(&form);
    panel->SetParent(&form);
    EXPECT_FALSE(form.HandleAllocated());
    EXPECT_FALSE(panel->HandleAllocated());

    // Reading the child's handle makes the parent's first.
    const HWND panelHandle = panel->Handle();
    EXPECT_TRUE(form.HandleAllocated());
    EXPECT_TRUE(IsWindow(panelHandle));
    EXPECT_EQ(FindControl(panelHandle), panel);
    EXPECT_EQ(GetParent(panelHandle), form.Handle());

    // Kept as a plain value, so that it can be compared after the window behind it has gone.
    const HWND formHandle = form.Handle();
    form.RecreateWnd();  // not showing: the handles go and come back when needed
    EXPECT_FALSE(IsWindow(formHandle));
    EXPECT_FALSE(IsWindow(panelHandle));
    EXPECT_FALSE(panel->HandleAllocated());
    // Asking for the child's handle makes the parent's again too. Both are new numbers, so a
    // handle kept from before cannot come to mean a different window.
    const HWND again = panel->Handle();
    EXPECT_NE(again, panelHandle);
    EXPECT_NE(again, formHandle);
    EXPECT_NE(form.Handle(), formHandle);
}

// Counts its CreateWnd and DestroyWnd calls.
class TCountingWindow : public TWinControl {
public:
    using TWinControl::TWinControl;
    int created = 0;
    int destroyed = 0;

protected:
    // Counts after the base has finished, so a creation that throws is not counted. DestroyWnd
    // counts before the base takes the window down.
    void CreateWnd() override {
        TWinControl::CreateWnd();
        ++created;
    }
    void DestroyWnd() override {
        ++destroyed;
        TWinControl::DestroyWnd();
    }
};

TEST_F(MessagesTest, BecomingShowingMakesTheHandleAndRecreateMakesANewOne) {
    TTopLevel form(nullptr);
    form.SetBounds(0, 0, 100, 100);
    auto* child = new TCountingWindow(&form);
    // Hidden before it gets its parent, so that showing the form does not make this child's handle
    // as well.
    child->SetVisible(false);
    child->SetParent(&form);
    form.Show();
    EXPECT_EQ(child->created, 0);  // hidden: no handle yet
    child->Show();
    EXPECT_TRUE(child->Showing());
    EXPECT_EQ(child->created, 1);
    const HWND first = child->Handle();

    child->RecreateWnd();  // showing: a new handle at once
    EXPECT_EQ(child->destroyed, 1);
    EXPECT_EQ(child->created, 2);
    EXPECT_TRUE(child->HandleAllocated());
    EXPECT_NE(child->Handle(), first);

    child->SetParent(nullptr);  // out of its parent: no handle, not shown
    EXPECT_FALSE(child->HandleAllocated());
    EXPECT_FALSE(child->Showing());
    EXPECT_EQ(child->destroyed, 2);
    delete child;
}

TEST_F(MessagesTest, HandleFunctionsReachTheControlBehindTheHandle) {
    TTopLevel form(nullptr);
    form.SetBounds(0, 0, 100, 80);
    auto* first = new TWinControl(&form);
    first->SetParent(&form);
    auto* second = new TWinControl(&form);
    second->SetParent(&form);
    form.Show();
    const HWND handle = first->Handle();

    // The null second argument is not used as a position in the order, because SWP_NOZORDER is
    // set. The right edge is 5 + 30 = 35.
    EXPECT_TRUE(SetWindowPos(handle, nullptr, 5, 6, 30, 20, SWP_NOZORDER));
    EXPECT_EQ(first->BoundsRect().right, 35);
    EXPECT_TRUE(SetWindowPos(handle, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(first->Left(), 5);
    EXPECT_EQ(first->Width(), 10);
    RECT client{};
    EXPECT_TRUE(GetClientRect(handle, &client));
    EXPECT_EQ(client.right, 10);
    POINT point{1, 2};
    // The point goes to the screen and back into the form. With the child at (5, 6), its (1, 2)
    // comes out as (6, 8).
    EXPECT_TRUE(ClientToScreen(handle, &point));
    EXPECT_TRUE(ScreenToClient(form.Handle(), &point));
    EXPECT_EQ(point.x, 6);
    EXPECT_EQ(point.y, 8);

    // The last index is the front of the order. The second control was added later and starts
    // there, until HWND_TOP moves the first one past it.
    EXPECT_EQ(form.Controls(form.ControlCount() - 1), second);
    SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(form.Controls(form.ControlCount() - 1), first);

    EXPECT_TRUE(IsWindowVisible(handle));
    // Returns whether the window was visible before the call and not whether the call succeeded.
    EXPECT_TRUE(ShowWindow(handle, SW_HIDE));
    EXPECT_FALSE(first->Visible());
    EXPECT_FALSE(IsWindowVisible(handle));
    // Returns whether the window was disabled before the call. Disabling an enabled window
    // therefore gives false, and enabling it again gives true.
    EXPECT_FALSE(EnableWindow(handle, false));
    EXPECT_FALSE(IsWindowEnabled(handle));
    EXPECT_TRUE(EnableWindow(handle, true));

    // WM_SETREDRAW suspends and resumes the control's painting.
    first->Perform(WM_SETREDRAW, 0, 0);
    EXPECT_FALSE(first->updatesEnabled());
    first->Perform(WM_SETREDRAW, 1, 0);
    EXPECT_TRUE(first->updatesEnabled());

    // A handle number far above the one in use, with no window behind it. The calls that follow
    // have to report failure by their return value instead of following it to a control.
    const HWND stale = HandleFromNumber(HandleNumber(handle) + 1000000);
    EXPECT_FALSE(SetWindowPos(stale, nullptr, 0, 0, 1, 1, 0));
    EXPECT_FALSE(ShowWindow(stale, SW_SHOW));
    EXPECT_FALSE(GetClientRect(stale, &client));
    EXPECT_EQ(GetDC(stale), nullptr);
    EXPECT_EQ(GetParent(stale), nullptr);
}

TEST_F(MessagesTest, PostsArriveInOrderAndPostsToAFreedControlAreDropped) {
    TTopLevel form(nullptr);
    auto* panel = new TBaseView(&form);
    panel->SetParent(&form);
    const HWND handle = panel->Handle();

    EXPECT_TRUE(PostMessage(handle, WM_NOBODY, 1, 0));
    EXPECT_TRUE(PostMessage(handle, WM_BASEONLY, 2, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->log,
              (std::vector<std::string>{"default " + std::to_string(WM_NOBODY), "base only"}));

    EXPECT_TRUE(PostMessage(handle, WM_PING, 0, 0));
    // The handle was copied out beforehand, so it can still be used below. Posting to it is
    // refused, and sending to it returns 0.
    delete panel;  // before the post is delivered
    QCoreApplication::processEvents();
    EXPECT_FALSE(PostMessage(handle, WM_PING, 0, 0));
    EXPECT_FALSE(PostMessage(nullptr, WM_PING, 0, 0));
    EXPECT_EQ(SendMessage(handle, WM_PING, 0, 0), 0);
}

TEST_F(MessagesTest, AWorkerPostingWhileTheReceiverIsFreedNeverReachesIt) {
    auto* form = new TTopLevel(nullptr);
    auto* panel = new TBaseView(form);
    panel->SetParent(form);
    const HWND handle = panel->Handle();
    // Both are shared between the two threads, hence atomic. The worker sets refused at the first
    // post that fails, and the main thread waits for it.
    std::atomic<bool> refused{false};
    std::atomic<int> accepted{0};
    std::thread worker([&] {
        // The worker uses only the copied handle and not the panel pointer, so it may go on
        // posting while the main thread frees the panel.
        while (!refused) {
            if (PostMessage(handle, WM_PING, 0, 0)) {
                ++accepted;
            } else {
                refused = true;
            }
        }
    });
    while (accepted < 50) QCoreApplication::processEvents();
    // The form owns the panel and takes it along. At least 50 posts were accepted by now and the
    // worker is still running, so the deletion falls among live posts.
    delete form;
    while (!refused) QCoreApplication::processEvents();
    worker.join();
    QCoreApplication::processEvents();  // what was queued after the end is dropped
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(MessagesTest, HiddenReceiversGetTheirMessagesUntilDeallocated) {
    struct TReceiver {
        std::vector<UINT> seen;
        void WndProc(TMessage& message) {
            seen.push_back(message.Msg);
            // Doubles wParam so that the sender can tell that its own call was answered: 21 comes
            // back as 42.
            message.Result = LRESULT(message.WParam) * 2;
        }
    } receiver;
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(FindControl(window), nullptr);
    EXPECT_EQ(SendMessage(window, WM_PING, 21, 0), 42);
    EXPECT_TRUE(PostMessage(window, WM_BASEONLY, 0, 0));
    EXPECT_TRUE(PostMessage(window, WM_NOBODY, 0, 0));
    // Both posts are still waiting at this point. They have to be dropped with the window, so only
    // the message that was sent directly is seen.
    DeallocateHWnd(window);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.seen, std::vector<UINT>{WM_PING});
    EXPECT_FALSE(PostMessage(window, WM_PING, 0, 0));
}

TEST_F(MessagesTest, WorkerSendMessageRunsOnTheMainThreadAndWaits) {
    struct TReceiver {
        std::thread::id ranOn;
        void WndProc(TMessage& message) {
            ranOn = std::this_thread::get_id();
            message.Result = 99;
        }
    } receiver;
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    std::atomic<LRESULT> result{0};
    // Starts at -1 so that the 0 expected for an unknown handle can only come from the call.
    std::atomic<LRESULT> unknown{-1};
    std::atomic<bool> posted{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Blocks the worker until the main thread has run the window procedure, which happens in
        // the loop below. If the main thread went straight to join, both would wait forever.
        result = SendMessage(window, WM_PING, 0, 0);
        unknown = SendMessage(HandleFromNumber(1234567), WM_PING, 0, 0);
        posted = PostMessage(window, WM_PING, 0, 0);
        // Set last, so the other results are in place once the main loop sees it.
        done = true;
    });
    while (!done) {
        // Runs the calls waiting for the main thread, with a limit of 10 milliseconds so that done
        // is looked at again even if none come.
        CheckSynchronize(std::chrono::milliseconds(10));
        QCoreApplication::processEvents();
    }
    worker.join();
    EXPECT_EQ(result, 99);
    EXPECT_EQ(unknown, 0);
    EXPECT_TRUE(posted);
    EXPECT_EQ(receiver.ranOn, std::this_thread::get_id());
    DeallocateHWnd(window);
}

TEST_F(MessagesTest, OnlyTheTopFilterRunsAndAnyEntryCanLeave) {
    struct TReceiver {
        std::vector<UINT> seen;
        void WndProc(TMessage& message) { seen.push_back(message.Msg); }
    } receiver;
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    std::string ran;
    const auto filter = [&ran](char name, bool handles) {
        // The name and the answer are captured by value because they are parameters that end when
        // the outer function returns. The string is captured by reference to collect the letters
        // from all filters.
        return [&ran, name, handles](TMsg&, bool& handled) {
            ran += name;
            handled = handles;
        };
    };
    // Used for their addresses alone, which tell the filters apart on removal.
    int a = 0, b = 0, c = 0;  // owners
    InstallMessageFilter(&a, filter('a', false));
    InstallMessageFilter(&b, filter('b', true));
    const auto post = [&] {
        PostMessage(window, WM_PING, 0, 0);
        QCoreApplication::processEvents();
    };
    post();
    EXPECT_EQ(ran, "b");
    EXPECT_TRUE(receiver.seen.empty());  // b handled it

    InstallMessageFilter(&c, filter('c', false));
    RemoveMessageFilter(&b);  // out of the middle, as a panel hidden out of order
    // The filter c is on top and lets the message pass, yet a does not run: a message that the top
    // filter declines goes to its window and not to the next filter.
    post();
    EXPECT_EQ(ran, "bc");
    RemoveMessageFilter(&c);
    post();
    EXPECT_EQ(ran, "bca");
    RemoveMessageFilter(&a);
    RemoveMessageFilter(&a);  // twice: nothing
    post();
    EXPECT_EQ(ran, "bca");
    // Four messages were posted. The first was stopped by b, and the other three arrived under c,
    // under a and with no filter at all.
    EXPECT_EQ(receiver.seen.size(), 3u);
    DeallocateHWnd(window);
}

TEST_F(MessagesTest, AFilterMayRewriteOrRemoveItselfWhileRunning) {
    struct TReceiver {
        std::vector<WPARAM> seen;
        void WndProc(TMessage& message) { seen.push_back(message.WParam); }
    } receiver;
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    int owner = 0;
    InstallMessageFilter(&owner, [&owner](TMsg& message, bool&) {
        // The change is made to the message itself, so the window receives 1 + 100 = 101. The
        // second post finds no filter any more and arrives as 2.
        message.wParam += 100;
        // Removes the function that is running at this moment. It is the last statement, so
        // nothing captured is used after it.
        RemoveMessageFilter(&owner);
    });
    PostMessage(window, WM_PING, 1, 0);
    PostMessage(window, WM_PING, 2, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.seen, (std::vector<WPARAM>{101, 2}));
    DeallocateHWnd(window);
}

TEST_F(MessagesTest, ExceptionsFromPostedMessagesGoToTheApplicationHandler) {
    struct TReceiver {
        void WndProc(TMessage&) { throw EInvalidOperation("from a handler"); }
    } receiver;
    QString caught;
    SetApplicationExceptionHandler(
        [&caught](TObject*, std::exception_ptr error) { caught = ExceptionMessage(error); });
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    PostMessage(window, WM_PING, 0, 0);
    // The window procedure throws in here. The exception has to end up in the installed handler
    // and not come out of processEvents.
    QCoreApplication::processEvents();
    SetApplicationExceptionHandler(nullptr);
    DeallocateHWnd(window);
    EXPECT_EQ(caught, "from a handler");
}

TEST_F(MessagesTest, TimersDeliverWmTimerThroughTheQueueUntilKilled) {
    struct TReceiver {
        std::vector<WPARAM> ids;
        void WndProc(TMessage& message) {
            if (message.Msg == WM_TIMER) ids.push_back(message.WParam);
        }
    } receiver;
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    // Returns the timer's own id on success. The next line shows that 0 is the answer for a handle
    // without a window.
    EXPECT_EQ(SetTimer(window, 7, 1), 7u);
    EXPECT_EQ(SetTimer(HandleFromNumber(99), 1, 1), 0u);
    QEventLoop loop;
    while (receiver.ids.size() < 2) loop.processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(KillTimer(window, 7));
    EXPECT_FALSE(KillTimer(window, 7));
    // Counted right after the timer is killed. Processing events once more has to leave the number
    // unchanged, so a tick still in the queue may not arrive either.
    const std::size_t ticks = receiver.ids.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.ids.size(), ticks);
    EXPECT_EQ(receiver.ids[0], 7u);
    DeallocateHWnd(window);
}

}  // namespace

TEST_F(MessagesTest, PeekMessageTakesOnlyMatchingPostsAndTheRestArriveInOrder) {
    struct TReceiver {
        std::vector<std::pair<UINT, WPARAM>> seen;
        void WndProc(TMessage& message) { seen.emplace_back(message.Msg, message.WParam); }
    } first, second;
    const HWND one = AllocateHWnd(TWndMethod(&first, &TReceiver::WndProc));
    const HWND two = AllocateHWnd(TWndMethod(&second, &TReceiver::WndProc));
    // Four posts, numbered by wParam from 1 to 4 so that each can be recognised when it is taken.
    // Only number 2 goes to the second window.
    PostMessage(one, WM_PING, 1, 10);
    PostMessage(two, WM_PING, 2, 0);
    PostMessage(one, WM_BASEONLY, 3, 0);
    PostMessage(one, WM_PING, 4, 40);

    TMsg peeked;
    // PM_NOREMOVE copies the message and leaves it in the queue, which is why the first case below
    // can find number 1 again.
    ASSERT_TRUE(PeekMessage(&peeked, one, WM_PING, WM_PING, PM_NOREMOVE));
    EXPECT_EQ(peeked.wParam, 1u);
    struct TCase {
        HWND window;
        UINT low, high;
        WPARAM expected;  // 0: nothing found
    };
    // The cases run in order and each takes its message out of the queue, so a later result
    // depends on the earlier ones.
    const TCase cases[] = {
        {one, WM_PING, WM_PING, 1},  // the oldest match first
        {one, WM_PING, WM_PING, 4},  // the other post to `two` in between is not taken
        {one, WM_PING, WM_PING, 0},  // none left for this pair
        {one, WM_NOBODY, WM_NOBODY, 0}, {nullptr, WM_BASEONLY, WM_BASEONLY, 3},  // any window
    };
    for (const TCase& c : cases) {
        TMsg taken;
        const bool found = PeekMessage(&taken, c.window, c.low, c.high, PM_REMOVE);
        EXPECT_EQ(found, c.expected != 0) << c.expected;
        if (found) {
            EXPECT_EQ(taken.wParam, c.expected);
            EXPECT_EQ(taken.message, c.low);
        }
    }
    // Everything posted to the first window was taken by hand, so only number 2 is left to be
    // delivered.
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(second.seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_PING, 2}}));

    // Posts to a receiver that goes away are no longer pending.
    PostMessage(one, WM_PING, 5, 0);
    DeallocateHWnd(one);
    // A null window with the range 0 to 0 matches any message, so false means that the whole queue
    // is empty.
    EXPECT_FALSE(PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE));
    DeallocateHWnd(two);
}
