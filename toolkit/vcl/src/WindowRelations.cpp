// Window relations (Handles.h): the top-level windows' z-order, their owners, activation
// order, styles and class names.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "WindowStack.h"
#include "vcl/Controls.h"

namespace {

using TNumber = std::uintptr_t;

TWinControl* TopLevelControl(HWND window) {
    TWinControl* control = FindControl(window);
    return control && control->isWindow() ? control : nullptr;
}

// The top-level windows topmost first, who owns whom and when each was last activated. It
// watches the top-level windows: showing with activation and activation put a window on top,
// and showing hands the owner to the Qt window as its transient parent.
class TWindowStack : public QObject {
public:
    // A control keeps the kind of window it is for its handle's life: a control moved out of
    // its parent gets a new handle, so only windows top-level when they get one are watched.
    void Track(HWND window, TWinControl* control) {
        if (!control->isWindow()) return;
        control->installEventFilter(this);
        PlaceOnTop(HandleNumber(window));
    }

    void Forget(HWND window) {
        const TNumber number = HandleNumber(window);
        std::erase(m_order, number);
        m_owners.erase(number);
        m_activated.erase(number);
    }

    HWND Owner(HWND window) const {
        const auto found = m_owners.find(HandleNumber(window));
        if (found == m_owners.end()) return nullptr;
        const HWND owner = HandleFromNumber(found->second);
        return IsWindow(owner) ? owner : nullptr;
    }

    // Whether `owner` is `window`'s owner or an owner further up its chain.
    bool IsOwnedBy(HWND window, HWND owner) const {
        // Owner chains never close into a loop (SetOwner refuses), so this ends.
        for (HWND step = Owner(window); step; step = Owner(step)) {
            if (step == owner) return true;
        }
        return false;
    }

    void SetOwner(HWND window, HWND owner) {
        if (owner) {
            m_owners[HandleNumber(window)] = HandleNumber(owner);
        } else {
            m_owners.erase(HandleNumber(window));
        }
        KeepOwnedAbove();
        if (TWinControl* control = TopLevelControl(window)) ApplyTransientParent(control);
    }

    // The live top-level windows, topmost first.
    std::vector<HWND> Order() {
        std::erase_if(m_order,
                      [](TNumber number) { return !TopLevelControl(HandleFromNumber(number)); });
        std::vector<HWND> windows;
        for (TNumber number : m_order) windows.push_back(HandleFromNumber(number));
        return windows;
    }

    void Restack(HWND window, HWND insertAfter) {
        const TNumber number = HandleNumber(window);
        if (insertAfter == HWND_TOP) {
            PlaceOnTop(number);
            return;
        }
        // Below itself or below a window that is not top-level: the order stays.
        const bool known =
            std::find(m_order.begin(), m_order.end(), HandleNumber(insertAfter)) != m_order.end();
        if (insertAfter == window || (insertAfter != HWND_BOTTOM && !known)) return;
        std::erase(m_order, number);
        const auto after = std::find(m_order.begin(), m_order.end(), HandleNumber(insertAfter));
        m_order.insert(insertAfter == HWND_BOTTOM ? m_order.end() : after + 1, number);
        KeepOwnedAbove();
    }

    // When the window was last activated (0: never).
    std::uint64_t LastActivated(HWND window) const {
        const auto found = m_activated.find(HandleNumber(window));
        return found == m_activated.end() ? 0 : found->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::WindowActivate) return false;
        auto* control = qobject_cast<TWinControl*>(watched);
        if (!control || !control->isWindow() || !control->HandleAllocated()) return false;
        const TNumber number = HandleNumber(control->Handle());
        if (type == QEvent::WindowActivate) {
            m_activated[number] = ++m_clock;
            PlaceOnTop(number);
            return false;
        }
        ApplyTransientParent(control);
        const bool listed = std::find(m_order.begin(), m_order.end(), number) != m_order.end();
        if (!listed || !control->testAttribute(Qt::WA_ShowWithoutActivating)) PlaceOnTop(number);
        return false;
    }

private:
    void PlaceOnTop(TNumber number) {
        std::erase(m_order, number);
        m_order.insert(m_order.begin(), number);
        KeepOwnedAbove();
    }

