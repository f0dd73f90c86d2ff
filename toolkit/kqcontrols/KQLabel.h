// TKQLabel: the label of every page and dialog. Over the stock label it can act as a hyperlink
// (its own colours while the mouse is in or out, an underline always, never or while hot, and a
// click that opens HyperLink, else the Caption, in the user's browser when no OnClick is set),
// draws an optional shadow copy of its text one pixel right and down, shortens its text with an
// ellipsis where EllipsisPosition asks, and can show a second clickable "trail" text after the
// caption (OnTrailLabelClick).
//
// OpenHyperLink is the link opener the label and other windows use: only http and https
// addresses reach the browser; a text without "://" is taken as an http address.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "gdi/Gdi.h"
#include "vcl/StdCtrls.h"

namespace KQLabels {
Q_NAMESPACE

// Where a text too long for the label is shortened with "...".
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
Q_ENUM_NS(TEllipsisPosition)
// When a hyperlink label is underlined: never, always, or while the mouse is over it.
enum THyperLinkUnderlineType { hlNever, hlAlways, hlCover };
Q_ENUM_NS(THyperLinkUnderlineType)

}  // namespace KQLabels

using KQLabels::TEllipsisPosition;
using KQLabels::THyperLinkUnderlineType;
using enum KQLabels::TEllipsisPosition;
using enum KQLabels::THyperLinkUnderlineType;

// Opens a link in the user's browser: "http://" is put in front of a text without "://"; only
// http and https addresses (scheme without regard to case) are handed to the shell, others answer
// false and start nothing. The screen shows the hourglass meanwhile. True when the shell took it.
bool OpenHyperLink(const QString& text);

class TKQLabel : public TLabel {
    Q_OBJECT
    Q_PROPERTY(KQLabels::TEllipsisPosition EllipsisPosition READ EllipsisPosition WRITE
                   SetEllipsisPosition)
    Q_PROPERTY(QString TrailLabel READ TrailLabel WRITE SetTrailLabel)
    Q_PROPERTY(int TrailSpacing READ TrailSpacing WRITE SetTrailSpacing)
    Q_PROPERTY(TNotifyEvent OnTrailLabelClick MEMBER OnTrailLabelClick)
    Q_PROPERTY(bool IsHyperLink READ IsHyperLink WRITE SetIsHyperLink)
    Q_PROPERTY(
        KQLabels::THyperLinkUnderlineType UnderLineType READ UnderLineType WRITE SetUnderLineType)
    Q_PROPERTY(QString HyperLink READ HyperLink WRITE SetHyperLink)
    Q_PROPERTY(TColor ActiveFontColor READ ActiveFontColor WRITE SetActiveFontColor)
    Q_PROPERTY(TColor InactiveFontColor READ InactiveFontColor WRITE SetInactiveFontColor)
    Q_PROPERTY(TColor ShadowFontColor READ ShadowFontColor WRITE SetShadowFontColor)
public:
    explicit TKQLabel(TComponent* owner);

    TEllipsisPosition EllipsisPosition() const { return m_ellipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition value);
    const QString& TrailLabel() const { return m_trailLabel; }
    void SetTrailLabel(const QString& value);
    int TrailSpacing() const { return m_trailSpacing; }
    void SetTrailSpacing(int value);
    bool IsHyperLink() const { return m_isHyperLink; }
    void SetIsHyperLink(bool value);
    THyperLinkUnderlineType UnderLineType() const { return m_underLineType; }
    void SetUnderLineType(THyperLinkUnderlineType value);
    const QString& HyperLink() const { return m_hyperLink; }
    void SetHyperLink(const QString& value);
    // Whether form files keep HyperLink: only when it differs from Caption. (Qt 6 takes no
    // function in STORED; writers ask Is<Property>Stored by name.)
    Q_INVOKABLE bool IsHyperLinkStored() const { return m_hyperLink != Caption(); }
    TColor ActiveFontColor() const { return m_activeFontColor; }
    void SetActiveFontColor(TColor value);
    TColor InactiveFontColor() const { return m_inactiveFontColor; }
    void SetInactiveFontColor(TColor value);
    TColor ShadowFontColor() const { return m_shadowFontColor; }
    void SetShadowFontColor(TColor value);

    // What caption and trail text need in the label's font, word-wrapped at `width` pixels when
    // WordWrap is on; one pixel more in height with a shadow colour.
    TSize TextSize(int width);

    // The mouse state the label draws with.
    bool MouseInside() const { return m_mouseIn; }
    // The rectangles the last paint's texts (caption, trail text) may have touched, shadow
    // included: the measured text, as wide as its layout rectangle when centred or right-aligned.
    const std::vector<TRect>& LastTextRects() const { return m_lastTextRects; }
    bool MouseOverTrail() const { return m_overTrail; }
    // Whether a client point lies on the trail text: the client rectangle's rightmost pixels, as
    // many as the trail text was wide when last measured.
    bool IsOverTrail(int x, int y) const;

    // The trail text alone clicks OnTrailLabelClick; otherwise OnClick runs and a hyperlink
    // without OnClick opens HyperLink, else Caption.
    void Click() override;

    TNotifyEvent OnTrailLabelClick;

protected:
    void Paint() override;
    // What caption and trail text need; with a shadow colour one pixel more in height.
    bool CanAutoSize(int& width, int& height) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(TShiftState shift, int x, int y) override;

    // Draws the caption (and the trail text) into `rect` with the DrawText flags, or with
    // DT_CALCRECT only measures: `rect` then holds what caption and trail need.
    void DoDrawText(HDC dc, TRect& rect, UINT flags);
    // Gives the font the link colour and underline for the hot or idle look (hyperlinks only).
    void ApplyLinkFont(TFont& font, bool hot) const;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_ENABLEDCHANGED, mfWindow, CMEnabledChanged)
    END_MESSAGE_MAP(TLabel)

private:
    void CMEnabledChanged(TMessage& message);
    // Draws one text with the shadow and disabled rules; measures only with DT_CALCRECT.
    void DrawLabelText(HDC dc, TFont& font, const QString& text, TRect& rect, UINT flags);
    UINT EllipsisFlags() const;
    void Changed();

    TEllipsisPosition m_ellipsisPosition = epNone;
    QString m_trailLabel;
    int m_trailSpacing = 10;
    bool m_isHyperLink = false;
    THyperLinkUnderlineType m_underLineType = hlCover;
    QString m_hyperLink;
    TColor m_activeFontColor = TColor(0x0000CC);
    TColor m_inactiveFontColor = TColor(0x990000);
    TColor m_shadowFontColor = clNone;
    bool m_mouseIn = false;
    std::vector<TRect> m_lastTextRects;
    bool m_overTrail = false;
    int m_trailWidth = 0;
};

// Told after a hyperlink label's click handed its link to OpenHyperLink, with OpenHyperLink's
// answer: for tools that report what the program's links do. Null (the default): nobody.
using THyperLinkWatcher = std::function<void(TKQLabel& label, bool opened)>;
// Puts the watcher in place; answers the one it replaces.
THyperLinkWatcher SetHyperLinkWatcher(THyperLinkWatcher watcher);

// Makes TKQLabel known to form files.
void RegisterKQLabel();
