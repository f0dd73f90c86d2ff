/*
 * Registers the stock classes and then the skinned controls by calling their own register
 * functions, once per process.
 */
#include "kqcontrols/KQControlClasses.h"

#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQImage.h"
#include "kqcontrols/KQImgList.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMemo.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQProgressBar.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinImage.h"
#include "vcl/StockClasses.h"

void RegisterControlClasses() {
    // The initialiser of a local static runs once even when threads race, and later calls find it
    // done. Should a registration throw, the static stays uninitialised and the next call runs the
    // whole list again.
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
        RegisterKQComboBox();
        return true;
    }();
    (void)registered;
}
