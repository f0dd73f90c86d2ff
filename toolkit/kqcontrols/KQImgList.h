// TSkinImageList: a drag image list whose images come from the skin. It names a skin item, and
// every slice of that item becomes one image, in slice order, at the size of the first slice;
// it rebuilds itself when the skin is reloaded (a skin listener, stage 1). Used for image strips
// such as the wait animation "ilWaiting".
//
// Form files create it by class name and may set its image list properties; Width, Height and
// image data in form files are read and ignored (the skin decides them).
#pragma once

#include <QString>

#include "vcl/ImgList.h"

class TFiler;
class TKQSkinEngine;
class TSkinItem;
class TStream;

class TSkinImageList : public TDragImageList {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ GetSkinName WRITE SetSkinName)
    Q_PROPERTY(int Width READ Width WRITE IgnoreSize STORED false)
    Q_PROPERTY(int Height READ Height WRITE IgnoreSize STORED false)
public:
    explicit TSkinImageList(TComponent* owner);
    // Leaves the engine's listeners.
    ~TSkinImageList() override;

    // The item name (a part id in a skin name is accepted and dropped).
    QString GetSkinName() const { return m_itemName; }
    void SetSkinName(const QString& skinName);
    // Finds the item (registering as a skin listener the first time it is found) and rebuilds.
    void Resolve();
    // The images anew from the item's slices (nothing without item).
    void Rebuild();
    TSkinItem* Item() const { return m_item; }

protected:
    // An enabled draw in the normal or transparent style draws the item's slice itself; others
    // go through the base list.
    void DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled) override;
    void DefineProperties(TFiler* filer) override;

private:
    static void SkinChanged(TObject* owner, TKQSkinEngine* engine, int stage);
    void IgnoreSize(int) {}
    void IgnoreData(TStream*) {}

    QString m_itemName;
    TSkinItem* m_item = nullptr;
    TKQSkinEngine* m_listenedEngine = nullptr;
};

// Makes the skin image list known to form files (the skin units' start).
void RegisterSkinImageList();
