#include "ShotsFit.h"

#include <QImage>
#include <algorithm>
#include <optional>
#include <vector>

#include "Contrast.h"
#include "GalleryFiles.h"
#include "kqcontrols/KQAssociateSkinButton.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonText.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQGroupBox.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinItems.h"
#include "output/ui/ProfilePane.h"
#include "vcl/Forms.h"
#include "views/QuelItem.h"
#include "views/QuelView.h"
#include "views/ResView.h"

namespace {

// Where a group box draws its caption: this far in from its left edge, over its frame.
constexpr int kGroupCaptionIndent = 8;

// What a caption needs and the room its control gives it, in pixels. A caption broken into
// lines (Lines) is compared by its height at the room's width, any other by its width.
struct TFit {
    int NeedWidth = 0;
    int HaveWidth = 0;
    bool Lines = false;
    int NeedHeight = 0;
    int HaveHeight = 0;

    bool Clipped() const { return Lines ? NeedHeight > HaveHeight : NeedWidth > HaveWidth; }
};

int Width(const TRect& rect) {
    return rect.right - rect.left;
}

// The height the control's caption takes in its font broken into lines `width` pixels wide.
int LinesHeight(TControl& control, int width) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const TSize size =
        MeasureButtonText(dc, control.Font()->Handle(), control.Caption(),
                          TRect{0, 0, std::max(width, 1), 0}, DT_WORDBREAK | DT_EXPANDTABS);
    DeleteDC(dc);
    return size.cy;
}

// The width the control's caption takes in its font on one line.
int LineWidth(TControl& control) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const TSize size = MeasureButtonText(dc, control.Font()->Handle(), control.Caption(),
                                         TRect{0, 0, 0, 0}, DT_SINGLELINE | DT_NOPREFIX);
    DeleteDC(dc);
    return size.cx;
}

// Which way a control's caption grows: to the right (its width), or down (its lines).
enum class TGrowth { Right, Down };

// Where a control lies from its near edge to its far edge, along the way its caption grows and
// across it.
struct TSpan {
    int From = 0;
    int To = 0;
};
struct TExtents {
    TSpan Along;
    TSpan Across;
};

TExtents ExtentsOf(const TControl& control, TGrowth growth) {
    const TSpan x{control.Left(), control.Left() + control.Width()};
    const TSpan y{control.Top(), control.Top() + control.Height()};
    return growth == TGrowth::Right ? TExtents{x, y} : TExtents{y, x};
}

// The room of a control whose size follows its caption: from its near edge to its parent's far
// edge, or to the first visible sibling that starts beyond that edge beside the control,
// whichever comes first.
int RoomAhead(TControl& control, TGrowth growth) {
    TWinControl* parent = control.Parent();
    const TExtents own = ExtentsOf(control, growth);
    int end = growth == TGrowth::Right ? parent->ClientWidth() : parent->ClientHeight();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl& other = *parent->Controls(i);
        if (&other == &control || !other.Visible()) continue;
        const TExtents its = ExtentsOf(other, growth);
        const bool beside = its.Across.From < own.Across.To && its.Across.To > own.Across.From;
        if (beside && its.Along.From > own.Along.From && its.Along.To > its.Along.From)
            end = std::min(end, its.Along.From);
    }
    return end - own.Along.From;
}

// The room of a control of fixed size: its own width, as far as its parent shows it.
int OwnWidth(TControl& control) {
    return std::min(control.Width(), control.Parent()->ClientWidth() - control.Left());
}

int OwnHeight(TControl& control) {
    return std::min(control.Height(), control.Parent()->ClientHeight() - control.Top());
}

// A label gives its caption (and its trail text) its width; an auto-sized label grows with its
// text, so its room is what lies free to its right. A word-wrapped label breaks its text into
// lines at its width and is clipped only when the lines need more height than it has (an
// auto-sized one grows down to what lies below it). A label that shortens its text with an
// ellipsis shows what fits by design and is not checked.
std::optional<TFit> LabelFit(TKQLabel& label) {
    if (label.EllipsisPosition() != epNone) return std::nullopt;
    TFit fit;
    if (label.WordWrap()) {
        const TSize need = label.TextSize(label.Width());
        fit.Lines = true;
        fit.NeedWidth = fit.HaveWidth = label.Width();
        fit.NeedHeight = need.cy;
        fit.HaveHeight = label.AutoSize() ? RoomAhead(label, TGrowth::Down) : OwnHeight(label);
        return fit;
    }
    fit.NeedWidth = label.TextSize(0).cx;
    fit.HaveWidth = label.AutoSize() ? RoomAhead(label, TGrowth::Right) : OwnWidth(label);
    return fit;
}

