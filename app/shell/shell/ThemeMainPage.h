// The theme page (TfraTheme) as the main window's page 0. RegisterProgramPages registers the
// pages the program has for their numbers; the program's windows (ProgramWindows) call it.
#pragma once

#include <memory>

#include "shell/MainPage.h"

class TfraTheme;

class TThemeMainPage : public TMainPage {
public:
    // The page's frame, made with its form files on the window.
    explicit TThemeMainPage(TfrmKQMain& window);
    ~TThemeMainPage() override;

    TWinControl* Frame() override;
    void SetProject(TKQProj* project) override;
    int Page() const override;
    void SetPage(int page) override;
    void DemoteProjectTheme() override;

    TfraTheme* ThemeFrame() const { return m_frame; }

private:
    TfraTheme* m_frame;
};

// Registers the program's pages for their numbers (the theme page for 0).
void RegisterProgramPages();
