// TKQSkinImage: a window-less control that shows state 0 of one skin part (banners, icons,
// backgrounds, the players' volume sign), playing its animation frames. SkinName names the part
// ("Item" or "Item(3)"); the part is looked up at creation, after loading, when SkinName changes
// and on CM_SKINCHANGED, and its fill mode chooses how the picture fills the control:
//
//   none: natural size (Stretch off)   stretch: over the client (Stretch on)
//   center: natural size, centred      tile: tiled over the whole client
//
// Otherwise Stretch, Proportional and Center place the picture as the stock image does. A missing
// part draws nothing.
#pragma once

#include <QObject>
#include <QString>

#include "kqcontrols/KQSkinPart.h"
#include "vcl/Controls.h"

class TKQSkinImage : public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    explicit TKQSkinImage(TComponent* owner);

    QString SkinName() const { return m_skin.GetSkinName(); }
    void SetSkinName(const QString& value);
    // Whether form files keep SkinName: only when one is given (the class has no default).
    Q_INVOKABLE bool IsSkinNameStored() const { return !SkinName().isEmpty(); }
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool value);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool Center() const { return m_center; }
    void SetCenter(bool value);
    // Transparent controls leave csOpaque off.
    void SetTransparent(bool value);

    // The resolved part, or null.
    TSkinItemPart* Part() const { return m_skin.Part; }
    // Whether the part tiles over the whole client.
    bool FillsClient() const { return m_fillClient; }
    // Where a picture of width x height goes: the client rectangle when the part fills it or a
    // side is 0; else the stock image's rule (Stretch, or Proportional with a picture larger
    // than the client, takes the client size, keeping the aspect with Proportional), at (0, 0)
    // or centred with Center.
    TRect GetDestRect(int width, int height) const;

    void Loaded() override;

protected:
    void Paint() override;
    // The state 0 picture's width (Align alNone, alLeft, alRight) and height (alNone, alTop,
    // alBottom); a side whose picture length is not positive is kept. No part: not sized.
    bool CanAutoSize(int& width, int& height) override;
    // Looks the part up and applies it: size, ApplyTo, fill mode, transparency; repaints.
    virtual void LoadSkin();

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    END_MESSAGE_MAP(TGraphicControl)

private:
    void CMSkinChanged(TMessage& message);

    TControlSkinPart m_skin;
    bool m_proportional = false;
    bool m_stretch = false;
    bool m_center = true;
    bool m_fillClient = false;
};

// Makes TKQSkinImage known to form files.
void RegisterKQSkinImage();