// The border the skin draws round a button's face: the margins its face part keeps at the
// edges (its first state's); none without a skin.
TBorderMargins FaceBorder(const TSkinItemPart* face) {
    if (!face || face->States.empty()) return {};
    return face->States.front()->DestMargins;
}

// A push button or skin button lays its glyph and caption out on its face: the caption gets the
// face less the skin's border at each edge and, inside the border, the button's margin as its
// padding, and with the glyph beside it, less the glyph and the spacing between them. The
// caption's width is the one its last paint measured, in the font the skin's state gave it. A
// word-wrapped caption takes the face's lines and drops the words below them: its lines are
// compared with the face's height less the border and the margins.
TFit ButtonFit(TControl& button, const TBorderMargins& border, int margin, TSize glyph,
               TKQButtonLayout layout, int spacing, bool wordWrap, const TRect& caption) {
    const int padding = 2 * std::max(margin, 0);
    const int edges = border.Left + border.Right + padding;
    const int edgesDown = border.Top + border.Bottom + padding;
    const bool hasGlyph = glyph.cx > 0 && glyph.cy > 0;
    const bool beside = layout == blGlyphLeft || layout == blGlyphRight;
    TFit fit;
    fit.NeedWidth = Width(caption);
    fit.HaveWidth = OwnWidth(button) - edges - (hasGlyph && beside ? glyph.cx + spacing : 0);
    if (wordWrap) {
        fit.Lines = true;
        fit.NeedHeight = LinesHeight(button, fit.HaveWidth);
        fit.HaveHeight =
            OwnHeight(button) - edgesDown - (hasGlyph && !beside ? glyph.cy + spacing : 0);
    }
    return fit;
}

// A check box or radio button gives its caption its width less the mark and the spacing beside
// it; an auto-sized one grows with its caption, so its room is what lies free to its right. A
// word-wrapped caption is compared by its lines with the control's height.
TFit CheckFit(TKQCheckControl& check) {
    TFit fit;
    fit.NeedWidth = Width(check.LastCaptionRect());
    fit.HaveWidth = (check.AutoSize() ? RoomAhead(check, TGrowth::Right) : OwnWidth(check)) -
                    Width(check.LastMarkRect()) - check.Spacing();
    if (check.WordWrap()) {
        fit.Lines = true;
        fit.NeedHeight = LinesHeight(check, fit.HaveWidth);
        fit.HaveHeight = OwnHeight(check);
    }
    return fit;
}

// A group box draws its caption over its frame from kGroupCaptionIndent pixels in; the caption
// has the frame's width less that much at each end.
TFit GroupFit(TKQCustomGroupBox& group) {
    TFit fit;
    fit.NeedWidth = Width(group.LastCaptionRect());
    fit.HaveWidth = OwnWidth(group) - 2 * kGroupCaptionIndent;
    return fit;
}

// A drop-down list draws its current item from one pixel inside its edit area, and its arrow
// button covers what runs beyond the button's left edge. Other styles show the text in an edit
// of their own or draw the item themselves, and are not checked.
std::optional<TFit> ComboFit(TKQCustomComboBox& combo) {
    if (combo.Style() != csDropDownList) return std::nullopt;
    TFit fit;
    fit.NeedWidth = LineWidth(combo);
    fit.HaveWidth = combo.GetButtonRect().left - (combo.GetEditRect().left + 1);
    return fit;
}

