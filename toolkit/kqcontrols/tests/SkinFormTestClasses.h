// Small skinned frames and forms the skinned form tests build: a page frame whose form file is
// compiled in and one that has no form file anywhere; dialogs whose compiled-in form files set a
// client size (at the screen's density, at twice it, and at a density out of range); a control
// that counts the skin changes it hears.
#pragma once

#include "kqcontrols/KQSkinForm.h"
#include "vcl/ExtCtrls.h"
#include "vcl/PublishedFields.h"

namespace skinformtest {

class TsfPage : public TSkinFrame {
    Q_OBJECT
public:
    using TSkinFrame::TSkinFrame;
    TPanel* pnlInner = nullptr;
};

class TsfMissing : public TSkinFrame {
    Q_OBJECT
public:
    using TSkinFrame::TSkinFrame;
};

// A dialog whose form file holds one panel.
class TsfDialog : public TSkinForm {
    Q_OBJECT
public:
    using TSkinForm::TSkinForm;
    TPanel* pnlBody = nullptr;
};

class TsfScaled : public TSkinForm {
    Q_OBJECT
public:
    using TSkinForm::TSkinForm;
    TPanel* pnlBody = nullptr;
};

class TsfOddDensity : public TSkinForm {
    Q_OBJECT
public:
    using TSkinForm::TSkinForm;
    TPanel* pnlBody = nullptr;
};

class TsfProbe : public TCustomControl {
    Q_OBJECT
public:
    using TCustomControl::TCustomControl;
    int SkinChanges = 0;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    END_MESSAGE_MAP(TCustomControl)

private:
    void CMSkinChanged(TMessage&) { ++SkinChanges; }
};

}  // namespace skinformtest
