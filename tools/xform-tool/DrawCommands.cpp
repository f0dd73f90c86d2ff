// xform-tool's "draw" command: one drawing helper of the toolkit on a white 40 x 40 picture, on
// the rectangle (10, 10, 30, 30), in black with a clear brush, saved as PNG.
//
//   draw frame W [rounded]                 DrawFrameRect with a pen W wide
//   draw border INNER OUTER [highlight]    DrawBorderColors with colours by name (clNone, clRed)
//   draw focus                             DrawFocusRectEx
//   draw check FLAGS                       DrawCheckBoxGlyph; FLAGS: none or a comma list of
//                                          checked, pressed, hot, disabled, transparent
//   draw button FLAGS                      DrawPushButtonFrame; FLAGS: none or a comma list of
//                                          default, focused, pressed, hot, disabled, transparent
#include <QStringList>
#include <memory>

#include "ToolForms.h"
#include "XFormCommands.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/KQCommon.h"
#include "vcl/Graphics.h"

namespace {

constexpr int kPictureSide = 40;
const TRect kDrawnRect{10, 10, 30, 30};

// The comma list of flag words of `helper`, each one of `known`; "none" is the empty list. A word
// that is none of them is named.
QStringList Flags(const QString& helper, const QString& text, const QStringList& known) {
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return {};
    QStringList flags;
    for (const QString& word : text.split(u',', Qt::SkipEmptyParts)) {
        if (!known.contains(word.toLower())) {
            throw TUsageError{QStringLiteral("draw %1: \"%2\" is not a FLAGS word (FLAGS is none "
                                             "or a comma list of %3)")
                                  .arg(helper, word, known.join(QStringLiteral(", ")))};
        }
        flags << word.toLower();
    }
    return flags;
}

TColor ColorArgument(const QString& text) {
    try {
        return StringToColor(text);
    } catch (const Exception&) {
        throw TUsageError();
    }
}

// Draws one helper; the arguments are those after the helper's name.
void DrawHelper(const QString& helper, const QStringList& arguments, TCanvas& canvas,
                TControl& control) {
    HDC dc = canvas.Handle();
    if (helper == u"frame" && (arguments.size() == 1 || arguments.size() == 2)) {
        bool ok = false;
        const int width = arguments[0].toInt(&ok);
        const bool rounded = arguments.value(1) == u"rounded";
        if (!ok || width < 1 || (arguments.size() == 2 && !rounded)) throw TUsageError();
        return DrawFrameRect(&canvas, kDrawnRect, width, rounded, clBlack);
    }
    if (helper == u"border" && (arguments.size() == 2 || arguments.size() == 3)) {
        const bool highlight = arguments.value(2) == u"highlight";
        if (arguments.size() == 3 && !highlight) throw TUsageError();
        return DrawBorderColors(dc, kDrawnRect, ColorArgument(arguments[0]), highlight,
                                ColorArgument(arguments[1]));
    }
    if (helper == u"focus" && arguments.isEmpty()) return DrawFocusRectEx(dc, kDrawnRect);
    if (helper == u"check" && arguments.size() == 1) {
        const QStringList flags =
            Flags(helper, arguments[0],
                  {u"checked"_qs, u"pressed"_qs, u"hot"_qs, u"disabled"_qs, u"transparent"_qs});
        return DrawCheckBoxGlyph(&control, dc, kDrawnRect, flags.contains(u"transparent"_qs),
                                 flags.contains(u"checked"_qs), flags.contains(u"pressed"_qs),
                                 flags.contains(u"hot"_qs), !flags.contains(u"disabled"_qs));
    }
    if (helper == u"button" && arguments.size() == 1) {
        const QStringList flags = Flags(helper, arguments[0],
                                        {u"default"_qs, u"focused"_qs, u"pressed"_qs, u"hot"_qs,
                                         u"disabled"_qs, u"transparent"_qs});
        return DrawPushButtonFrame(&control, dc, kDrawnRect, flags.contains(u"transparent"_qs),
                                   flags.contains(u"default"_qs), flags.contains(u"focused"_qs),
                                   flags.contains(u"pressed"_qs), flags.contains(u"hot"_qs),
                                   !flags.contains(u"disabled"_qs));
    }
    throw TUsageError();
}

}  // namespace

int RunDrawCommand(const QStringList& arguments) {
    const qsizetype output = arguments.indexOf(u"-o"_qs);
    if (arguments.isEmpty() || output < 1 || output != arguments.size() - 2) throw TUsageError();
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(kPictureSide, kPictureSide);
    TCanvas& canvas = *picture.Canvas();
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(TRect{0, 0, kPictureSide, kPictureSide});
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetColor(clBlack);
    canvas.Font().SetColor(clBlack);
    // The check box and push button are drawn for a control: a panel on a form, as in a dialog.
    TForm form(nullptr);
    TPanel control(&form);
    control.SetParent(&form);
    control.SetBounds(0, 0, kPictureSide, kPictureSide);
    DrawHelper(arguments[0], arguments.mid(1, output - 1), canvas, control);
    TPNGImage png;
    png.Assign(&picture);
    png.SaveToFile(arguments[output + 1]);
    return 0;
}