    // Moves the windows a window owns that sit below it up to just above it, keeping their
    // order. Each move ends at least one "owner above owned" pair and starts none (a window
    // owned by a moved one is owned by the owner too, so it moves with it).
    void KeepOwnedAbove() {
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const HWND owner = HandleFromNumber(m_order[i]);
            std::vector<TNumber> below;
            for (std::size_t j = i + 1; j < m_order.size(); ++j) {
                if (IsOwnedBy(HandleFromNumber(m_order[j]), owner)) below.push_back(m_order[j]);
            }
            if (below.empty()) continue;
            std::erase_if(m_order, [&](TNumber number) {
                return std::find(below.begin(), below.end(), number) != below.end();
            });
            m_order.insert(m_order.begin() + std::ptrdiff_t(i), below.begin(), below.end());
            i = std::size_t(-1);  // start again from the top
        }
    }

    // The window system keeps a window above its transient parent and tells window managers
    // about the relation; a hidden receiver as owner gives none.
    void ApplyTransientParent(TWinControl* control) {
        QWindow* window = control->windowHandle();
        if (!window) return;  // applied when the window is made and shown
        QWindow* parent = nullptr;
        if (TWinControl* owner = FindControl(Owner(control->Handle()))) {
            QWidget* top = owner->window();
            top->winId();  // the owner's native window, made if it was never shown
            parent = top->windowHandle();
        }
        if (window->transientParent() != parent) window->setTransientParent(parent);
    }

    std::vector<TNumber> m_order;
    std::unordered_map<TNumber, TNumber> m_owners;
    std::unordered_map<TNumber, std::uint64_t> m_activated;
    std::uint64_t m_clock = 0;
};

TWindowStack& Stack() {
    static TWindowStack* stack = new TWindowStack;
    return *stack;
}

// A child window's windowed siblings (its own parent's windowed children), bottom first as Qt
// stacks them.
std::vector<HWND> ChildOrder(QWidget* parent) {
    std::vector<HWND> windows;
    for (QObject* child : parent->children()) {
        auto* control = qobject_cast<TWinControl*>(child);
        if (control && !control->isWindow() && control->HandleAllocated())
            windows.insert(windows.begin(), control->Handle());
    }
    return windows;
}

HWND Neighbour(const std::vector<HWND>& order, HWND window, UINT command) {
    if (order.empty()) return nullptr;
    if (command == GW_HWNDFIRST) return order.front();
    if (command == GW_HWNDLAST) return order.back();
    const auto at = std::find(order.begin(), order.end(), window);
    if (at == order.end()) return nullptr;
    if (command == GW_HWNDNEXT) return at + 1 == order.end() ? nullptr : *(at + 1);
    return at == order.begin() ? nullptr : *(at - 1);
}

HWND RootWindow(HWND window) {
    TWinControl* control = FindControl(window);
    if (!control) return IsWindow(window) ? window : nullptr;
    while (control->Parent()) control = control->Parent();
    return control->HandleAllocated() ? control->Handle() : nullptr;
}

HWND RootOwner(HWND window) {
    HWND root = RootWindow(window);
    while (HWND owner = Stack().Owner(root)) root = owner;
    return root;
}

}  // namespace

void TrackWindow(HWND window, TWinControl* control) {
    Stack().Track(window, control);
}

void ForgetWindow(HWND window) {
    Stack().Forget(window);
}

bool RestackTopLevelWindow(HWND window, HWND insertAfter) {
    TWinControl* control = TopLevelControl(window);
    if (!control) return false;
    // Qt raises and lowers windows; it cannot place one under another top-level window, so that
    // place is ours alone.
    if (insertAfter == HWND_TOP) control->raise();
    if (insertAfter == HWND_BOTTOM) control->lower();
    Stack().Restack(window, insertAfter);
    return true;
}

HWND GetWindow(HWND window, UINT command) {
    TWinControl* control = FindControl(window);
    if (command == GW_OWNER) return Stack().Owner(window);
    if (!control) return nullptr;
    if (command == GW_CHILD) {
        const std::vector<HWND> children = ChildOrder(control);
        return children.empty() ? nullptr : children.front();
    }
    if (command > GW_HWNDPREV) return nullptr;
    if (control->isWindow()) return Neighbour(Stack().Order(), window, command);
    return Neighbour(ChildOrder(control->parentWidget()), window, command);
}

