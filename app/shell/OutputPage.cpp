/*
 * Adapts a TfraOutput frame to the TMainPage interface: the constructor creates, parents and sizes
 * the frame and supplies its folder and settings dialogs, and the page calls are passed on to it.
 */
#include "shell/OutputPage.h"

#include <QPointer>

#include "output/ui/fraOutput.h"
#include "shell/MainForm.h"
#include "shell/SettingsForm.h"
#include "shell/ShellDialogs.h"

namespace {

class TOutputPage final : public TMainPage {
public:
    explicit TOutputPage(TfrmKQMain& window) : m_frame(CreateSkinned<TfraOutput>(&window)) {
        m_frame->SetParent(&window);
        m_frame->Services.SelectFolder = SelectWritableFolder;
        m_frame->Services.ShowSettings = ShowSettingsDialog;
        m_frame->SetBounds(kPageLeft, kPageTop, window.ClientWidth() - kPageWidthLess,
                           window.ClientHeight() - kPageHeightLess);
    }
    // Does nothing when the window has already destroyed the frame, because the pointer is null by
    // then.
    ~TOutputPage() override { delete m_frame.data(); }

    TWinControl* Frame() override { return m_frame; }
    void SetProject(TKQProj* project) override { m_frame->SetProject(project); }
    void SaveSettings() override { m_frame->SaveSettings(); }

private:
    QPointer<TfraOutput> m_frame;
};

}  // namespace

std::unique_ptr<TMainPage> MakeOutputPage(TfrmKQMain& window) {
    return std::make_unique<TOutputPage>(window);
}