std::optional<TFit> FitOf(TControl& control) {
    if (auto* label = dynamic_cast<TKQLabel*>(&control)) return LabelFit(*label);
    if (auto* button = dynamic_cast<TKQCustomButton*>(&control)) {
        const TRect glyph = button->LastGlyphRect();
        return ButtonFit(*button, FaceBorder(button->SkinPart()), button->Margin(),
                         TSize{Width(glyph), glyph.bottom - glyph.top}, button->Layout(),
                         button->Spacing(), false, button->LastCaptionRect());
    }
    if (auto* button = dynamic_cast<TKQSkinButton*>(&control)) {
        return ButtonFit(*button, FaceBorder(button->MainPart().Part), button->Margin(),
                         button->GetGlyphSize(), button->Layout(), button->Spacing(),
                         button->WordWrap(), button->LastCaptionRect());
    }
    if (auto* button = dynamic_cast<TAssociateSkinButton*>(&control)) {
        return ButtonFit(*button, FaceBorder(button->SkinPart().Part), button->Margin(),
                         TSize{0, 0}, blGlyphLeft, 0, button->WordWrap(),
                         button->LastCaptionRect());
    }
    if (auto* check = dynamic_cast<TKQCheckControl*>(&control)) return CheckFit(*check);
    if (auto* group = dynamic_cast<TKQCustomGroupBox*>(&control)) return GroupFit(*group);
    if (auto* combo = dynamic_cast<TKQCustomComboBox*>(&control)) return ComboFit(*combo);
    return std::nullopt;
}

QString NameOf(const TComponent& component) {
    return component.Name().isEmpty() ? component.ClassName() : component.Name();
}

// FORM.CONTROL: the form or frame that owns the control (through the controls that own it).
QString ControlPath(TControl& control) {
    QString path = NameOf(control);
    for (TComponent* owner = control.Owner(); owner; owner = owner->Owner()) {
        if (dynamic_cast<TCustomForm*>(owner) || dynamic_cast<TFrame*>(owner))
            return owner->ClassName() + u'.' + path;
        path = NameOf(*owner) + u'.' + path;
    }
    return path;
}

QString Size(const TFit& fit, bool need) {
    const int width = need ? fit.NeedWidth : fit.HaveWidth;
    if (!fit.Lines) return QString::number(width);
    return QStringLiteral("%1x%2").arg(width).arg(need ? fit.NeedHeight : fit.HaveHeight);
}

// --- Contrast -------------------------------------------------------------------------------

// Text this many pixels high or more, in bold, needs less contrast (3:1) than other text (4.5:1).
constexpr int kLargeBoldText = 14;

// Where the control's last paint put its text, in its client coordinates; none for a control
// that does not say.
std::vector<TRect> TextRectsOf(TControl& control) {
    if (auto* label = dynamic_cast<TKQLabel*>(&control)) return label->LastTextRects();
    if (auto* button = dynamic_cast<TKQCustomButton*>(&control)) return {button->LastCaptionRect()};
    if (auto* button = dynamic_cast<TKQSkinButton*>(&control)) return {button->LastCaptionRect()};
    if (auto* button = dynamic_cast<TAssociateSkinButton*>(&control))
        return {button->LastCaptionRect()};
    if (auto* check = dynamic_cast<TKQCheckControl*>(&control)) return {check->LastCaptionRect()};
    if (auto* group = dynamic_cast<TKQCustomGroupBox*>(&control)) return {group->LastCaptionRect()};
    // A board draws its caption in its middle while it holds no items, and then nothing else.
    if (auto* board = dynamic_cast<TQuelView*>(&control); board && board->Count() == 0)
        return {board->ClientRect()};
    return {};
}

double LuminanceOf(QRgb pixel) {
    return toolsupport::RelativeLuminance(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

// The window picture's pixels of the control's client rectangle `rect` (clipped to the control
// and the picture).
std::vector<double> Luminances(const QImage& picture, QPoint origin, TControl& control,
                               const TRect& rect) {
    const QRect area = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1))
                           .intersected(QRect(0, 0, control.Width(), control.Height()))
                           .translated(origin)
                           .intersected(picture.rect());
    std::vector<double> luminances;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            luminances.push_back(LuminanceOf(picture.pixel(x, y)));
    return luminances;
}

// The contrast of a text as the picture shows it: the text's pixels are the few at one end of
// the luminances of its rectangle (grown by two pixels), the background the many in the middle.
// The background is the median pixel; the text colour is the end farther from it (the glyphs'
// full strokes, whose antialiased edges lie between the two).
std::optional<double> TextContrast(const QImage& picture, QPoint origin, TControl& control,
                                   const std::vector<TRect>& rects) {
    std::vector<double> luminances;
    for (const TRect& rect : rects) {
        if (rect.right <= rect.left || rect.bottom <= rect.top) continue;
        const std::vector<double> some =
            Luminances(picture, origin, control,
                       TRect{rect.left - 2, rect.top - 2, rect.right + 2, rect.bottom + 2});
        luminances.insert(luminances.end(), some.begin(), some.end());
    }
    if (luminances.empty()) return std::nullopt;
    auto middle = luminances.begin() + std::ptrdiff_t(luminances.size() / 2);
    std::nth_element(luminances.begin(), middle, luminances.end());
    const double background = *middle;
    const auto [darkest, lightest] = std::minmax_element(luminances.begin(), luminances.end());
    return std::max(toolsupport::ContrastRatio(*darkest, background),
                    toolsupport::ContrastRatio(*lightest, background));
}

