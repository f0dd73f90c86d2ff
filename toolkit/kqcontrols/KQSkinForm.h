// Skinned forms and frames: the windows and page panels that take their whole look from one skin
// item and their layout from form files ("<ClassName>.xfm").
//
// - TSkinForm: the TBaseForm whose frame, shape, caption text, caption buttons and named child
//   controls come from one skin item (the item named like the form, else SkinName, "SkinForm" by
//   default). Part 0 is the frame (states 0 inactive and 1 active; its Margins give NCMetrics,
//   its Padding ExtendFrame, its Shape FormShape, its KeepingSize the form's), part 1 the caption
//   text, parts 2-6 the icon and the Restore, Min, Max and Close buttons, parts 7 and up the
//   controls named by their "Name".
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

#include "kqcontrols/KQBaseForm.h"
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
class TExtendFrame : public TPadding {
    Q_GADGET
public:
    void Clear() { SetBounds(0, 0, 0, 0); }

    // From another extended frame (or margins); else the platform's copy.
    using TPadding::Assign;
    // From a skin part's padding.
    void Assign(const TBorderMargins& padding);

    // Any side non-zero: the skin paints a band of the client area.
    bool Any() const { return Left() != 0 || Top() != 0 || Right() != 0 || Bottom() != 0; }
    // Any side -1: the skin paints the whole client area.
    bool Whole() const { return Left() == -1 || Top() == -1 || Right() == -1 || Bottom() == -1; }
    // The rectangle shrunk by the four sides; empty (0, 0, 0, 0) when that leaves nothing.
    TRect Inner(const TRect& rect) const;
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

// A form drawn from one skin item. While the skin is drawn (not minimized, SkinEnabled, an active
// skin) the frame state paints the whole window and, where the skin paints the client area
// (FullSkin, bsNone or an ExtendFrame side), shows through the client bands outside InnerRect;
// the window takes FormShape's region.
class TSkinForm : public TBaseForm {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(TSkinFormShape* FormShape READ FormShape WRITE SetFormShape)
    Q_PROPERTY(bool SkinEnabled READ SkinEnabled WRITE SetSkinEnabled)
    Q_PROPERTY(bool FullSkin READ FullSkin WRITE SetFullSkin)
    Q_PROPERTY(bool TaskIcon READ TaskIcon WRITE SetTaskIcon)
    Q_PROPERTY(bool ShowAnimate READ ShowAnimate WRITE SetShowAnimate)
    Q_PROPERTY(int AnimateTime READ AnimateTime WRITE SetAnimateTime)
    Q_PROPERTY(KQSkinItems::TKeepingSizeType KeepingSize READ KeepingSize WRITE SetKeepingSize)
    Q_PROPERTY(bool AutoDock READ AutoDock WRITE SetAutoDock)
    Q_PROPERTY(KQBaseFormEnums::TAutoDockPos DockPos READ DockPos WRITE SetDockPos)
    Q_PROPERTY(TNotifyEvent OnBeforeDock MEMBER OnBeforeDock)
    Q_PROPERTY(TNotifyEvent OnAfterDock MEMBER OnAfterDock)
    Q_PROPERTY(TNotifyEvent OnLoadSkin MEMBER OnLoadSkin)
    Q_PROPERTY(TCaptionButton* CloseButton READ CloseButton WRITE SetCloseButton)
    Q_PROPERTY(TCaptionButton* RestoreButton READ RestoreButton WRITE SetRestoreButton)
    Q_PROPERTY(TCaptionButton* MaxButton READ MaxButton WRITE SetMaxButton)
    Q_PROPERTY(TCaptionButton* MinButton READ MinButton WRITE SetMinButton)
    Q_PROPERTY(TCaptionButton* CustomButton READ CustomButton WRITE SetCustomButton)
    Q_PROPERTY(TCaptionButton* SysMenuIcon READ SysMenuIcon WRITE SetSysMenuIcon)
    Q_PROPERTY(TNCMetrics* NCMetrics READ NCMetrics WRITE SetNCMetrics)
    Q_PROPERTY(TExtendFrame* ExtendFrame READ ExtendFrame WRITE SetExtendFrame)
public:
    // Made without form files (the platform's CreateNew).
    struct TCreateNew {};

    // AfterConstruction reads the form files of a class below TSkinForm.
    explicit TSkinForm(TComponent* owner);
    TSkinForm(TComponent* owner, TCreateNew);
    ~TSkinForm() override;

    // The construction's second step: for a class below TSkinForm (made with form files, outside
    // design time), the form files are read (ReadFormFiles with TSkinForm as the stop class;
    // EResNotFound when there are none) with the global name space locked, and a form with the
    // old creation order runs OnCreate; then the base form's step (the skin loads).
    void AfterConstruction() override;

