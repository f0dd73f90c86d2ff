// RunAsync and its wait window: the work's answer, a throwing work, the wait window shown while
// the work runs and refusing every way of closing it, and a skin without the animation.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DialogsFixture.h"
#include "kqcontrols/KQWaitForm.h"

namespace dialogstest {
namespace {

// Asks the main thread (a synchronised call, as work may) whether the wait window shows.
bool WaitFormShowing() {
    bool showing = false;
    TThread::Synchronize(nullptr, [&showing] {
        TWaitForm* form = ShowingForm<TWaitForm>();
        showing = form && (form->FormState() & fsModal);
    });
    return showing;
}

TEST_F(DialogsTest, RunAsyncAnswersTheWorkAndFalseForAThrowingWork) {
    struct Case {
        std::string name;
        TAsynFun work;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"true", [] { return WaitFormShowing(); }, true},
        {"false", [] { return !WaitFormShowing(); }, false},
        {"throws", []() -> bool { throw std::runtime_error("broken"); }, false},
        {"throws no exception class", []() -> bool { throw 42; }, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunAsync(c.work), c.expected) << c.name;
        EXPECT_EQ(ShowingForm<TWaitForm>(), nullptr) << c.name;
    }
}

TEST_F(DialogsTest, TheWaitWindowCannotBeClosedWhileTheWorkRuns) {
    std::atomic<bool> release{false};
    bool stayed = false;
    Later([&] {
        TWaitForm* form = ShowingForm<TWaitForm>();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Width(), form->Images()->Width());
        EXPECT_GT(form->Width(), 0);
        form->Close();
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        SendMessage(form->Handle(), WM_CLOSE, 0, 0);
        form->close();
        QTest::keyClick(form, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(form, Qt::Key_Escape);
        Later([&release, &stayed] {
            stayed = ShowingForm<TWaitForm>() != nullptr;
            release = true;
        });
    });
    EXPECT_TRUE(RunAsync([&release] {
        while (!release) std::this_thread::yield();
        return true;
    }));
    EXPECT_TRUE(stayed);
}

TEST_F(DialogsTest, WithoutTheAnimationTheWaitWindowIsEmptyAndTheWorkRuns) {
    testsupport::ScratchFolder emptySkin;
    UseSkinFolder(QString::fromStdString(emptySkin.Path().string()));
    int width = -1;
    Later([&width] {
        if (TWaitForm* form = ShowingForm<TWaitForm>()) width = form->Width() + form->Height();
    });
    EXPECT_TRUE(RunAsync([] { return true; }));
    EXPECT_EQ(width, 0);
}

}  // namespace
}  // namespace dialogstest
