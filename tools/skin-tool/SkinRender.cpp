/*
 * Turns command-line options into a picture of one skin state. Read checks the options and raises
 * TUsageError for bad ones; RenderSkinState then looks up item, part and state in turn, and raises
 * a runtime_error naming the first that is not found. Only after the state and a non-empty size
 * are known is a bitmap made, its background laid down and the state drawn on top. The names, size
 * and draw result gathered on the way are returned with the image.
 */
#include "SkinRender.h"

#include <stdexcept>

#include "SkinToolSupport.h"
#include "kqcontrols/KQSkinEngine.h"

namespace {

constexpr int kCheckerSquare = 8;
constexpr TColor kCheckerDark = 0xCCCCCC;

std::runtime_error Failure(const QString& message) {
    return std::runtime_error(message.toStdString());
}

// Takes exactly four integers as left, top, right, bottom: "10,10,50,30" is accepted, while
// "10,10,50" and "10,,50,30" raise TUsageError.
TRect ClipArgument(const QString& text) {
    const QStringList sides = text.split(u',');
    if (sides.size() != 4) throw TUsageError();
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = sides[i].toInt(&ok);
        if (!ok) throw TUsageError();
    }
    return TRect{values[0], values[1], values[2], values[3]};
}

// "0xRRGGBB" as a colour (0x00BBGGRR).
TColor RgbArgument(const QString& text) {
    // Stays false when the "0x" prefix is missing, so that case is refused by the same test as bad
    // digits.
    bool ok = false;
    const uint rgb = text.startsWith(u"0x") ? text.mid(2).toUInt(&ok, 16) : 0;
    if (!ok || rgb > 0xFFFFFF) throw TUsageError();
    // Swaps the red and blue bytes and leaves green in place: 0xFF8000 becomes 0x0080FF.
    return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Paints only the dark squares, so the bitmap must already have the light colour. Rows start in
// turn at x = 0 and x = 8, and squares are 16 apart from there; those at the right and bottom
// edges may reach past the size.
void FillChecker(TCanvas& canvas, QSize size) {
    canvas.Brush().SetColor(kCheckerDark);
    for (int y = 0; y < size.height(); y += kCheckerSquare)
        for (int x = (y / kCheckerSquare % 2) * kCheckerSquare; x < size.width();
             x += 2 * kCheckerSquare)
            canvas.FillRect(TRect{x, y, x + kCheckerSquare, y + kCheckerSquare});
}

// An index of 0 or more wins over the control flags. The result can be null, which the caller has
// to check.
TSkinItemState* ChooseState(TSkinItemPart& part, const TSkinRenderOptions& options) {
    if (options.State >= 0) return part.GetState(options.State);
    return part.SelectState(options.Enabled, options.Hot, options.Focused, options.Pressed);
}

// The state's position in the part's list.
int StateIndex(const TSkinItemPart& part, const TSkinItemState* state) {
    // Compares addresses, not contents, so a state that isn't held in the part's own list gives
    // -1.
    for (int i = 0; i < part.StateCount(); ++i)
        if (part.GetState(i) == state) return i;
    return -1;
}

}  // namespace

TSkinRenderOptions TSkinRenderOptions::Read(TArguments& arguments) {
    TSkinRenderOptions options;
    options.State = arguments.Integer(QStringLiteral("--state"), -1);
    const int enabled = arguments.Integer(QStringLiteral("--enabled"), 1);
    if (enabled != 0 && enabled != 1) throw TUsageError();
    options.Enabled = enabled == 1;
    options.Hot = arguments.Flag(QStringLiteral("--hot"));
    options.Pressed = arguments.Flag(QStringLiteral("--pressed"));
    options.Focused = arguments.Flag(QStringLiteral("--focused"));
    const bool chosen = !options.Enabled || options.Hot || options.Pressed || options.Focused;
    // An explicit index can't be combined with control flags: "--state 2 --hot" is refused.
    // "--state 2 --enabled 1" passes, since 1 is the default, and "--state -1" acts as if the
    // option were left out.
    if (options.State < -1 || (options.State >= 0 && chosen)) throw TUsageError();
    options.Size = arguments.Size(QStringLiteral("--size"));
    options.Frame = arguments.Integer(QStringLiteral("--frame"), 0);
    options.Pieces = arguments.Integer(QStringLiteral("--pieces"), 0);
    if (options.Pieces < 0 || options.Pieces > 8) throw TUsageError();
    const QString clip = arguments.Value(QStringLiteral("--clip"));
    // An option that was left out is a null string, and Clip then stays unset, which later means
    // drawing without a clip.
    if (!clip.isNull()) options.Clip = ClipArgument(clip);
    options.Centre = arguments.Flag(QStringLiteral("--centre"));
    options.NoShrink = arguments.Flag(QStringLiteral("--noshrink"));
    const QString background = arguments.Value(QStringLiteral("--bg"));
    // Tested before the colour is parsed, because "checker" would be refused there. Without --bg
    // neither applies and the background stays white.
    options.Checker = background == u"checker";
    if (!background.isNull() && !options.Checker) options.Background = RgbArgument(background);
    return options;
}

TSkinRendering RenderSkinState(TKQSkinEngine& engine, const TSkinRenderOptions& options) {
    TSkinRendering rendering;
    if (!ParseSkinName(options.SkinName, rendering.ItemName, rendering.PartId))
        throw Failure(QStringLiteral("no skin name in '%1'").arg(options.SkinName));
    TSkinItem* item = engine.FindItem(rendering.ItemName);
    if (!item) throw Failure(QStringLiteral("no skin item %1").arg(rendering.ItemName));
    TSkinItemPart* part = item->GetPart(rendering.PartId);
    if (!part)
        throw Failure(
            QStringLiteral("skin item %1 has no part %2").arg(item->Name).arg(rendering.PartId));
    TSkinItemState* state = ChooseState(*part, options);
    // With no explicit index the message says state 0, rather than showing the -1 that marks "not
    // given".
    if (!state)
        throw Failure(QStringLiteral("part %1 of %2 has no state %3")
                          .arg(part->Id)
                          .arg(item->Name)
                          .arg(options.State < 0 ? 0 : options.State));
    // Grayscale is tested first because the automatic disabled copy has no index of its own to
    // report.
    rendering.StateText =
        state->Grayscale ? QStringLiteral("grey") : QString::number(StateIndex(*part, state));
    rendering.Size =
        options.Size.isEmpty() ? QSize(state->GetWidth(), state->GetHeight()) : options.Size;
    if (rendering.Size.isEmpty())
        throw Failure(QStringLiteral("the state has no image size: give --size WxH"));

    TBitmap bitmap;
    // The checker board needs white here, as FillChecker leaves the light squares untouched; it
    // must also come before the state is drawn, or it would cover it.
    PrepareBitmap(bitmap, rendering.Size, options.Checker ? clWhite : options.Background);
    TCanvas& canvas = *bitmap.Canvas();
    if (options.Checker) FillChecker(canvas, rendering.Size);
    const TRect target{0, 0, rendering.Size.width(), rendering.Size.height()};
    // The answer is recorded but not acted on, so a picture is returned even when Draw says false.
    // The clip pointer refers into options, which outlives the call.
    rendering.Result =
        state->Draw(&canvas, target, options.NoShrink, options.Centre,
                    options.Clip ? &*options.Clip : nullptr, options.Pieces, options.Frame);
    rendering.Picture = BitmapImage(bitmap);
    return rendering;
}
