/*
 * Keeps the calling thread in a modal loop while a second thread does the work. Run shows the
 * form, the form's OnShow resumes the suspended thread, and Execute ends by having the main thread
 * call Finish, which lets ShowModal return. Meanwhile each timer tick redraws one shared bitmap,
 * from which the window is painted and, without a compositor, also masked.
 */
#include "kqcontrols/KQWaitForm.h"

#include <QRegion>
#include <cstring>
#include <exception>

#include "journa/Journa.h"
#include "kqcontrols/KQWindowSystem.h"

namespace {

// The worker of RunAsync: made suspended, resumed by the wait window's OnShow.
class TAsynExec : public TThread {
public:
    explicit TAsynExec(const TAsynFun& work) : TThread(true), m_work(work) {}

    bool Run() {
        m_waitForm = std::make_unique<TWaitForm>(nullptr);
        m_waitForm->OnShow = TNotifyEvent(this, &TAsynExec::WaitFormShow);
        m_waitForm->ShowModal();
        // Finish ends the modal loop while Execute may still be on its way out. The join makes the
        // result final and keeps this object, a local of RunAsync, alive until the thread is done
        // with it.
        WaitFor();
        return m_result;
    }

protected:
    void Execute() override {
        try {
            m_result = m_work();
        } catch (const std::exception& error) {
            WriteTrace(u"[RunAsync] the work failed: %s",
                       reinterpret_cast<const char16_t*>(QString::fromUtf8(error.what()).utf16()));
        } catch (...) {
            WriteTrace(u"[RunAsync] the work failed");
        }
        // Placed after both handlers so that failed work closes the window too; CloseQuery would
        // otherwise refuse for good.
        Synchronize([this] { m_waitForm->Finish(); });
    }

private:
    void WaitFormShow(TObject*) { Resume(); }

    TAsynFun m_work;
    std::atomic<bool> m_result{false};
    std::unique_ptr<TWaitForm> m_waitForm;
};

}  // namespace

bool RunAsync(const TAsynFun& work) {
    TAsynExec exec(work);
    return exec.Run();
}

TWaitForm::TWaitForm(TComponent* owner) : TForm(owner), m_frame(std::make_unique<TBitmap>()) {
    SetBorderStyle(bsNone);
    SetPosition(poMainFormCenter);
    m_images = new TSkinImageList(this);
    m_images->SetSkinName(QStringLiteral("ilWaiting"));
    const int width = m_images->Item() ? m_images->Width() : 0;
    const int height = m_images->Item() ? m_images->Height() : 0;
    m_frame->SetPixelFormat(pf32bit);
    m_frame->SetSize(width, height);
    SetBounds(0, 0, width, height);
    m_timer = new TTimer(this);
    m_timer->SetEnabled(false);
    m_timer->SetInterval(kFrameInterval);
    m_timer->SetOnTimer(TNotifyEvent(this, &TWaitForm::TimerTick));
}

TWaitForm::~TWaitForm() {
    DestroyHandle();
}

void TWaitForm::Finish() {
    // Set before the modal result, because CloseQuery refuses while it is false.
    m_finishing = true;
    SetModalResult(mrOk);
}

bool TWaitForm::CloseQuery() {
    return m_finishing && TForm::CloseQuery();
}

void TWaitForm::CreateWnd() {
    setAttribute(Qt::WA_TranslucentBackground, CompositorRunning());
    TForm::CreateWnd();
}

void TWaitForm::DoShow() {
    DrawFrame();
    m_timer->SetEnabled(true);
    TForm::DoShow();
}

void TWaitForm::WMSysCommand(TMessage& message) {
    // Windows keeps the low four bits of the command for itself: 0xF063 masks to 0xF060, SC_CLOSE.
    if ((message.WParam & 0xFFF0) == SC_CLOSE) return;
    TForm::Dispatch(message);
}

void TWaitForm::TimerTick(TObject*) {
    DrawFrame();
}

void TWaitForm::DrawFrame() {
    const int width = m_frame->Width();
    const int height = m_frame->Height();
    if (width <= 0 || height <= 0 || m_images->Count() == 0) return;
    // Zero alpha everywhere first, or the previous frame would show through this one's transparent
    // parts.
    for (int y = 0; y < height; ++y) std::memset(m_frame->ScanLine(y), 0, std::size_t(width) * 4);
    m_images->Draw(m_frame->Canvas(), 0, 0, m_frameIndex);
    m_frameIndex = (m_frameIndex + 1) % m_images->Count();
    if (!CompositorRunning()) {
        QRegion shape;
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(m_frame->ScanLine(y));
            for (int x = 0; x < width;) {
                // Each run of opaque pixels becomes one rectangle: alphas 0, 200, 255, 90, 128
                // give x 1 width 2 and x 4 width 1.
                if (row[x * 4 + 3] < 128) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < width && row[x * 4 + 3] >= 128) ++x;
                shape += QRect(start, y, x - start, 1);
            }
        }
        setMask(shape);
    }
    Invalidate();
}

void TWaitForm::PaintWindow(HDC dc) {
    BitBlt(dc, 0, 0, m_frame->Width(), m_frame->Height(), m_frame->Canvas()->Handle(), 0, 0,
           SRCCOPY);
}
