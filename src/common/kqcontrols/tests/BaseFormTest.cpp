// The self-drawn form frame: frame metrics, caption buttons, hit testing, the non-client mouse,
// system commands, keeping the size, painting, snapping and the window helpers.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "kqcontrols/KQBaseForm.h"

namespace {

using BaseFormTest = vcltest::AppTest;

// Each entry records the top value as it stands when the event fires, so the log shows whether the
// handler saw the old value or the new one. Both handlers read through metrics, so it must be set
// before the first event.
struct TEventLog {
    std::vector<std::string> events;
    const TNCMetrics* metrics = nullptr;
    void Changing(TObject*) { events.push_back("changing " + std::to_string(metrics->Top())); }
    void Changed(TObject*) { events.push_back("change " + std::to_string(metrics->Top())); }
};

// Traces the top value through 4, 6, 8, 4 and 2. Setting 4 on new metrics logs nothing because 4
// is already the value. The step to 6 gives the pair "changing 4", "change 6". The step to 8
// happens inside an update and is silent.
TEST_F(BaseFormTest, MetricsFireAroundEffectiveChangesOnlyOutsideUpdates) {
    TNCMetrics metrics;
    TEventLog log;
    log.metrics = &metrics;
    metrics.OnChanging = TNotifyEvent(&log, &TEventLog::Changing);
    metrics.OnChange = TNotifyEvent(&log, &TEventLog::Changed);
    metrics.SetTop(4);
    metrics.SetTop(6);
    metrics.BeginUpdate();
    metrics.SetTop(8);
    // Ending the update fires no event to make up for the silent change, so whoever opens an
    // update has to refresh what depends on the metrics.
    metrics.EndUpdate();
    EXPECT_EQ(metrics.Top(), 8);
    // Reset goes back to the default top, and the log shows it as the one pair "changing 8",
    // "change 4".
    metrics.Reset();
    TNCMetrics other;
    other.SetAll(1, 2, 3, 4, 30);
    // Assign copies all five values but fires a single pair of events, "changing 4" and "change
    // 2", not one pair for each value.
    metrics.Assign(&other);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing 4", "change 6", "changing 8",
                                                    "change 4", "changing 4", "change 2"}));
    EXPECT_EQ(metrics.Left(), 1);
    EXPECT_EQ(metrics.Right(), 3);
    EXPECT_EQ(metrics.Bottom(), 4);
    EXPECT_EQ(metrics.CaptionHeight(), 30);
}

