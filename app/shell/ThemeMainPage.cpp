/*
 * Fits the theme frame to the main window's page interface by passing each call on to the frame,
 * and registers a factory under kThemePage that builds the page for a given window.
 */
#include "shell/ThemeMainPage.h"

#include "shell/MainForm.h"
#include "theme/ThemePage.h"

TThemeMainPage::TThemeMainPage(TfrmKQMain& window) : m_frame(CreateSkinned<TfraTheme>(&window)) {
    m_frame->SetParent(&window);
    m_frame->SetProject(window.Project());
}

TThemeMainPage::~TThemeMainPage() {
    // The frame was made with the window as owner and parent, yet it goes with the page.
    delete m_frame;
}

TWinControl* TThemeMainPage::Frame() {
    return m_frame;
}

void TThemeMainPage::SetProject(TKQProj* project) {
    m_frame->SetProject(project);
}

int TThemeMainPage::Page() const {
    return m_frame->Page();
}

void TThemeMainPage::SetPage(int page) {
    m_frame->SetPage(page);
}

void TThemeMainPage::DemoteProjectTheme() {
    m_frame->DemoteProjectTheme();
}

// Only the factory is stored here; no frame is made until it is called with a window.
void RegisterProgramPages() {
    RegisterMainPage(kThemePage, [](TfrmKQMain& window) -> std::unique_ptr<TMainPage> {
        return std::make_unique<TThemeMainPage>(window);
    });
}
