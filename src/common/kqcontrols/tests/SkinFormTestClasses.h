// Small skinned frames and forms the skinned form tests build: a page frame whose form file is
// compiled in, and one that has no form file anywhere.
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

}  // namespace skinformtest
