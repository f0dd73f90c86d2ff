// skin-tool's "fade", "animate", "imagelist" and "progress" commands: a hover fade and a frame
// animation on a stepped clock (50 ms a tick, as the animation clock ticks), an image list built
// from an item's slices, and the skinned progress bar.
#include <QDir>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "SkinCommands.h"
#include "SkinToolSupport.h"
#include "kqcontrols/KQImgList.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinDraw.h"
#include "kqcontrols/KQSkinEngine.h"

namespace {

// The tool's clock: it moves only when the tool ticks.
std::uint64_t g_now = 1000;
// Plain function handed to SetSkinTickSource. While it is installed, skin time stands still
// between calls of Tick, so a run gives the same frames however long the drawing or saving takes.
std::uint64_t ToolTicks() {
    return g_now;
}

// Advances the tool's clock by one tick of the animation clock and ticks it.
void Tick() {
    // Time moves before the clock is ticked, so code that asks for the time during the tick gets
    // the new value. With no animator clock, the time still advances and nothing else happens.
    g_now += TSkinAnimatorClock::kTickInterval;
    if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Tick();
}

// Runs the animation commands on the tool's clock.
class TSteppedClock {
public:
    // The tick source is replaced for as long as this object lives. Commands declare it before
    // their animator: the animator then never sees another time source, and is destroyed first,
    // also when an exception unwinds the command.
    TSteppedClock() { SetSkinTickSource(ToolTicks); }
    ~TSteppedClock() { SetSkinTickSource(nullptr); }
    // A copy's destructor would clear the tick source while the first object still relied on it.
    TSteppedClock(const TSteppedClock&) = delete;
    TSteppedClock& operator=(const TSteppedClock&) = delete;
};

std::runtime_error Failure(const QString& message) {
    return std::runtime_error(message.toStdString());
}

// Fails with separate messages for a name that can't be parsed and for one that parses but matches
// no part. The reference points at the engine's own part, not a copy, so it is good only while the
// engine keeps that part.
TSkinItemPart& FindPart(TKQSkinEngine& engine, const QString& skinName) {
    QString itemName;
    int partId = 0;
    if (!ParseSkinName(skinName, itemName, partId))
        throw Failure(QStringLiteral("no skin name in '%1'").arg(skinName));
    TSkinItemPart* part = engine.FindPart(itemName, partId);
    if (!part) throw Failure(QStringLiteral("no skin part %1").arg(skinName));
    return *part;
}

// Prefix "btn", kind "in" and index 3 give "btn-in3.png". The number isn't padded, so frame 10
// sorts before frame 2 in a plain listing by name.
QString FramePath(const QString& prefix, const QString& kind, int index) {
    return QStringLiteral("%1-%2%3.png").arg(prefix, kind).arg(index);
}

// One paint of a faded control showing the part, hot or not, through the fade's paint protocol;
// saved to `path` when one is given.
void PaintFaded(TSkinFadeAnimator& fade, TSkinItemPart& part, bool hot, QSize size,
                const QString& path) {
    TBitmap picture;
    PrepareBitmap(picture, size);
    const TRect rect{0, 0, size.width(), size.height()};
    {
        // The inner block ends the paint object's life before the picture is saved. The state is
        // drawn only if the fade asks for it through Painting() and the part has a state to show,
        // but Commit is called in both cases.
        TSkinFadePaint paint(&fade, picture.Canvas(), rect);
        TSkinItemState* state = part.SelectState(true, hot, false, false);
        if (paint.Painting() && state) state->Draw(picture.Canvas(), rect);
        paint.Commit();
    }
    if (!path.isEmpty()) SaveBitmap(picture, path);
}

// Hovers (hot) or leaves: paints each frame of the fade until it ends, one tick apart.
void RunFade(TSkinFadeAnimator& fade, TSkinItemPart& part, bool hot, QSize size,
             const QString& prefix) {
    const QString kind = hot ? QStringLiteral("in") : QStringLiteral("out");
    // Sets the target of the fade; the loop below then follows it. Calling this for "out" relies
    // on the same animator having been through "in" first.
    fade.SetHotState(true, hot, false, false);
    for (int frame = 0;; ++frame) {
        // Read before painting, so the printed alpha is the one the fade had when this frame
        // began. A fade that isn't running counts as fully opaque, 255.
        const int alpha = fade.Running() ? fade.GetAlpha() : 255;
        PaintFaded(fade, part, hot, size, FramePath(prefix, kind, frame));
        std::printf("%s %d alpha %d\n", qPrintable(kind), frame, alpha);
        // Covers a fade that never started or that stopped while painting: the frame just saved is
        // the last one, and at least one frame is written in any case.
        if (!fade.Running()) return;
        Tick();
        // A fade that ends in the tick gets no further frame. If it stops in the tick after frame
        // 4, the files run from 0 to 4.
        if (!fade.Running()) return;
    }
}

}  // namespace

