// The page frames' base: construction order, translation at creation, when its window is made
// and on the language-changed notice, the registered windows, and FrameShow.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DialogsFixture.h"
#include "kqcontrols/KQBaseFrame.h"
#include "kqcontrols/KQLabel.h"

namespace dialogstest {

// A page that records its hooks and owns a label made by code.
class TtstPage : public TfraBase {
    Q_OBJECT
public:
    explicit TtstPage(TComponent* owner) : TfraBase(owner), label(new TKQLabel(this)) {}
    void PrepareFrame() override { events.push_back(Parent() ? "prepare parented" : "prepare"); }
    void InitFrame() override { events.push_back(Parent() ? "init parented" : "init"); }
    void FrameShow() override { events.push_back("show"); }

    TKQLabel* label;
    std::vector<std::string> events;
};

namespace {

const std::string kPageTexts = "<fraBase Hint=\"Translated page\"/>";

bool Registered(HWND window) {
    const std::vector<HWND>& windows = RegisteredWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

TEST_F(DialogsTest, APageIsLaidOutTranslatedAndPlacedWhileItIsMade) {
    UseLanguage("", kPageTexts);
    TForm owner(nullptr);
    std::unique_ptr<TtstPage> page(CreateSkinned<TtstPage>(&owner));
    EXPECT_EQ(page->Name(), QStringLiteral("fraBase"));
    EXPECT_EQ(page->Width(), 360);
    EXPECT_EQ(page->Height(), 240);
    EXPECT_TRUE(page->ShowHint());
    EXPECT_EQ(page->Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(page->ParentBackground());
    EXPECT_TRUE(page->label->Transparent());
    EXPECT_EQ(page->Hint(), QStringLiteral("Translated page"));
    EXPECT_EQ(page->Parent(), &owner);
    EXPECT_EQ(page->events, (std::vector<std::string>{"prepare", "init parented"}));

    // A page owned by no windowed control stays unparented.
    std::unique_ptr<TtstPage> loose(CreateSkinned<TtstPage>(nullptr));
    EXPECT_EQ(loose->Parent(), nullptr);
}

TEST_F(DialogsTest, APageRegistersItsWindowAndRetranslatesOnStageZero) {
    UseLanguage("", kPageTexts);
    TForm host(nullptr);
    std::unique_ptr<TtstPage> page(CreateSkinned<TtstPage>(nullptr));
    page->SetHint(QStringLiteral("changed"));
    page->SetParent(&host);
    const HWND window = page->Handle();
    // Made anew: translated again and registered.
    EXPECT_EQ(page->Hint(), QStringLiteral("Translated page"));
    EXPECT_TRUE(Registered(window));

    page->SetHint(QStringLiteral("changed"));
    SendMessage(window, WM_LANGUAGECHANGED, 1, 0);
    SendMessage(window, WM_LANGUAGECHANGED, 2, 0);
    EXPECT_EQ(page->Hint(), QStringLiteral("changed"));
    SendMessage(window, WM_LANGUAGECHANGED, 0, 0);
    EXPECT_EQ(page->Hint(), QStringLiteral("Translated page"));
    // Another family's message of that number is not the notice.
    page->SetHint(QStringLiteral("changed"));
    SendMessage(window, WM_LANGUAGECHANGED, 0, 0, mfPrivate);
    EXPECT_EQ(page->Hint(), QStringLiteral("changed"));

    page.reset();
    EXPECT_FALSE(Registered(window));
}

TEST_F(DialogsTest, FrameShowRunsEachTimeThePageBecomesShowing) {
    UseLanguage("", kPageTexts);
    TForm owner(nullptr);
    std::unique_ptr<TtstPage> page(CreateSkinned<TtstPage>(&owner));
    page->events.clear();
    owner.Show();
    EXPECT_EQ(page->events, (std::vector<std::string>{"show"}));
    page->SetVisible(false);
    page->SetVisible(true);
    owner.Hide();
    EXPECT_EQ(page->events, (std::vector<std::string>{"show", "show"}));
}

}  // namespace
}  // namespace dialogstest

#include "PageBaseTest.moc"