HWND GetAncestor(HWND window, UINT flags) {
    if (!IsWindow(window)) return nullptr;
    if (flags == GA_PARENT) return GetParent(window);
    if (flags == GA_ROOT) return RootWindow(window);
    if (flags == GA_ROOTOWNER) return RootOwner(window);
    return nullptr;
}

LONG GetWindowLong(HWND window, int index) {
    const TWinControl* control = FindControl(window);
    if (!control) return 0;
    const Qt::WindowType type = control->windowType();
    if (index == GWL_EXSTYLE) {
        LONG style = 0;
        if (type == Qt::Tool || type == Qt::ToolTip) style |= WS_EX_TOOLWINDOW;
        if (type == Qt::ToolTip || control->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            style |= WS_EX_TOPMOST;
        if (type == Qt::Dialog) style |= WS_EX_DLGMODALFRAME;
        return style;
    }
    if (index != GWL_STYLE) return 0;
    LONG style = 0;
    if (control->Visible()) style |= WS_VISIBLE;
    if (!control->Enabled()) style |= WS_DISABLED;
    if (!control->isWindow()) return style | WS_CHILD;
    const bool frameless = control->windowFlags().testFlag(Qt::FramelessWindowHint) ||
                           type == Qt::ToolTip || type == Qt::Popup;
    style |= frameless ? WS_POPUP : WS_CAPTION;
    if (control->isMinimized()) style |= WS_MINIMIZE;
    if (control->isMaximized()) style |= WS_MAXIMIZE;
    return style;
}

LONG_PTR GetWindowLongPtr(HWND window, int index) {
    if (index == GWLP_HWNDPARENT) return LONG_PTR(HandleNumber(GetWindow(window, GW_OWNER)));
    return GetWindowLong(window, index);
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
    if (index != GWLP_HWNDPARENT || !TopLevelControl(window)) return 0;
    const HWND owner = RootWindow(HandleFromNumber(std::uintptr_t(value)));
    if (value != 0 && !owner) return 0;
    if (owner == window || (owner && Stack().IsOwnedBy(owner, window))) return 0;
    const HWND previous = Stack().Owner(window);
    Stack().SetOwner(window, owner);
    return LONG_PTR(HandleNumber(previous));
}

HWND GetActiveWindow() {
    for (QWidget* widget = QApplication::activeWindow(); widget; widget = widget->parentWidget()) {
        auto* control = qobject_cast<TWinControl*>(widget);
        if (control && control->isWindow())
            return control->HandleAllocated() ? control->Handle() : nullptr;
    }
    return nullptr;
}

HWND SetActiveWindow(HWND window) {
    TWinControl* control = TopLevelControl(window);
    if (!control) return nullptr;
    const HWND previous = GetActiveWindow();
    control->activateWindow();
    return previous;
}

HWND GetLastActivePopup(HWND window) {
    if (!IsWindow(window)) return nullptr;
    if (Stack().Owner(window) || (FindControl(window) && !TopLevelControl(window))) return window;
    HWND last = window;
    std::uint64_t lastTime = Stack().LastActivated(window);
    for (HWND candidate : Stack().Order()) {
        const std::uint64_t time = Stack().LastActivated(candidate);
        if (time > lastTime && Stack().IsOwnedBy(candidate, window)) {
            last = candidate;
            lastTime = time;
        }
    }
    return last;
}

bool IsIconic(HWND window) {
    const TWinControl* control = TopLevelControl(window);
    return control && control->isMinimized();
}

bool IsZoomed(HWND window) {
    const TWinControl* control = TopLevelControl(window);
    return control && control->isMaximized();
}

int GetClassName(HWND window, char16_t* buffer, int maxCount) {
    if (!IsWindow(window) || !buffer || maxCount <= 0) return 0;
    const TWinControl* control = FindControl(window);
    const QString name = control ? QString::fromLatin1(control->metaObject()->className())
                                 : QStringLiteral("TPUtilWindow");
    const int count = std::min(int(name.size()), maxCount - 1);
    std::copy_n(name.utf16(), count, buffer);
    buffer[count] = u'\0';
    return count;
}
