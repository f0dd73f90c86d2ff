// Long blocking work behind the modal wait window. RunAsync runs one piece of work (opening a
// project, starting a project from a theme, changing the theme) on a worker thread while the
// main thread stays in the modal loop of a TWaitForm, a borderless window that plays the skin's
// "ilWaiting" animation. The worker starts when the wait window shows and, when the work is
// done, closes the wait window through a synchronised call, its only call into the main thread;
// the work itself must not touch windows except through such calls.
//
// The wait window cannot be closed by the user: the close command of the window system, WM_CLOSE
// and Close are all refused until the work is done.
#pragma once

#include <functional>
#include <memory>

#include "kqcontrols/KQImgList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Thread.h"

// The work RunAsync runs: its answer is RunAsync's.
using TAsynFun = std::function<bool()>;

// Runs `work` on a worker thread behind a modal TWaitForm and answers its result; false when the
// work raised an exception (a trace line says which). Main thread only.
bool RunAsync(const TAsynFun& work);

// The wait window: the frames of the skin image list "ilWaiting" in turn, one every 50 ms, on a
// window of one frame's size without a border, centred on the main form. Its pixels keep their
// alpha where a compositor blends windows; elsewhere the window is shaped to the frame's pixels
// of alpha 128 and above. A missing "ilWaiting" gives a window of size 0.
class TWaitForm : public TForm {
    Q_OBJECT
public:
    explicit TWaitForm(TComponent* owner);
    ~TWaitForm() override;

    // Lets the window close and ends its modal loop.
    void Finish();
    // Refused until Finish.
    bool CloseQuery() override;

    TSkinImageList* Images() const { return m_images; }
    int FrameIndex() const { return m_frameIndex; }

    static constexpr int kFrameInterval = 50;

protected:
    // The window takes a visual with an alpha channel where a compositor runs; its visual is
    // chosen once, when the native window is made, so this comes before the platform's.
    void CreateWnd() override;
    void PaintWindow(HDC dc) override;
    void DoShow() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SYSCOMMAND, mfWindow, WMSysCommand)
    MESSAGE_HANDLER(WM_CLOSE, mfWindow, WMClose)
    END_MESSAGE_MAP(TForm)

private:
    void WMSysCommand(TMessage& message);
    void WMClose(TMessage&) {}
    // Draws the current frame into the bitmap, shapes the window and steps to the next frame.
    void TimerTick(TObject* sender);
    void DrawFrame();

    TSkinImageList* m_images = nullptr;
    TTimer* m_timer = nullptr;
    std::unique_ptr<TBitmap> m_frame;
    int m_frameIndex = 0;
    bool m_finishing = false;
};