double RequiredContrast(TControl& control) {
    const TFont& font = *control.Font();
    const int pixels = font.Height() < 0 ? -font.Height() : font.Size() * 96 / 72;
    return font.Style().Contains(fsBold) && pixels >= kLargeBoldText ? 3.0 : 4.5;
}

// --- Empty skin buttons ----------------------------------------------------------------------

// Whether a skin button without caption draws nothing but its face: inside the face's border,
// rounding and shade (a sixth of its smaller side in, at least three pixels) all is one colour,
// no sign or picture.
bool DrawsEmptyFace(const QImage& picture, QPoint origin, TControl& button) {
    const int inset = std::max(3, std::min(button.Width(), button.Height()) / 6);
    const QRect inside = QRect(origin, QSize(button.Width(), button.Height()))
                             .adjusted(inset, inset, -inset, -inset)
                             .intersected(picture.rect());
    if (inside.isEmpty()) return false;
    const QRgb face = picture.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (picture.pixel(x, y) != face) return false;
    return true;
}

struct TWalk {
    const QImage& Picture;
    QPoint WindowOrigin;
    QStringList& Lines;
};

void ReportClipped(const TWalk& walk, const QString& path, const QString& text, const TFit& fit) {
    if (!fit.Clipped()) return;
    walk.Lines << QStringLiteral("clipped %1 text=\"%2\" need=%3 have=%4")
                      .arg(path, text, Size(fit, true), Size(fit, false));
}

void CheckCaption(TControl& control, const TWalk& walk) {
    if (const std::optional<TFit> fit = FitOf(control))
        ReportClipped(walk, ControlPath(control), control.Caption(), *fit);
    // A disabled control's text is faint by design (the guidelines leave inactive controls out).
    if (!control.Enabled()) return;
    const QPoint origin = control.ClientOrigin() - walk.WindowOrigin;
    const std::optional<double> contrast =
        TextContrast(walk.Picture, origin, control, TextRectsOf(control));
    if (contrast && *contrast < RequiredContrast(control)) {
        walk.Lines << QStringLiteral("lowcontrast %1 ratio=%2")
                          .arg(ControlPath(control))
                          .arg(*contrast, 0, 'f', 2);
    }
}

// --- Texts a control draws itself ---------------------------------------------------------

// The width of `text` on one line in `font`, in bold when asked.
int LineWidthIn(const TFont& font, const QString& text, bool bold) {
    TBitmap measure;
    measure.SetSize(1, 1);
    TFont& canvasFont = measure.Canvas()->Font();
    canvasFont.Assign(&font);
    if (bold) canvasFont.SetStyle(TFontStyles{fsBold});
    return measure.Canvas()->TextWidth(text);
}

// The width of the widest line of `text` in `font` broken into lines `width` pixels wide (a word
// longer than that stays whole).
int WrappedWidthIn(const TFont& font, const QString& text, int width) {
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font().Assign(&font);
    return MeasureButtonText(measure.Canvas()->Handle(), measure.Canvas()->Font().Handle(), text,
                             TRect{0, 0, std::max(width, 1), 0}, DT_WORDBREAK | DT_NOPREFIX)
        .cx;
}

// The cards of a theme board: each button's text, which the board's owner gives, in bold on one
// line within the button's text rectangle (logged as BOARD.buttonTAG).
void CheckCards(TQuelView& board, const TWalk& walk) {
    if (!board.OnItemBtnDrawText) return;
    for (int index = 0; index < board.Count(); ++index) {
        TQuelItem* card = board.Items(index);
        for (int button = 0; button < card->ButtonCount(); ++button) {
            const TQuelItemBtn& shown = *card->Buttons(button);
            QString text;
            board.OnItemBtnDrawText(&board, card, text, shown.Tag);
            if (text.isEmpty()) continue;
            ReportClipped(walk, ControlPath(board) + QStringLiteral(".button%1").arg(shown.Tag),
                          text,
                          TFit{.NeedWidth = LineWidthIn(*board.Font(), text, true),
                               .HaveWidth = Width(shown.TextRect())});
        }
    }
}

