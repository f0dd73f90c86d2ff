/*
 * Builds the gallery form in two stages: a script creates and places the controls, then code adds
 * the content that the script does not supply. The second stage looks controls up by name, so the
 * names in the script text and in the code must stay the same. Nothing checks this at compile
 * time.
 */
#include "GalleryWindow.h"

#include "GalleryRunner.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

// The name must belong to a control the script has made, because the result of the lookup is
// dereferenced unchecked. A control of another class raises std::bad_cast.
template <class Control>
Control& Find(TGalleryRunner& runner, const char* name) {
    return dynamic_cast<Control&>(*runner.Form()->FindComponent(QString::fromLatin1(name)));
}

// A small picture for the image control: a diagonal blend of two colours.
void DrawPicture(TBitmap& bitmap, int width, int height) {
    // The rows are written below as 32-bit values, which holds only for this pixel format.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint32_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The divisor is the largest x + y, so the blend runs from exactly 0 to 255: at 70 by
            // 67 the last pixel gives 69 + 66 = 135 and the divisor is 135. Width and height must
            // add up to more than 2.
            const int mix = 255 * (x + y) / (width + height - 2);
            row[x] = std::uint32_t(mix) << 16 | std::uint32_t(96) << 8 | std::uint32_t(255 - mix);
        }
    }
}

}  // namespace

QString GalleryWindowScript() {
    // A parent stands before its children, and a paint box before its paint lines, since commands
    // run in order and refer to controls by name. pnlInside reaches 208 by 128, past the 158 by 95
    // of sbxArea, so there is something to scroll. The line break at the end only adds a blank
    // line, which holds no command.
    return QStringLiteral(R"(form 560 330
control TPanel pnlTitle frmGallery Align=alTop Height=33 Caption="Every stock control"
control TGroupBox grpChoices frmGallery Left=8 Top=41 Width=180 Height=100 Caption=Choices
control TRadioButton rbtFirst grpChoices Left=12 Top=20 Width=150 Height=17 Caption="First choice" Checked=True
control TRadioButton rbtSecond grpChoices Left=12 Top=44 Width=150 Height=17 Caption="Second choice"
control TCheckBox chkOption grpChoices Left=12 Top=68 Width=150 Height=17 Caption="An option" Checked=True
control TLabel lblName frmGallery Left=200 Top=43 Width=150 Height=13 Caption="&Name:"
control TEdit edtName frmGallery Left=200 Top=59 Width=150 Height=21 Text="Quellary" Hint="Name|The name of the project" ShowHint=True
control TMemo memNotes frmGallery Left=200 Top=87 Width=150 Height=54
control TButton btnOK frmGallery Left=364 Top=41 Width=75 Height=25 Caption=OK Default=True ModalResult=1
control TButton btnCancel frmGallery Left=447 Top=41 Width=75 Height=25 Caption=Cancel Cancel=True ModalResult=2
control TPaintBox pbxSwatch frmGallery Left=364 Top=74 Width=80 Height=67
paint pbxSwatch fill 0 0 80 67 clWhite
paint pbxSwatch rect 8 8 72 59 clNavy clYellow
control TImage imgPicture frmGallery Left=452 Top=74 Width=70 Height=67
control TListBox lstItems frmGallery Left=8 Top=149 Width=180 Height=95
control TComboBox cboStyle frmGallery Left=200 Top=149 Width=150 Height=21
control TScrollBar sbrLevel frmGallery Left=200 Top=178 Width=150 Height=17 Max=100 Position=30
control TScrollBox sbxArea frmGallery Left=364 Top=149 Width=158 Height=95
control TPanel pnlInside sbxArea Left=8 Top=8 Width=200 Height=120 Caption="Scrolls" BevelOuter=bvLowered
control TFrame fraStatus frmGallery Align=alBottom Height=29
control TPanel pnlStatus fraStatus Align=alClient Caption=Ready BevelOuter=bvLowered
)");
}

void BuildGalleryWindow(TGalleryRunner& runner) {
    runner.Run(ParseScript(GalleryWindowScript()));
    for (const char* item : {"Photos", "Music", "Captions", "Transitions", "Themes"}) {
        Find<TListBox>(runner, "lstItems").Items()->Add(QString::fromLatin1(item));
        Find<TComboBox>(runner, "cboStyle").Items()->Add(QString::fromLatin1(item));
    }
    // The selection follows the filling, since the indexes refer to items that must exist: 1 is
    // Music, and 0 below is Photos.
    Find<TListBox>(runner, "lstItems").SetItemIndex(1);
    Find<TComboBox>(runner, "cboStyle").SetItemIndex(0);
    Find<TMemo>(runner, "memNotes").Lines()->Add(QStringLiteral("Notes in a memo"));
    auto& image = Find<TImage>(runner, "imgPicture");
    DrawPicture(*image.Picture()->Bitmap(), image.Width(), image.Height());
    // The pixels were written straight into the bitmap's rows, so the control is told of the
    // change explicitly.
    image.PictureChanged();
}
