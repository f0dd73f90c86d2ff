/*
 * Adapts a TfraMake frame to the TMainPage interface. The constructor creates the skinned frame,
 * parents it to the main window, gives it the functions that open its two editors and sizes it
 * from the window's client area; the page calls then go straight to the frame.
 */
#include "shell/MakePage.h"

#include <QPointer>

#include "make/EditMedia.h"
#include "make/EditTextForm.h"
#include "make/MakeFrame.h"
#include "shell/MainForm.h"

namespace {

class TMakePage final : public TMainPage {
public:
    explicit TMakePage(TfrmKQMain& window) : m_frame(CreateSkinned<TfraMake>(&window)) {
        m_frame->SetParent(&window);
        m_frame->Editors.ShowMediaEditor = ShowMediaEditor;
        m_frame->Editors.ShowTextEditor = ShowTextEditor;
        m_frame->SetBounds(kPageLeft, kPageTop, window.ClientWidth() - kPageWidthLess,
                           window.ClientHeight() - kPageHeightLess);
    }
    // The pointer turns null when the frame is destroyed elsewhere, for example with its parent
    // window, and deleting null does nothing, so the frame is not freed twice.
    ~TMakePage() override { delete m_frame.data(); }

    TWinControl* Frame() override { return m_frame; }
    void SetProject(TKQProj* project) override { m_frame->SetProject(project); }
    void LeavePage() override { m_frame->LeavePage(); }
    void PausePlayer() override { m_frame->PausePlayer(); }
    void TakeSnapshot() override { m_frame->TakeSnapshot(); }
    void HideSnapshot() override { m_frame->HideSnapshot(); }
    void CloseTextEditor() override { m_frame->CloseTextEditor(); }
    void HideMusicPanel() override { m_frame->HideMusicPanel(); }

private:
    QPointer<TfraMake> m_frame;
};

}  // namespace

std::unique_ptr<TMainPage> MakeMakePage(TfrmKQMain& window) {
    return std::make_unique<TMakePage>(window);
}