    // The item the form fell back to; a change loads it (outside loading); without an active
    // skin the form colour becomes clBtnFace.
    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString& value);
    TSkinFormShape* FormShape() const { return m_formShape.get(); }
    void SetFormShape(TSkinFormShape* value) { m_formShape->Assign(value); }
    TExtendFrame* ExtendFrame() const { return m_extendFrame.get(); }
    void SetExtendFrame(TExtendFrame* value) { m_extendFrame->Assign(value); }
    // On a live window with an active skin (outside loading) the region and the whole window
    // follow the change too.
    void SetSkinEnabled(bool value);
    // True when set, for bsNone, or with an ExtendFrame side of -1.
    bool FullSkin() const;
    void SetFullSkin(bool value);
    bool SkinLoaded() const { return m_skinLoaded; }
    bool RegionSet() const { return m_regionSet; }
    // Setting a button property copies the button's skin name and hint into the form's button.
    void SetCloseButton(TCaptionButton* value) { AssignButton(CloseButton(), value); }
    void SetRestoreButton(TCaptionButton* value) { AssignButton(RestoreButton(), value); }
    void SetMaxButton(TCaptionButton* value) { AssignButton(MaxButton(), value); }
    void SetMinButton(TCaptionButton* value) { AssignButton(MinButton(), value); }
    void SetCustomButton(TCaptionButton* value) { AssignButton(CustomButton(), value); }
    void SetSysMenuIcon(TCaptionButton* value) { AssignButton(SysMenuIcon(), value); }

    // The skin paints client bands: FullSkin, bsNone, or any ExtendFrame side non-zero.
    bool SkinPaintsClient() const;
    // The client part the skin leaves alone, in client or window coordinates: empty when
    // FullSkin reads true, else the client rectangle shrunk by ExtendFrame (empty when nothing
    // is left).
    TRect InnerRect(bool windowCoordinates) const;
    // The frame part (part 0 of the skin item), or null.
    TSkinItemPart* FramePart() const;

    // Looks the item up by name (its "InheritFrom" parent attached) and applies it; with
    // onlyIfFound a missing item changes nothing and answers false. Answers SkinActive.
    bool LoadSkinItem(const QString& name, bool onlyIfFound);

    // Frame operations added, in this order.
    // Paints part 0's state for the active flag over the whole window.
    virtual void PaintFrame();
    // Invalidates the skin-painted band of the client area (the client rectangle less
    // InnerRect), erased, children included.
    virtual void InvalidateNC();

    void BeforeNCPaint(HDC dc, bool excludeClient) override;
    void PaintNC() override;
    HRGN CreateFormRegion() override;
    void UpdateFormRegion(bool redraw) override;
    void LoadSkin() override;

    void SetName(const QString& value) override;
    // Reads a form file's data: ClientWidth and ClientHeight are kept until the whole file is
    // read; a stored PixelsPerInch within 24-480 other than the screen's scales the font, the
    // constraints, the controls and those client sizes to the screen's.
    void ReadState(TComponentReader& reader) override;
    void SetClientWidth(int value) override;
    void SetClientHeight(int value) override;

    TNotifyEvent OnLoadSkin;

protected:
    // A new window that draws its frame keeps the client size it had before the frame took its
    // band, and takes its region.
    void CreateWnd() override;
    // While the skin paints the client bands: the frame under them, then the form's own paint.
    void PaintWindow(HDC dc) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_ERASEBKGND, mfWindow, WMEraseBkgnd)
    MESSAGE_HANDLER(WM_NCACTIVATE, mfWindow, WMNCActivate)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    END_MESSAGE_MAP(TBaseForm)

private:
    static void SkinChanged(TObject* owner, TKQSkinEngine* engine, int stage);
    static void AssignButton(TCaptionButton* target, const TCaptionButton* source);
    void Init();
    void WMEraseBkgnd(TMessage& message);
    void WMNCActivate(TMessage& message);
    void CMSkinChanged(TMessage& message);
    // The frame is drawn from the skin: not minimized, enabled, active.
    bool SkinDrawn() const;
    bool Minimized() const;
    void ApplySkinItem(TSkinItem* item, bool wasActive);
    void ApplyButtonPart(TCaptionButton* button, int partId, TSkinItem* item);
    void PaintCaption(TSkinItemPart* part);
    void PaintCaptionButton(TCaptionButton* button, bool icon);
    void RedrawAll();
    // Scales the form's children, constraints and font from a stored density to the screen's.
    void ScaleFromDensity(int stored, int screen);

    QString m_skinName = QStringLiteral("SkinForm");
    std::unique_ptr<TSkinFormShape> m_formShape;
    std::unique_ptr<TExtendFrame> m_extendFrame;
    bool m_skinLoaded = false;
    bool m_fullSkin = false;
    bool m_regionSet = false;
    bool m_inRegionUpdate = false;
    bool m_readFormFiles = true;
    bool m_formFilesRead = false;
    bool m_readingState = false;
    int m_pendingClientWidth = 0;
    int m_pendingClientHeight = 0;
};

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
