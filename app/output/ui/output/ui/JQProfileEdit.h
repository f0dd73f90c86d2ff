// TJQProfileEdit: the read-only field with a drop-down button that chooses an output profile
// (the output page's Local Files tab). It owns a TProfilePane, adopts the one its form declares
// (found among the form's components once the form is read) or makes one ("ProfilePane") on
// first need, and works it as a pop-up: the button, Enter or Alt+Up/Down drop it below the edit
// (above with wpdUp, or when below would pass the desktop's bottom); while it shows, every key
// goes to it. The field shows the selected profile's name after its category's icon.
#pragma once

#include <QPointer>
#include <QString>

#include "kqcontrols/KQButtonEdit.h"
#include "output/ui/ProfilePane.h"

namespace ProfileEditTypes {
Q_NAMESPACE

// Where the pane drops.
enum TJQPPopupDirection { wpdUp, wpdDown };
Q_ENUM_NS(TJQPPopupDirection)

}  // namespace ProfileEditTypes

using ProfileEditTypes::TJQPPopupDirection;
using enum ProfileEditTypes::TJQPPopupDirection;

class TJQProfileEdit : public TKQCustomButtonEdit {
    Q_OBJECT
    Q_PROPERTY(ProfileEditTypes::TJQPPopupDirection PopupDirection READ PopupDirection WRITE
                   SetPopupDirection)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool ButtonMode READ ButtonMode WRITE SetButtonMode)
    Q_PROPERTY(TNotifyEvent OnSelectItem MEMBER OnSelectItem)
    Q_PROPERTY(TNotifyEvent OnProfileChange MEMBER OnProfileChange)
    Q_PROPERTY(TDeleteItemEvent OnDeleteItem MEMBER OnDeleteItem)
    Q_PROPERTY(TProfileCanChangeEvent OnCanChange MEMBER OnCanChange)
public:
    // Read-only, in button mode, dropping up; registers TProfilePane for form files.
    explicit TJQProfileEdit(TComponent* owner);
    ~TJQProfileEdit() override;

    TJQPPopupDirection PopupDirection() const { return m_direction; }
    void SetPopupDirection(TJQPPopupDirection value) { m_direction = value; }
    // The pane, made (or adopted from the form) on first need.
    TProfilePane* Pane();
    bool HasPane() const { return m_pane != nullptr; }
    // Makes `pane` the edit's pane (nothing when it already has one): detached from its parent
    // outside the designer, its events wired.
    void AdoptPane(TProfilePane* pane);
    // Drops the pane below or above the edit, at least as wide as the edit.
    void DropDown();
    // The icon shown left of the text (skin item and slice name), and its width.
    QString IconSkin() const { return m_iconSkin; }
    QString IconName() const { return m_iconName; }
    int IconWidth() const { return m_iconWidth; }
    // Shows the selected profile's name and its category's icon.
    void RefreshText();

    void Loaded() override;

    TNotifyEvent OnSelectItem;
    TNotifyEvent OnProfileChange;
    TDeleteItemEvent OnDeleteItem;
    TProfileCanChangeEvent OnCanChange;

protected:
    void ButtonClick() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void PaintWindow(HDC dc) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void PaneChange(TObject* sender);
    void PaneClose(TObject* sender);
    void PaneSelection(TObject* sender);
    void PaneDelete(TObject* sender, TProfileCategory* category, TProfileItem* item);
    void PaneCanChange(TObject* sender, TProfileItem* item, bool& allow);

    TProfilePane* m_pane = nullptr;
    TJQPPopupDirection m_direction = wpdUp;
    QString m_iconSkin;
    QString m_iconName;
    int m_iconWidth = 16;
    int m_margin = 4;
};

// Makes TJQProfileEdit (and TProfilePane) known to form files.
void RegisterJQProfileEdit();
