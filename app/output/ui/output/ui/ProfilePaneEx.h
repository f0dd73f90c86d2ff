// TProfilePaneEx: the profile chooser embedded in a page (the output page's device tab). It is
// an ordinary child control: a choice leaves it shown (Close does nothing), it takes the
// keyboard focus when the mouse presses on it or moves over an item, turns the mouse wheel
// itself and ignores the notification key messages, so arrows and Enter reach it as keys.
#pragma once

#include "output/ui/ProfilePane.h"

class TProfilePaneEx : public TProfilePane {
    Q_OBJECT
public:
    explicit TProfilePaneEx(TComponent* owner);

    void Close() override {}

protected:
    bool IsDropDown() const override { return false; }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;

private:
    void TakeFocus();
};

// Makes TProfilePaneEx known to form files.
void RegisterProfilePaneEx();
