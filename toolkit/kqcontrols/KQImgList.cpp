/*
 * Fills an image list from the slices of a named skin item and keeps it in step with the skin
 * engine. Setting a name finds the item, registers for the engine's notices once an item is found,
 * and rebuilds; a stage 1 notice runs the same path again. Drawing uses the item's slices directly
 * where it can, and the list's own copies serve the remaining cases.
 */
#include "kqcontrols/KQImgList.h"

#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Filer.h"

TSkinImageList::TSkinImageList(TComponent* owner) : TDragImageList(owner) {}

TSkinImageList::~TSkinImageList() {
    if (m_listenedEngine && m_listenedEngine == SkinEngine())
        m_listenedEngine->RemoveListener(&TSkinImageList::SkinChanged, this);
}

void TSkinImageList::SetSkinName(const QString& skinName) {
    if (skinName == m_itemName) return;
    QString itemName;
    int partId = 0;
    ParseSkinName(skinName, itemName, partId);
    m_itemName = itemName;
    Resolve();
}

void TSkinImageList::Resolve() {
    TKQSkinEngine* engine = SkinEngine();
    m_item = engine ? engine->FindItem(m_itemName) : nullptr;
    // The engine is remembered so that resolving again does not add a second listener.
    if (m_item && m_listenedEngine != engine) {
        engine->AddListener(&TSkinImageList::SkinChanged, this);
        m_listenedEngine = engine;
    }
    Rebuild();
}

void TSkinImageList::SkinChanged(TObject* owner, TKQSkinEngine*, int stage) {
    if (stage == 1) static_cast<TSkinImageList*>(owner)->Resolve();
}

void TSkinImageList::Rebuild() {
    if (!m_item) return;
    BeginUpdate();
    Clear();
    // The size is set before any image is added, because the placeholder for an empty slice is
    // made at the list's size.
    if (TSkinItemSlice* first = m_item->GetSliceByIndex(0)) {
        SetWidth(first->Width());
        SetHeight(first->Height());
    }
    for (const auto& slice : m_item->Slices) {
        TBitmap bitmap;
        slice->AssignTo(&bitmap);
        if (bitmap.Empty()) {
            // An empty slice keeps its place, so image indices stay slice indices.
            QImage nothing(Width(), Height(), QImage::Format_ARGB32);
            nothing.fill(0);
            AddImage(nothing);
        } else if (bitmap.TransparentMode() == tmFixed) {
            AddMasked(&bitmap, bitmap.TransparentColor());
        } else {
            Add(&bitmap);
        }
    }
    Change();
    EndUpdate();
}

void TSkinImageList::DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled) {
    TSkinItemSlice* slice = m_item ? m_item->GetSliceByIndex(index) : nullptr;
    // ILD_NORMAL is 0, so with the transparent bit masked out styles 0 and 1 pass, while a blend
    // style goes to the base list.
    if (!enabled || (style & ~ILD_TRANSPARENT) != ILD_NORMAL || !slice || !canvas)
        return TDragImageList::DoDraw(index, canvas, x, y, style, enabled);
    canvas->Draw(x, y, slice);
}

void TSkinImageList::DefineProperties(TFiler* filer) {
    // With a null writer and false, image data is read past but not written.
    filer->DefineBinaryProperty(QStringLiteral("Bitmap"),
                                TStreamProc(this, &TSkinImageList::IgnoreData), nullptr, false);
}

void RegisterSkinImageList() {
    RegisterClass(ClassOf<TSkinImageList>());
}