std::string Text(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TRect WorkArea() {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    return TRect{work.x(), work.y(), work.x() + work.width(), work.y() + work.height()};
}

// A form whose skin is active: it paints its band red, keeps the client area out of the band's
// paint, and records which button handlers ran.
class TFrameForm : public TBaseForm {
public:
    explicit TFrameForm(TComponent* owner = nullptr) : TBaseForm(owner) {
        for (TCaptionButton* button :
             {MinButton(), MaxButton(), RestoreButton(), CloseButton(), CustomButton()})
            button->OnClick = TNotifyEvent(this, &TFrameForm::Clicked);
    }
    void ActivateSkin(bool value = true) { SetSkinActive(value); }
    // Buttons across the caption, right to left: Close, Restore, Max, Min, Custom.
    void PlaceButtons() {
        // The row is laid out from the right edge of the window as it is now, so this must run
        // after the skin has set the size. In a window 308 wide, right is 300: Close spans 280 to
        // 300, Min 236 to 256 and Custom 214 to 234.
        const int right = Width() - 8;
        CloseButton()->SetBounds(TRect{right - 20, 6, right, 24});
        RestoreButton()->SetBounds(TRect{right - 42, 6, right - 22, 24});
        // Max takes the same rectangle as Restore, 258 to 278 in a window 308 wide.
        MaxButton()->SetBounds(TRect{right - 42, 6, right - 22, 24});
        MinButton()->SetBounds(TRect{right - 64, 6, right - 44, 24});
        CustomButton()->SetBounds(TRect{right - 86, 6, right - 66, 24});
    }
    QPoint Centre(TCaptionButton* button) const {
        const TRect b = button->Bounds();
        return QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    LRESULT Hit(QPoint windowPoint) {
        const QPoint screen = mapToGlobal(windowPoint);
        return Perform(WM_NCHITTEST, 0, MAKELPARAM(screen.x(), screen.y()));
    }

    std::vector<std::string> clicks;
    bool excludeClient = true;

    void PaintNC() override {
        // The rectangle covers the client area too, so it is the clip selected in BeforeNCPaint
        // that has to keep the red inside the band.
        const RECT whole{0, 0, Width(), Height()};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(Canvas()->Handle(), &whole, red);
        DeleteObject(red);
    }
    void BeforeNCPaint(HDC dc, bool exclude) override {
        if (!exclude || !excludeClient) return;
        const TRect inset = NonClientInset();
        POINT origin{};
        // A clip region is given in device coordinates, while the band is built in window
        // coordinates. The window origin of the device context is the distance between the two.
        GetWindowOrgEx(dc, &origin);
        HRGN band = CreateRectRgn(0, 0, Width(), Height());
        HRGN client =
            CreateRectRgn(inset.left, inset.top, Width() - inset.right, Height() - inset.bottom);
        // Leaves the window minus its client area. With a window of 308 x 232 and insets 4, 28, 4,
        // 4 the hole runs from (4, 28) to (304, 228).
        CombineRgn(band, band, client, RGN_DIFF);
        OffsetRgn(band, -origin.x, -origin.y);
        // SelectClipRgn works on a copy of the region, so both handles are still owned here and
        // have to be deleted.
        SelectClipRgn(dc, band);
        DeleteObject(client);
        DeleteObject(band);
    }

private:
    void Clicked(TObject*) {
        const char* name = "?";
        if (SysMenuIcon()->Pressed()) name = "icon";
        for (auto [button, label] : {std::pair{MinButton(), "min"},
                                     {MaxButton(), "max"},
                                     {RestoreButton(), "restore"},
                                     {CloseButton(), "close"},
                                     {CustomButton(), "custom"}}) {
            if (button == m_lastClicked) name = label;
        }
        clicks.push_back(name);
    }

public:
    TCaptionButton* m_lastClicked = nullptr;
};

// A shown form with an active skin: client 300 x 200 at (100, 100).
std::unique_ptr<TFrameForm> ShownFrameForm(TFormBorderStyle style = bsSizeable) {
    auto form = std::make_unique<TFrameForm>();
    form->SetBorderStyle(style);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    form->ActivateSkin();
    form->PlaceButtons();
    return form;
}

// With kstClient the window grows by the insets: 300 + 4 + 4 = 308 and 200 + 28 + 4 = 232. The top
// inset of 28 is the top metric 4 plus a caption of 24. With kstWindow the outer size stays and
// the client area gives way. bsNone has no band, so nothing grows.
TEST_F(BaseFormTest, AnActiveSkinMakesTheFormFramelessWithTheBandAsInsetKeepingTheClientSize) {
    const struct {
        TFormBorderStyle style;
        TKeepingSizeType keeping;
        TRect inset;
        int width, height;  // the window while the frame is drawn
    } cases[] = {
        {bsSizeable, kstClient, TRect{4, 28, 4, 4}, 308, 232},
        {bsSingle, kstClient, TRect{4, 28, 4, 4}, 308, 232},
        {bsNone, kstClient, TRect{0, 0, 0, 0}, 300, 200},
        {bsSizeable, kstWindow, TRect{4, 28, 4, 4}, 300, 200},
    };
    for (const auto& c : cases) {
        // Packs style and keeping mode into one number, so a failure names its case.
        SCOPED_TRACE(int(c.style) * 10 + int(c.keeping));
        TFrameForm form;
        form.SetBorderStyle(c.style);
        form.SetKeepingSize(c.keeping);
        form.SetBounds(100, 100, 300, 200);
        form.Show();
        EXPECT_FALSE(form.DrawsFrame());
        form.ActivateSkin();
        EXPECT_TRUE(form.DrawsFrame());
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(Text(form.NonClientInset()), Text(c.inset));
        EXPECT_EQ(form.Width(), c.width);
        EXPECT_EQ(form.Height(), c.height);
        form.ActivateSkin(false);
        EXPECT_FALSE(form.DrawsFrame());
        EXPECT_EQ(Text(form.NonClientInset()), Text(TRect{0, 0, 0, 0}));
        // Turning the skin off has to give back the starting size in both keeping modes, without
        // the insets being left in the width or height.
        EXPECT_EQ(form.ClientWidth(), 300);
        EXPECT_EQ(form.Width(), 300);
        EXPECT_EQ(form.Height(), 200);
    }
}

TEST_F(BaseFormTest, NewMetricsMoveTheClientArea) {
    auto form = ShownFrameForm();
    form->NCMetrics()->SetAll(6, 3, 5, 7, 30);
    // SetAll takes left, top, right, bottom and caption height. The top inset is the sum of top
    // and caption, 3 + 30 = 33.
    EXPECT_EQ(Text(form->NonClientInset()), Text(TRect{6, 33, 5, 7}));
    EXPECT_EQ(form->ClientOrigin(), form->mapToGlobal(QPoint(6, 33)));
}

}  // namespace
