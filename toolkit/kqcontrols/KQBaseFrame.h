// TfraBase: the base of the main window's page frames (theme, make and output pages, the preview
// player). A page is laid out from its form files, translated and initialised while it is made:
// its creator calls AfterConstruction (CreateSkinned does), which reads the form files, turns on
// ParentBackground, makes every TKQLabel it owns transparent, translates it, runs PrepareFrame,
// places it on its owner when that is a windowed control and ends with InitFrame.
//
// Once its window exists the page is translated again and its handle is listed in
// RegisteredWindows(), the windows the application object tells about a language change
// (WM_LANGUAGECHANGED, wParam the stage: 0 texts loaded, 1 product data refreshed, 2 skin
// reloaded). Stage 0 re-translates the page; stages 1 and 2 are for the concrete pages.
#pragma once

#include <vector>

#include "kqcontrols/KQSkinForm.h"
#include "vcl/Handles.h"

// The application's language-changed notice (a window message, family mfWindow).
inline constexpr UINT WM_LANGUAGECHANGED = 1732;

// The windows that hear WM_LANGUAGECHANGED, in the order they registered. A page adds its handle
// when its window is made and takes it out when the window goes. Main thread only.
std::vector<HWND>& RegisteredWindows();

class TfraBase : public TSkinFrame {
    Q_OBJECT
public:
    explicit TfraBase(TComponent* owner);
    ~TfraBase() override;

    // The page's construction (see the header comment); runs once.
    void AfterConstruction() override;

    // Hooks for the concrete pages, in this order; all empty here.
    // The last step of construction, after translation and parenting.
    virtual void InitFrame();
    // After translation, before the page gets its parent.
    virtual void PrepareFrame();
    // Each time the page becomes showing.
    virtual void FrameShow();

protected:
    void CreateWnd() override;
    void DestroyWnd() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_LANGUAGECHANGED, mfWindow, WMLanguageChanged)
    MESSAGE_HANDLER(CM_SHOWINGCHANGED, mfWindow, CMShowingChanged)
    END_MESSAGE_MAP(TSkinFrame)

private:
    void WMLanguageChanged(TMessage& message);
    void CMShowingChanged(TMessage& message);

    HWND m_registered = nullptr;
    bool m_constructed = false;
};

// Makes every TKQLabel that `owner` owns transparent (pages and dialogs draw them over their
// skin).
void MakeLabelsTransparent(TComponent* owner);
