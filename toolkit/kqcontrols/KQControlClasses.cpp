/*
 * Makes the stock and skinned control classes known in one pass by calling the registration
 * function of each control family. The calls sit in the initialiser of a function-local static, so
 * the language runs them on the first call and later calls fall straight through. A new control
 * family needs its own call in this list.
 */
#include "kqcontrols/KQControlClasses.h"

#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQImage.h"
#include "kqcontrols/KQImgList.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQListBox.h"
#include "kqcontrols/KQListView.h"
#include "kqcontrols/KQMemo.h"
#include "kqcontrols/KQPageControl.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQPhotoView.h"
#include "kqcontrols/KQProgressBar.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "vcl/StockClasses.h"

void RegisterControlClasses() {
    // If a registration throws, the static stays uninitialised and the next call runs the whole
    // list again from the top.
    static const bool registered = [] {
        RegisterStockClasses();
        RegisterSkinImageList();
        RegisterSkinFormClasses();
        RegisterKQButton();
        RegisterKQCheckBox();
        RegisterKQRadioButton();
        RegisterSkinButtonClasses();
        RegisterPanelClasses();
        RegisterKQLabel();
        RegisterKQSkinImage();
        RegisterKQImage();
        RegisterKQProgressBars();
        RegisterKQMemo();
        RegisterKQListBox();
        RegisterKQScrollBar();
        RegisterKQVideoTrackBar();
        RegisterKQPageControl();
        RegisterKQEdit();
        RegisterKQButtonEdit();
        RegisterKQComboBox();
        RegisterKQListView();
        RegisterKQPhotoView();
        return true;
    }();
    (void)registered;
}