// A resource grid's items (all of them, in view or not): each caption on one line, as wide as
// the item less its padding (logged as GRID.item).
void CheckGridItems(TResView& grid, const TWalk& walk) {
    const TItemParams& params = *grid.ItemParams();
    for (const auto& item : grid.ItemList().All) {
        ReportClipped(walk, ControlPath(grid) + QStringLiteral(".item"), item->Caption(),
                      TFit{.NeedWidth = LineWidthIn(*params.Font(), item->Caption(), false),
                           .HaveWidth = params.ItemWidth() - TItemParams::CaptionPadding});
    }
}

// A profile chooser's rows of the shown category, as far as its item area shows them: a details
// row's bold name on one line and its description broken into lines as wide as the row; a large
// icon's name on one line in its cell (logged as PANE.name and PANE.description).
void CheckProfileRows(TProfilePane& pane, const TWalk& walk) {
    const TProfileCategory* shown = pane.ActiveCategory();
    if (!shown) return;
    const QString path = ControlPath(pane);
    const TFont& font = *pane.Font();
    const int areaRight = pane.ItemArea().right;
    for (int index = 0; index < shown->Items.Count(); ++index) {
        const TProfileItem& item = *shown->Items.Items(index);
        const TRect cell = pane.ItemRect(index);
        const int right = std::min(cell.right, areaRight);
        if (pane.ViewStyle() == vsLargeIcon) {
            ReportClipped(walk, path + QStringLiteral(".name"), item.name,
                          TFit{.NeedWidth = LineWidthIn(font, item.name, false),
                               .HaveWidth = right - cell.left});
            continue;
        }
        const int textLeft = cell.left + pane.ItemTextIndent();
        ReportClipped(
            walk, path + QStringLiteral(".name"), item.name,
            TFit{.NeedWidth = LineWidthIn(font, item.name, true), .HaveWidth = right - textLeft});
        if (item.description.isEmpty()) continue;
        ReportClipped(
            walk, path + QStringLiteral(".description"), item.description,
            TFit{.NeedWidth = WrappedWidthIn(font, item.description, cell.right - textLeft),
                 .HaveWidth = right - textLeft});
    }
}

void CheckDrawnTexts(TControl& control, const TWalk& walk) {
    if (auto* board = dynamic_cast<TQuelView*>(&control)) CheckCards(*board, walk);
    if (auto* grid = dynamic_cast<TResView*>(&control)) CheckGridItems(*grid, walk);
    if (auto* pane = dynamic_cast<TProfilePane*>(&control)) CheckProfileRows(*pane, walk);
}

// A button of the skin (a face or a glyph part named) without caption.
void CheckSkinButton(TKQSkinButton& button, const TWalk& walk) {
    const QString skin = button.SkinName().isEmpty() ? button.GlyphSkinName() : button.SkinName();
    if (skin.isEmpty() || !button.Caption().isEmpty()) return;
    if (DrawsEmptyFace(walk.Picture, button.ClientOrigin() - walk.WindowOrigin, button))
        walk.Lines << QStringLiteral("emptyglyph %1 skin=%2").arg(ControlPath(button), skin);
}

void Walk(TWinControl& parent, const TWalk& walk) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl& control = *parent.Controls(i);
        if (!control.Visible()) continue;
        if (!control.Caption().isEmpty()) CheckCaption(control, walk);
        CheckDrawnTexts(control, walk);
        if (auto* button = dynamic_cast<TKQSkinButton*>(&control)) CheckSkinButton(*button, walk);
        if (auto* container = dynamic_cast<TWinControl*>(&control)) Walk(*container, walk);
    }
}

}  // namespace

QStringList FitFindings(TWinControl& window) {
    // Painting lays every caption out as the window shows it.
    const QImage picture = ClientAreaPicture(window);
    QStringList lines;
    const TWalk walk{picture, window.ClientOrigin(), lines};
    CheckDrawnTexts(window, walk);
    Walk(window, walk);
    return lines;
}
