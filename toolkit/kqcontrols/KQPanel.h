// TKQPanel: the skinned container of pages and dialogs. It paints state 0 of its skin part
// (default "Panel", found through the engine's FindPart, so language parts apply) over its client
// area, on its Color unless Transparent (ParentBackground: the parent painted behind). A part
// with colour-key or alpha transparency makes the panel transparent. The caption is not drawn.
//
// A panel whose Tag is 15 is a popup panel: while it is visible its PopupMessageFilter sits on the
// application's message-filter stack (keyed by the panel, so hiding or destroying one popup takes
// out only its own entry) and hides the panel on deactivation, on a mouse press outside it, or
// on Esc (which it swallows); a down TKQSkinButton that opened it (Controler) is released.
#pragma once

#include <QPointer>
#include <QString>

#include "kqcontrols/KQSkinPart.h"
#include "vcl/Controls.h"

class TKQPanel : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(TControl* Controler READ Controler WRITE SetControler)
public:
    static constexpr qintptr kPopupTag = 15;

    explicit TKQPanel(TComponent* owner);
    ~TKQPanel() override;

    QString SkinName() const { return m_part.GetSkinName(); }
    // A different name is taken apart into item and part id and applied.
    void SetSkinName(const QString& value);
    // Stored when the item is not "Panel" or a part id is given.
    bool IsSkinNameStored() const;
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value) { SetParentBackground(value); }
    TControl* Controler() const { return m_controler; }
    void SetControler(TControl* value) { m_controler = value; }
    const TControlSkinPart& SkinPart() const { return m_part; }
    bool IsPopup() const { return Tag() == kPopupTag; }

    void ApplySkin();
    void Loaded() override;
    // The popup's filter (see the file comment); acts only while the panel is visible.
    void PopupMessageFilter(TMsg& message, bool& handled);

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    // Puts the popup filter on the stack when a popup panel becomes visible, takes it off when
    // it is hidden.
    void VisibleChanged();

private:
    // A window that is neither the panel nor its direct child.
    bool IsOutside(HWND window);
    // Releases a down TKQSkinButton controller and hides the panel.
    void ClosePopup();

    TControlSkinPart m_part;
    QPointer<TControl> m_controler;
    bool m_filterInstalled = false;
};

// Makes TKQPanel and TKQGroupBox known to form files.
void RegisterPanelClasses();
