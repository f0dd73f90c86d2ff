// TfrmAbout: the about box, opened by the main window: a borderless window with rounded corners
// over the about picture, showing the version, a short description, links to the home page and
// the product overview, and the rights notice. ShowAboutDialog runs it centred on its owner.
// Enter, Esc, or a click on the picture, the description, the "learn more" line or the rights
// notice closes it; a link opens its page in the browser and leaves the box open.
//
// The description wraps to its width and takes the height its text needs; the "learn more" line
// and the two links follow it (12, 6 and 4 pixels apart), so a longer translation pushes them
// down instead of overlapping them.
#pragma once

#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinImage.h"

// The gaps below the description, the "learn more" line and the home-page link.
inline constexpr int kAboutMoreGap = 12;
inline constexpr int kAboutHomePageGap = 6;
inline constexpr int kAboutProductGap = 4;

class TfrmAbout : public TSkinForm {
    Q_OBJECT
public:
    explicit TfrmAbout(TComponent* owner);

    // The handlers the form file names.
    void FormCreate(TObject* sender);
    void FormShortCut(TMessage& message, bool& handled);
    void CloseClick(TObject* sender);
    // A link label's click: its page opens in the browser, or a warning says why it cannot.
    void LinkClick(TObject* sender);

    TKQSkinImage* imgAbout = nullptr;
    TKQLabel* lblVersion = nullptr;
    TKQLabel* lblDesc = nullptr;
    TKQLabel* lblMore = nullptr;
    TKQLabel* lblHomePage = nullptr;
    TKQLabel* lblProduct = nullptr;
    TKQLabel* lblCopyright = nullptr;

protected:
    // The window's rounded shape (2 x 2 corners).
    HRGN CreateFormRegion() override;

private:
    void FillTexts();
    void PlaceLinks();
};

// Runs the about box over `owner` (the application's main form when null). True when it was
// closed with OK (every way of closing it but the window system's).
bool ShowAboutDialog(TCustomForm* owner = nullptr);
