// The menus' script lines: a menu popped up as the user pops it up (its button, a right click on
// a card or a cell) and logged as it shows, with nothing chosen.
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include "ShotsRunner.h"

#include "ShotsRefusal.h"

#include "kqcontrols/KQPanel.h"
#include "make/MakeFrame.h"
#include "shell/MainForm.h"
#include "vcl/Application.h"
#include "vcl/Menus.h"
#include "views/QuelItem.h"
#include "views/QuelView.h"

namespace {

// A right click on a card lands this far inside its picture's top-left corner, away from the
// card's buttons.
constexpr int kCardInset = 8;

// The text as the menu shows it: "&" marks the accelerator, "&&" shows one "&".
QString ShownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

QString ShownItems(const QMenu& menu);

// "-" for a separator; else the item's text, a sub-menu's items in braces after it, and " [off]"
// after an item that is greyed.
QString ShownItem(const QAction& action) {
    if (action.isSeparator()) return QStringLiteral("-");
    QString item = ShownText(action.text());
    if (action.menu()) item += u'{' + ShownItems(*action.menu()) + u'}';
    if (!action.isEnabled()) item += QStringLiteral(" [off]");
    return item;
}

QString ShownItems(const QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible()) items << ShownItem(*action);
    }
    return items.join(u'|');
}

// Puts the menu runner back however the input ended.
class TMenuRunnerScope {
public:
    explicit TMenuRunnerScope(TMenuRunner runner) { SetMenuRunner(std::move(runner)); }
    ~TMenuRunnerScope() { SetMenuRunner({}); }
    TMenuRunnerScope(const TMenuRunnerScope&) = delete;
    TMenuRunnerScope& operator=(const TMenuRunnerScope&) = delete;
};

}  // namespace

void TShotsRunner::LogMenusOf(const std::function<void()>& input) {
    bool shown = false;
    {
        const TMenuRunnerScope scope([this, &shown](QMenu& menu, QPoint at) -> QAction* {
            shown = true;
            m_log << QStringLiteral("menu %1: %2").arg(menu.objectName(), ShownItems(menu));
            PictureMenu(menu, at, menu.objectName());
            return nullptr;
        });
        input();
    }
    if (!shown) m_log << QStringLiteral("menu none");
}

void TShotsRunner::PopUp(TPopupMenu* menu) {
    const TMenuRunnerScope scope([](QMenu&, QPoint) -> QAction* { return nullptr; });
    (menu == m_window->pmFiles ? m_window->btnFile : m_window->btnHelp)->Click();
}

void TShotsRunner::LogMenu(const QString& name) {
    if (name == u"system") return LogSystemMenu();
    TControl* button = name == u"pmFiles" ? m_window->btnFile : m_window->btnHelp;
    LogMenusOf([button] { button->Click(); });
}

void TShotsRunner::LogSystemMenu() {
    m_window->Perform(WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
    QMenu* menu = m_window->SystemMenu();
    if (!menu) Refuse(QStringLiteral("the system menu did not open"));
    m_log << QStringLiteral("menu system: ") + ShownItems(*menu);
    PictureMenu(*menu, menu->pos(), QStringLiteral("system"));
    menu->close();
}

void TShotsRunner::PictureMenu(QMenu& menu, QPoint at, const QString& name) {
    if (m_shots.isEmpty()) return;
    const bool shown = menu.isVisible();
    if (!shown) menu.popup(at);
    Application->ProcessMessages();
    SaveImage(menu.grab().toImage(), QStringLiteral("menu-") + name);
    if (!shown) menu.hide();
}

void TShotsRunner::RightClickPlayer() {
    TKQPanel* preview = MakePage().pnlPlayer;
    if (!preview->Showing()) Refuse(QStringLiteral("the preview is not in view"));
    RightClick(*preview, QPoint(preview->Width() / 2, preview->Height() / 2));
}

void TShotsRunner::RightClickItem(const QString& name, const QString& text) {
    TQuelView* board = Board(name);
    TQuelItem* item = FindItem(board, text);
    if (!item->Showing()) Refuse(QStringLiteral("%1 is not in view").arg(text));
    const TRect picture = item->PictureRect();
    RightClick(*item, QPoint(picture.left + kCardInset, picture.top + kCardInset));
}

void TShotsRunner::RightClick(QWidget& widget, QPoint at) {
    LogMenusOf([&] {
        SendMouse(widget, at, QEvent::MouseMove);
        SendMouse(widget, at, QEvent::MouseButtonPress, Qt::RightButton);
        SendMouse(widget, at, QEvent::MouseButtonRelease, Qt::RightButton);
    });
}
