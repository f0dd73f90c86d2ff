/*
 * A form laid over another window without activating itself. It is shown only while Compositing is
 * set and returns true, and it keeps its own size.
 */
#include "shell/MaskForm.h"

#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQWindowSystem.h"

TfrmMask::TfrmMask(TComponent* owner) : TForm(owner), Compositing(CompositorRunning) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    ReadFormFiles(this, &TForm::staticMetaObject);
}

void TfrmMask::ShowOver(TCustomForm* window) {
    if (!Compositing || !Compositing()) return;
    if (Left() != window->Left() || Top() != window->Top())
        SetBounds(window->Left(), window->Top(), Width(), Height());
    Show();
}
