// What the make page's tests share: the project core's fixture (an offscreen application, a copy
// of the shipped resource folder, the shipped themes, generated photos), an application object
// over a scratch home with the shipped texts (English current) and the default skin, and the page
// on a shown host form whose player runs on the player tests' fake engine.
#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "FakeEngine.h"
#include "ProjectFixture.h"
#include "ScratchApp.h"
#include "core/KQProj.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "make/MakeFrame.h"
#include "make/QuelBoard.h"
#include "player/PlayerFrame.h"
#include "vcl/Forms.h"

namespace maketest {

// The contrast ratio of two colours by their relative luminance (WCAG 2): from 1 (the same) to
// 21 (black on white); text reads well from 4.5.
inline double ContrastRatio(TColor first, TColor second) {
    const auto luminance = [](TColor colour) {
        const COLORREF rgb = ColorToRGB(colour);
        const auto linear = [](int channel) {
            const double value = channel / 255.0;
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(GetRValue(rgb)) + 0.7152 * linear(GetGValue(rgb)) +
               0.0722 * linear(GetBValue(rgb));
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

class MakePageTest : public coretest::ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        const QString home = Scratch(QStringLiteral("home/"));
        app = shelltest::MakeScratchApp(home, Scratch(QStringLiteral("program/")),
                                        QStringLiteral(LANGUAGE_FOLDER));
        App = app.get();
        shelltest::UseSkin(QStringLiteral(SKIN_FOLDER));
        ASSERT_GE(LoadLanguages(Scratch(QStringLiteral("program/Languages/*.xml"))), 2);
        ASSERT_TRUE(SelectLanguage(QStringLiteral("ENG")));
        ClearMessageBoxAnswers();
        previousFactory = TMediaPlayer::SetObjectFactory(&FakeEngine::Create);
        engine = ComPtr<FakeEngine>(new FakeEngine());
        host = std::make_unique<TForm>(nullptr);
        host->SetBounds(0, 0, 800, 562);
        page = CreateSkinned<TfraMake>(host.get());
        page->SetParent(host.get());
        page->SetAlign(alClient);
        FakeEngine::Next() = engine.Get();
        page->Player()->HandleNeeded();
        FakeEngine::Next() = nullptr;
        host->Show();
    }
    void TearDown() override {
        delete page.data();
        host.reset();
        TMediaPlayer::SetObjectFactory(previousFactory);
        ClearMessageBoxAnswers();
        FinalizeProjectBridge();
        app.reset();
        App = nullptr;
        ProjectFixture::TearDown();
    }

    // The Simple theme's project with these photos at its closing, handed to the page.
    void OpenProject(const QStringList& photos) {
        project = ThemeProject();
        if (!photos.isEmpty()) {
            ComPtr<TAddClipsParams> files(new TAddClipsParams(photos));
            ASSERT_TRUE(project->AddMediaFiles(files.Get(), project->GetClosingIndex()));
        }
        page->SetProject(project.get());
        Deliver();
    }
    // Delivers the posted messages (selection changes, player reports).
    static void Deliver() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TQuelBoard* Board() const { return page->QuelBoard; }
    // Only the cell `index` is selected, as a click leaves it; the change is delivered.
    void SelectOnly(int index) {
        Board()->ClearSelection();
        Board()->Clips(index)->SetSelected(true);
        Deliver();
    }
    // The source files of the cells in order ("-" for a cell without one).
    QStringList CellFiles() const {
        QStringList files;
        for (int i = 0; i < Board()->Count(); ++i) {
            TKQClip* clip = Board()->Clips(i)->Clip;
            const QString file = clip ? clip->GetSourceFile() : QString();
            files << (file.isEmpty() ? QStringLiteral("-") : file);
        }
        return files;
    }

    std::unique_ptr<TApp> app;
    TMediaPlayer::TObjectFactory previousFactory = nullptr;
    ComPtr<FakeEngine> engine;
    std::unique_ptr<TForm> host;
    QPointer<TfraMake> page;
    std::unique_ptr<TKQProj> project;
};

}  // namespace maketest
