// What the stock controls' tests share: a form stand-in that shows without a parent, and the
// picture a control paints, as characters per pixel for pictures drawn by hand.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

namespace stocktest {

class TTestForm : public TWinControl {
public:
    explicit TTestForm(int width = 300, int height = 200) : TWinControl(nullptr) {
        SetBounds(0, 0, width, height);
    }

protected:
    bool ShowsWithoutParent() const override { return true; }
};

// The pixels of a picture painted by a control.
class TPixels {
public:
    TPixels(int width, int height) {
        void* bits = nullptr;
        m_bitmap = CreateTopDownSection32(width, height, &bits);
        m_dc = CreateCompatibleDC(nullptr);
        m_previous = SelectObject(m_dc, m_bitmap);
        m_width = width;
        m_height = height;
    }
    ~TPixels() {
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    TPixels(const TPixels&) = delete;
    TPixels& operator=(const TPixels&) = delete;

    HDC DC() const { return m_dc; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }

    // One character per pixel from `legend` (colour -> character), '?' for other colours.
    std::vector<std::string> Picture(const std::map<COLORREF, char>& legend) const {
        std::vector<std::string> rows;
        for (int y = 0; y < m_height; ++y) {
            std::string row;
            for (int x = 0; x < m_width; ++x) {
                const auto found = legend.find(At(x, y));
                row += found == legend.end() ? '?' : found->second;
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// The control's own picture (with its children) as the window system would show it.
inline void PaintInto(TWinControl& control, TPixels& pixels) {
    control.PaintTo(pixels.DC(), 0, 0);
}

// A rectangle's edges, comparable and printable: left, top, right, bottom.
inline std::array<int, 4> Edges(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kFace = RGB(212, 208, 200);
inline constexpr COLORREF kShadow = RGB(128, 128, 128);

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos,
                      Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void SendKey(QWidget* widget, QEvent::Type type, int key, const QString& text = {},
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
}

// A key typed: pressed and released.
inline void Type(QWidget* widget, int key, const QString& text = {}) {
    SendKey(widget, QEvent::KeyPress, key, text);
    SendKey(widget, QEvent::KeyRelease, key, text);
}

// A control with a Qt editor, for tables over TEdit, TMemo and TComboBox: the control, its Qt
// editor (which takes the keys) and the widget the editor's text lies in (which takes the mouse).
struct TMadeEditor {
    TWinControl* control = nullptr;
    QWidget* editor = nullptr;
    QWidget* text = nullptr;
};

struct TEditorKind {
    const char* name;
    std::function<TMadeEditor(TComponent* owner)> make;
};

inline const std::vector<TEditorKind>& EditorKinds() {
    static const std::vector<TEditorKind> kinds = {
        {"edit",
         [](TComponent* owner) {
             auto* edit = new TEdit(owner);
             return TMadeEditor{edit, edit->Editor(), edit->Editor()};
         }},
        {"memo",
         [](TComponent* owner) {
             auto* memo = new TMemo(owner);
             return TMadeEditor{memo, memo->Editor(), memo->Editor()->viewport()};
         }},
        {"combo box",
         [](TComponent* owner) {
             auto* combo = new TComboBox(owner);
             return TMadeEditor{combo, combo->Editor(), combo->Editor()->lineEdit()};
         }},
    };
    return kinds;
}

}  // namespace stocktest