int RunFadeCommand(const QStringList& arguments) {
    TArguments reader(arguments);
    const QString folder = reader.Next();
    const QString skinName = reader.Next();
    const QSize size = reader.Size(QStringLiteral("--size"));
    const QString prefix = reader.Value(QStringLiteral("-o"));
    if (size.isEmpty() || prefix.isEmpty()) throw TUsageError();
    reader.Finish();
    TSkinItemPart& part = FindPart(OpenSkinFolder(folder), skinName);
    const TSteppedClock clock;
    TSkinFadeAnimator fade(nullptr, true);
    fade.SetHotState(true, false, false, false);
    // Paints the unhovered control once, with an empty path so nothing is saved, to take the fade
    // through a normal paint before the hover begins.
    PaintFaded(fade, part, false, size, QString());
    RunFade(fade, part, true, size, prefix);
    RunFade(fade, part, false, size, prefix);
    return 0;
}

int RunAnimateCommand(const QStringList& arguments) {
    TArguments reader(arguments);
    const QString folder = reader.Next();
    const QString skinName = reader.Next();
    // The default of -1 marks the option as missing, which is refused below; 0 is valid and gives
    // a single picture.
    const int ticks = reader.Integer(QStringLiteral("--ticks"), -1);
    const int stateIndex = reader.Integer(QStringLiteral("--state"), 0);
    QSize size = reader.Size(QStringLiteral("--size"));
    const QString prefix = reader.Value(QStringLiteral("-o"));
    if (ticks < 0 || prefix.isEmpty()) throw TUsageError();
    reader.Finish();
    TSkinItemPart& part = FindPart(OpenSkinFolder(folder), skinName);
    TSkinItemState* state = part.GetState(stateIndex);
    if (!state) throw Failure(QStringLiteral("%1 has no state %2").arg(skinName).arg(stateIndex));
    // QSize counts as empty when either side is zero or less, so an image size with just one
    // usable side is also refused by the next check.
    if (size.isEmpty()) size = QSize(state->GetWidth(), state->GetHeight());
    if (size.isEmpty()) throw Failure(QStringLiteral("the state has no image size: give --size"));
    const TSteppedClock clock;
    TSkinFrameAnimator animator(nullptr, true);
    animator.SetState(state);
    // Both ends are included: --ticks 3 saves tick0 to tick3, four pictures, and the first is
    // drawn before any time has passed.
    for (int tick = 0; tick <= ticks; ++tick) {
        if (tick > 0) Tick();
        TBitmap picture;
        PrepareBitmap(picture, size);
        // The animator only supplies the frame number; the drawing is done here, on a new bitmap
        // each time, so no frame shows through the next.
        state->Draw(picture.Canvas(), TRect{0, 0, size.width(), size.height()}, false, false,
                    nullptr, 0, animator.Frame());
        SaveBitmap(picture, FramePath(prefix, QStringLiteral("tick"), tick));
        std::printf("tick %d frame %d\n", tick, animator.Frame());
    }
    return 0;
}

int RunImageListCommand(const QStringList& arguments) {
    TArguments reader(arguments);
    const QString folder = reader.Next();
    const QString skinName = reader.Next();
    const QString output = reader.Value(QStringLiteral("-o"));
    if (output.isEmpty()) throw TUsageError();
    reader.Finish();
    // The returned engine isn't used, but the folder must be open before SetSkinName, as the list
    // gets nothing but a name to find its item by.
    OpenSkinFolder(folder);
    TSkinImageList list(nullptr);
    list.SetSkinName(skinName);
    if (!list.Item()) throw Failure(QStringLiteral("no skin item %1").arg(skinName));
    TBitmap strip;
    // Images stand side by side without gaps: five of width 16 make a strip 80 wide, with image 3
    // at x = 48. The lower bound keeps the strip one pixel wide when the list has no images.
    PrepareBitmap(strip, QSize(std::max(1, list.Count() * list.Width()), list.Height()));
    for (int i = 0; i < list.Count(); ++i) list.Draw(strip.Canvas(), i * list.Width(), 0, i);
    SaveBitmap(strip, output);
    std::printf("images %d size %dx%d\n", list.Count(), list.Width(), list.Height());
    return 0;
}

int RunProgressCommand(const QStringList& arguments) {
    TArguments reader(arguments);
    const QString folder = reader.Next();
    const QString skinName = reader.Next();
    const QSize size = reader.Size(QStringLiteral("--size"));
    const int position = reader.Integer(QStringLiteral("--pos"), 0);
    const int minimum = reader.Integer(QStringLiteral("--min"), 0);
    const int maximum = reader.Integer(QStringLiteral("--max"), 100);
    const bool text = reader.Flag(QStringLiteral("--text"));
    const QString output = reader.Value(QStringLiteral("-o"));
    if (size.isEmpty() || output.isEmpty()) throw TUsageError();
    reader.Finish();
    TSkinItemPart& part = FindPart(OpenSkinFolder(folder), skinName);
    TBitmap picture;
    PrepareBitmap(picture, size);
    // The bar reports how much it filled, while the percentage printed below is worked out
    // separately from the same three values.
    const int filled = DrawSkinProgress(picture.Canvas(), TRect{0, 0, size.width(), size.height()},
                                        &part, position, minimum, maximum, text);
    SaveBitmap(picture, output);
    std::printf("percent %d filled %d\n", SkinProgress(position, minimum, maximum).Percent(),
                filled);
    return 0;
}
