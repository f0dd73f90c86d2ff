// Skinned forms and frames: the windows and page panels that take their whole look from one skin
// item and their layout from form files ("<ClassName>.xfm").
//
// - TSkinFormShape: the window shape a form asks for (none, rectangle, rounded rectangle,
//   ellipse, or the region of the frame image), turned into a window region per size.
// - TExtendFrame: how far the skin frame reaches into a form's client area (a band per side, or
//   -1 for the whole client area).
// - ReadFormFiles: the form-file search every skinned form and frame runs once it is built.
// - TSkinFrame: a frame with its layout from form files and its background from one skin part.
//
// A form or frame of a class below TSkinForm or TSkinFrame reads its form files in its
// construction's second step (AfterConstruction), which its creator calls once the object is
// complete (Application->CreateForm does; see CreateSkinned), since C++ constructors of a base
// class cannot reach what a derived class publishes.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/KQSkinPart.h"
#include "vcl/Forms.h"

class TKQSkinEngine;

// The window shape of a skinned form. ShapeType fstNormal gives no region; fstRect, fstRoundRect
// (corner ellipse Value1 x Value2) and fstEllipse a region of that shape one pixel larger than
// the window on the right and bottom; fstAuto the region of the frame state's image. Every
// effective change calls OnChange (the form updates its window region).
class TSkinFormShape : public TPersistent {
    Q_GADGET
    Q_PROPERTY(KQSkinItems::TControlShapeType ShapeType READ ShapeType WRITE SetShapeType)
    Q_PROPERTY(int Value1 READ Value1 WRITE SetValue1)
    Q_PROPERTY(int Value2 READ Value2 WRITE SetValue2)
public:
    TControlShapeType ShapeType() const { return m_shapeType; }
    void SetShapeType(TControlShapeType value);
    int Value1() const { return m_value1; }
    void SetValue1(int value);
    int Value2() const { return m_value2; }
    void SetValue2(int value);

    // From another shape; else the platform's copy.
    void Assign(const TPersistent* source) override;
    // From a skin part's shape: its type and corner ellipse.
    void Assign(const TSkinControlShape& shape);
    // A new region for a window of width x height (`state` gives fstAuto its image), or null
    // for fstNormal and for fstAuto without a state or image. The caller owns it.
    HRGN CreateRegion(int width, int height, TSkinItemState* state) const;

    std::function<void()> OnChange;

private:
    void Change(TControlShapeType type, int value1, int value2);

    TControlShapeType m_shapeType = fstNormal;
    int m_value1 = 0;
    int m_value2 = 0;
};

// How far the skin frame reaches into a form's client area: a positive side is the width of the
// band along that side the skin paints; -1 on any side makes the skin paint the whole client
// area. Every effective change calls OnChange (the form redraws with its children).
class TExtendFrame : public TPersistent {
    Q_GADGET
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
public:
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    void SetLeft(int value) { SetSides(value, m_top, m_right, m_bottom); }
    void SetTop(int value) { SetSides(m_left, value, m_right, m_bottom); }
    void SetRight(int value) { SetSides(m_left, m_top, value, m_bottom); }
    void SetBottom(int value) { SetSides(m_left, m_top, m_right, value); }
    void SetSides(int left, int top, int right, int bottom);
    void Clear() { SetSides(0, 0, 0, 0); }

    // From another extended frame; else the platform's copy.
    void Assign(const TPersistent* source) override;
    // From a skin part's padding.
    void Assign(const TBorderMargins& padding);

    // Any side non-zero: the skin paints a band of the client area.
    bool Any() const { return m_left != 0 || m_top != 0 || m_right != 0 || m_bottom != 0; }
    // Any side -1: the skin paints the whole client area.
    bool Whole() const { return m_left == -1 || m_top == -1 || m_right == -1 || m_bottom == -1; }
    // The rectangle shrunk by the four sides; empty (0, 0, 0, 0) when that leaves nothing.
    TRect Inner(const TRect& rect) const;

    std::function<void()> OnChange;

private:
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};

// Reads the form files of every class level of `instance` strictly below `stopClass` from the
// first place that holds any: the program folder (`programFolder`; empty for the executable's),
// its "xforms" folder, then the copy compiled in under ":/xforms". Raises EResNotFound
// "Resource %s not found" with the instance's class name when no place holds one; errors of a
// file read propagate. Answers the path of the last file read.
QString ReadFormFiles(TComponent* instance, const QMetaObject* stopClass,
                      const QString& programFolder = {});

// Registers the skinned form classes and the persistents they publish for form files (once).
void RegisterSkinFormClasses();

// A page panel placed inside forms: its layout from form files, its background from one skin
// part (SkinName "Item" or "Item(3)"; none by default), drawn over the client area in the
// part's state for (enabled, not hot, not focused). On each skin reload (stage 1) it sends
// CM_SKINCHANGED to itself and every control inside it; CM_SKINCHANGED resolves the part again.
class TSkinFrame : public TFrame {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
public:
    explicit TSkinFrame(TComponent* owner);
    ~TSkinFrame() override;

    // The construction's second step: a class below TSkinFrame reads its form files
    // (ReadFormFiles with TSkinFrame as the stop class; EResNotFound when there are none). Runs
    // once.
    virtual void AfterConstruction();

    QString SkinName() const { return m_skinPart.GetSkinName(); }
    void SetSkinName(const QString& value);
    // Whether a form file holds the skin name: when an item name is set. (Qt 6 takes no
    // function as a property's STORED, so writers ask this.)
    bool IsSkinNameStored() const { return !m_skinPart.ItemName.isEmpty(); }
    // The part the skin name resolved to, or null.
    TSkinItemPart* SkinPart() const { return m_skinPart.Part; }
    TCanvas* Canvas() const { return m_canvas.get(); }

protected:
    // Draws the part's state for (enabled, not hot, not focused) over the client rectangle, on
    // Canvas (pointed at the paint's device context while it runs).
    virtual void PaintBackground();
    void PaintWindow(HDC dc) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    MESSAGE_HANDLER(WM_ERASEBKGND, mfWindow, WMEraseBkgnd)
    END_MESSAGE_MAP(TFrame)

private:
    static void SkinChanged(TObject* owner, TKQSkinEngine* engine, int stage);
    void CMSkinChanged(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
    void ResolveSkinPart();

    std::unique_ptr<TCanvas> m_canvas;
    TControlSkinPart m_skinPart;
    bool m_constructed = false;
};

// Makes a form or frame of class T with the owner and runs its construction's second step; the
// object is freed again when that step fails.
template <class T>
T* CreateSkinned(TComponent* owner) {
    auto made = std::make_unique<T>(owner);
    made->AfterConstruction();
    return made.release();
}
