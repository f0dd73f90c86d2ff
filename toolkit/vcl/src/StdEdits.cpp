// The editors of StdCtrls.h over Qt's: TEdit (a QLineEdit), TMemo (a QPlainTextEdit) and TComboBox
// (a QComboBox), whose keys and mouse reach the control first as Windows messages.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>
#include <functional>

#include "ClassicPaint.h"
#include "StockText.h"
#include "vcl/Dispatcher.h"
#include "vcl/List.h"
#include "vcl/StdCtrls.h"

// ---- input of the editors ----

// Watches a Qt editor: its keys go to the VCL control first, as Windows messages; the editor then
// sees a key only when the control left it (a navigation key that OnKeyDown did not zero, a
// character that OnKeyPress did not zero, or the character OnKeyPress put in its place; an editing
// chord such as Ctrl+C when OnKeyDown did not zero it), and a key the editor leaves does not come
// back to the control by Qt's propagation. Focus changes of the editor are the control's. Mouse
// events in the editor (or in a part of it given to WatchMouse,
// such as a text view's viewport) reach the control as Windows messages at the control's client
// coordinates, and then the editor, which moves its caret and selection with them.
class TEditorInput : public QObject {
public:
    // The Qt editor keeps the mouse from a press to its release, and all of it is forwarded, so
    // the control takes no capture of its own.
    TEditorInput(TWinControl& control, QWidget& editor) : m_control(control), m_editor(editor) {
        control.SetControlStyle(control.ControlStyle() & ~csCaptureMouse);
        control.installEventFilter(this);
        WatchMouse(editor);
    }

    // Also forwards the mouse events of `widget`, a part of the editor.
    void WatchMouse(QWidget& widget) {
        widget.installEventFilter(this);
        widget.setMouseTracking(true);
        // What the editor leaves must not reach the control a second time by Qt's propagation.
        widget.setAttribute(Qt::WA_NoMousePropagation);
        // The control's own context menu answers the right button and the menu keys (the
        // forwarded release and key send it WM_CONTEXTMENU); Qt's editor menu never shows.
        widget.setContextMenuPolicy(Qt::NoContextMenu);
    }

    // Called by the control's KeyDown and KeyPress with the key as the events left it.
    void KeyDownDone(WORD key) { m_keyDown = key; }
    void KeyPressDone(char16_t key) { m_character = key; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A key the editor left goes on to its parent by Qt's propagation: the control had it
        // already.
        if (watched == &m_control) {
            if (event != m_inEditor) return false;
            event->accept();
            return true;
        }
        if (m_inEditor) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                ForwardMouse(static_cast<QWidget&>(*watched), static_cast<QMouseEvent&>(*event));
                return false;
            default:
                break;
        }
        if (watched != &m_editor) return false;
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (PassKey(key)) SendToEditor(*key);
                key->accept();
                return true;
            }
            case QEvent::KeyRelease:
                QApplication::sendEvent(&m_control, event);
                SendToEditor(static_cast<QKeyEvent&>(*event));
                event->accept();
                return true;
            case QEvent::FocusIn:
                m_control.Perform(WM_SETFOCUS, 0, 0);
                return false;
            case QEvent::FocusOut:
                m_control.Perform(WM_KILLFOCUS, 0, 0);
                return false;
            default:
                return false;
        }
    }

private:
    // The control takes the event as its own input (the message filter, then the message).
    void ForwardMouse(QWidget& source, const QMouseEvent& mouse) {
        const QPointF at = source.mapTo(&m_control, mouse.position());
        QMouseEvent forwarded(mouse.type(), at, mouse.globalPosition(), mouse.button(),
                              mouse.buttons(), mouse.modifiers());
        QApplication::sendEvent(&m_control, &forwarded);
    }

    bool PassKey(QKeyEvent* key) {
        m_keyDown = 0;
        m_character = 0;
        if (IsEditingChord(*key)) {
            // The editor's own shortcut: the control hears the key (OnKeyDown may still stop it)
            // but no character, so no key rule takes the chord's control character for typing.
            QKeyEvent bare(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                           key->nativeVirtualKey(), key->nativeModifiers(), QString(),
                           key->isAutoRepeat(), key->count());
            QApplication::sendEvent(&m_control, &bare);
            return m_keyDown != 0;
        }
        QApplication::sendEvent(&m_control, key);
        const QString text = key->text();
        if (text.size() != 1 || text[0].unicode() == 0x7F) return m_keyDown != 0;
        if (m_character == 0) return false;
        if (m_character == text[0].unicode()) return true;
        // OnKeyPress typed another character in place of this one.
        QKeyEvent replaced(key->type(), 0, key->modifiers(), QString(QChar(m_character)));
        SendToEditor(replaced);
        return false;
    }

    // Ctrl (without Alt) on a key that is not a control key of its own: the window system gives
    // such a chord the letter's control character as text (Ctrl+A "\x01", Ctrl+V "\x16"), yet
    // it types nothing; the editor reads it as its shortcut (select all, copy, paste, cut, undo).
    static bool IsEditingChord(const QKeyEvent& key) {
        const Qt::KeyboardModifiers modifiers = key.modifiers();
        if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier)) return false;
        const QString text = key.text();
        if (text.size() != 1 || text[0].unicode() >= 0x20) return false;
        switch (key.key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Backspace:
            case Qt::Key_Escape:
                return false;
            default:
                return true;
        }
    }

    // The editor's own handling of a key the control has had.
    void SendToEditor(QKeyEvent& key) {
        m_inEditor = &key;
        QApplication::sendEvent(&m_editor, &key);
        m_inEditor = nullptr;
    }

    TWinControl& m_control;
    QWidget& m_editor;
    WORD m_keyDown = 0;
    char16_t m_character = 0;
    QKeyEvent* m_inEditor = nullptr;  // the key being sent to the editor
};

namespace {

// The look of a one-line editor the platform style cannot give: every character of a password
// editor drawn as the control's PasswordChar (none when null), and no caret.
class TEditStyle : public QProxyStyle {
public:
    TEditStyle(QChar character, bool caretHidden)
        : m_character(character), m_caretHidden(caretHidden) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter && !m_character.isNull())
            return m_character.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth && m_caretHidden) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    QChar m_character;
    bool m_caretHidden;
};

// The user may not make the text longer than the limit, nor, with NumbersOnly, add a character
// other than a digit; a text the program made longer (or with other characters) stays, and the
// user may still shorten it. The control's text is the one before the edit.
class TEditValidator : public QValidator {
public:
    // The limit and the flag are the control's own, read at each edit. The control is asked for
    // its text only when a rule is on (the editor validates also while the control is going).
    TEditValidator(const TEdit& edit, const int& limit, const bool& numbersOnly, QObject* parent)
        : QValidator(parent), m_edit(edit), m_limit(limit), m_numbersOnly(numbersOnly) {}
    State validate(QString& input, int&) const override {
        if (m_limit > 0 && input.size() > m_limit && input.size() > m_edit.Text().size())
            return Invalid;
        if (m_numbersOnly && NonDigits(input) > NonDigits(m_edit.Text())) return Invalid;
        return Acceptable;
    }

private:
    static qsizetype NonDigits(const QString& text) {
        return std::count_if(text.begin(), text.end(),
                             [](QChar c) { return c < u'0' || c > u'9'; });
    }

    const TEdit& m_edit;
    const int& m_limit;
    const bool& m_numbersOnly;
};

// The classic sunken edge of an edit control with a border is two pixels wide.
constexpr int kEditEdge = 2;

QColor QtColor(TColor color) {
    const COLORREF rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

}  // namespace

// ---- TEditorControl, TCustomEdit ----

TEditorControl::TEditorControl(TComponent* owner, QWidget* editor)
    : TWinControl(owner), m_editorWidget(editor) {
    editor->setParent(this);
    m_input = std::make_unique<TEditorInput>(*this, *editor);
    SetColor(clWindow);
    SetTabStop(true);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(editor);
}

TEditorControl::~TEditorControl() {
    m_editorWidget->removeEventFilter(m_input.get());
}

TRect TEditorControl::EditorRect() const {
    const int edge = EditorEdge();
    return TRect{edge, edge, std::max(edge, Width() - edge), std::max(edge, Height() - edge)};
}

void TEditorControl::PlaceEditor() {
    const TRect rect = EditorRect();
    m_editorWidget->setGeometry(rect.left, rect.top, std::max(0, rect.right - rect.left),
                                std::max(0, rect.bottom - rect.top));
}

void TEditorControl::KeyDown(WORD& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    m_input->KeyDownDone(key);
}

void TEditorControl::KeyPress(char16_t& key) {
    TWinControl::KeyPress(key);
    m_input->KeyPressDone(key);
}

void TEditorControl::WMSize(TMessage& message) {
    PlaceEditor();
    TWinControl::Dispatch(message);
}

// The editor shows the text on the control's Color in the colour of its Font.
void TEditorControl::CMColorsChanged(TMessage& message) {
    TWinControl::Dispatch(message);
    QPalette palette = m_editorWidget->palette();
    palette.setColor(QPalette::Base, QtColor(Color()));
    palette.setColor(QPalette::Text, QtColor(Font()->Color()));
    m_editorWidget->setPalette(palette);
}

void TCustomEdit::SetBorderStyle(TFormBorderStyle value) {
    m_borderStyle = value == bsNone ? bsNone : bsSingle;
    PlaceEditor();
    Invalidate();
}

int TCustomEdit::EditorEdge() const {
    return m_borderStyle == bsNone ? 0 : kEditEdge;
}

void TCustomEdit::PaintWindow(HDC dc) {
    if (m_borderStyle == bsNone) return;
    RECT client = ClientRect();
    DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
}

// ---- TEdit ----

TEdit::TEdit(TComponent* owner)
    : TCustomEdit(owner, new QLineEdit), m_editor(static_cast<QLineEdit*>(&EditorWidget())) {
    m_editor->setFrame(false);
    m_editor->setValidator(new TEditValidator(*this, m_maxLength, m_numbersOnly, m_editor));
    connect(m_editor, &QLineEdit::textChanged, this, [this] {
        try {
            EditorTextChanged();
        } catch (...) {
            ApplicationHandleException(this, std::current_exception());
        }
    });
    SetBounds(0, 0, 121, 21);
}

void TEdit::SetMaxLength(int value) {
    m_maxLength = std::max(value, 0);
}

bool TEdit::ReadOnly() const {
    return m_editor->isReadOnly();
}

void TEdit::SetReadOnly(bool value) {
    m_editor->setReadOnly(value);
}

void TEdit::SetPasswordChar(QChar value) {
    if (m_passwordChar == value) return;
    m_passwordChar = value;
    m_editor->setEchoMode(value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    ApplyEditorStyle();
}

void TEdit::SetCaretHidden(bool value) {
    if (m_caretHidden == value) return;
    m_caretHidden = value;
    ApplyEditorStyle();
}

void TEdit::ApplyEditorStyle() {
    QStyle* previous = m_editor->style();
    if (m_passwordChar.isNull() && !m_caretHidden) {
        m_editor->setStyle(nullptr);
    } else {
        auto* style = new TEditStyle(m_passwordChar, m_caretHidden);
        style->setParent(m_editor);
        m_editor->setStyle(style);
    }
    if (dynamic_cast<TEditStyle*>(previous)) delete previous;
}

int TEdit::SelStart() const {
    return m_editor->hasSelectedText() ? m_editor->selectionStart() : m_editor->cursorPosition();
}

void TEdit::SetSelStart(int value) {
    m_editor->setCursorPosition(value);
}

int TEdit::SelLength() const {
    return int(m_editor->selectedText().size());
}

void TEdit::SetSelLength(int value) {
    m_editor->setSelection(SelStart(), value);
}

QString TEdit::SelText() const {
    return m_editor->selectedText();
}

void TEdit::SelectAll() {
    m_editor->selectAll();
}

void TEdit::Change() {
    if (OnChange) OnChange(this);
}

void TEdit::EditorTextChanged() {
    if (m_syncing) return;
    m_syncing = true;
    SetCaption(m_editor->text());
    m_syncing = false;
    Change();
}

void TEdit::CMTextChanged(TMessage& message) {
    if (!m_syncing && m_editor->text() != Caption()) {
        m_syncing = true;
        m_editor->setText(Caption());
        m_syncing = false;
        Change();
    }
    TCustomEdit::Dispatch(message);
}

// ---- TMemo ----

// The memo's lines: the editor's text split at line breaks, without the empty line after a
// final break. Each change writes the text back with a break after every line.
class TMemoLines : public TStrings {
public:
    explicit TMemoLines(QPlainTextEdit& editor) : m_editor(editor) {}

    std::int32_t Count() const override { return std::int32_t(Lines().size()); }
    QString Get(std::int32_t index) const override { return Lines().at(Checked(index)); }
    void Put(std::int32_t index, const QString& text) override {
        QStringList lines = Lines();
        lines[Checked(index)] = text;
        Write(lines);
    }
    TObject* GetObject(std::int32_t index) const override {
        Checked(index);
        return nullptr;
    }
    void PutObject(std::int32_t index, TObject*) override { Checked(index); }
    void Insert(std::int32_t index, const QString& text) override {
        QStringList lines = Lines();
        if (index < 0 || index > lines.size()) RaiseListIndexError(index);
        lines.insert(index, text);
        Write(lines);
    }
    void Delete(std::int32_t index) override {
        QStringList lines = Lines();
        lines.removeAt(Checked(index));
        Write(lines);
    }
    void Clear() override { m_editor.setPlainText(QString()); }

private:
    QStringList Lines() const {
        const QString text = m_editor.toPlainText();
        if (text.isEmpty()) return {};
        QStringList lines = text.split(u'\n');
        if (lines.back().isEmpty()) lines.pop_back();
        return lines;
    }
    std::int32_t Checked(std::int32_t index) const {
        if (index < 0 || index >= Count()) RaiseListIndexError(index);
        return index;
    }
    void Write(const QStringList& lines) {
        m_editor.setPlainText(lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n');
    }

    QPlainTextEdit& m_editor;
};

namespace {

// The memo's Text has CR LF line breaks; the editor's has LF.
QString WindowsBreaks(QString text) {
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

QString EditorBreaks(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

}  // namespace

TMemo::TMemo(TComponent* owner)
    : TCustomEdit(owner, new QPlainTextEdit),
      m_editor(static_cast<QPlainTextEdit*>(&EditorWidget())),
      m_lines(std::make_unique<TMemoLines>(*m_editor)) {
    // The text's mouse events arrive at the editor's viewport.
    Input().WatchMouse(*m_editor->viewport());
    m_editor->setFrameShape(QFrame::NoFrame);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        try {
            EditorTextChanged();
        } catch (...) {
            ApplicationHandleException(this, std::current_exception());
        }
    });
    ApplyWrapAndBars();
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() const {
    return m_lines.get();
}

void TMemo::SetWordWrap(bool value) {
    m_wordWrap = value;
    ApplyWrapAndBars();
}

void TMemo::SetScrollBars(TScrollStyle value) {
    m_scrollBars = value;
    ApplyWrapAndBars();
}

// A horizontal scroll bar turns word wrapping off, as on Windows.
void TMemo::ApplyWrapAndBars() {
    const bool horizontal = m_scrollBars == ssHorizontal || m_scrollBars == ssBoth;
    const bool vertical = m_scrollBars == ssVertical || m_scrollBars == ssBoth;
    m_editor->setLineWrapMode(m_wordWrap && !horizontal ? QPlainTextEdit::WidgetWidth
                                                        : QPlainTextEdit::NoWrap);
    m_editor->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn
                                                      : Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::ReadOnly() const {
    return m_editor->isReadOnly();
}

void TMemo::SetReadOnly(bool value) {
    m_editor->setReadOnly(value);
}

void TMemo::EditorTextChanged() {
    if (m_syncing) return;
    m_syncing = true;
    SetCaption(WindowsBreaks(m_editor->toPlainText()));
    m_syncing = false;
    if (OnChange) OnChange(this);
}

void TMemo::CMTextChanged(TMessage& message) {
    const QString text = EditorBreaks(Caption());
    if (!m_syncing && m_editor->toPlainText() != text) {
        m_syncing = true;
        m_editor->setPlainText(text);
        m_syncing = false;
        if (OnChange) OnChange(this);
    }
    TCustomEdit::Dispatch(message);
}

// ---- TComboBox ----

TComboBoxStrings::TComboBoxStrings(TComboBox& combo) : m_combo(combo) {}

QComboBox& TComboBoxStrings::Editor() const {
    return *m_combo.m_editor;
}

std::int32_t TComboBoxStrings::Count() const {
    return Editor().count();
}

QString TComboBoxStrings::Get(std::int32_t index) const {
    return Editor().itemText(Checked(index));
}

void TComboBoxStrings::Put(std::int32_t index, const QString& text) {
    Editor().setItemText(Checked(index), m_combo.InCase(text));
}

TObject* TComboBoxStrings::GetObject(std::int32_t index) const {
    return m_objects[std::size_t(Checked(index))];
}

void TComboBoxStrings::PutObject(std::int32_t index, TObject* object) {
    m_objects[std::size_t(Checked(index))] = object;
}

std::int32_t TComboBoxStrings::Add(const QString& text) {
    std::int32_t index = Count();
    if (m_combo.Sorted()) {
        const QString cased = m_combo.InCase(text);
        index = 0;
        while (index < Count() && CompareStrings(Get(index), cased) <= 0) ++index;
    }
    Insert(index, text);
    return index;
}

// Qt makes the first item of an empty list current; the combo box keeps its ItemIndex (and an
// editable one its text).
void TComboBoxStrings::Insert(std::int32_t index, const QString& text) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    QComboBox& editor = Editor();
    const int before = Count();
    if (before >= editor.maxCount())
        throw EOutOfResources(QStringLiteral("Unable to insert a line"));
    {
        const QSignalBlocker blocker(editor);
        const QString editText = editor.currentText();
        editor.insertItem(index, m_combo.InCase(text));
        if (before == 0 && editor.currentIndex() == 0) {
            editor.setCurrentIndex(-1);
            if (editor.isEditable()) editor.setEditText(editText);
        }
    }
    if (Count() == before) throw EOutOfResources(QStringLiteral("Unable to insert a line"));
    m_objects.insert(m_objects.begin() + index, nullptr);
}

void TComboBoxStrings::Delete(std::int32_t index) {
    m_objects.erase(m_objects.begin() + Checked(index));
    Editor().removeItem(index);
}

void TComboBoxStrings::Clear() {
    m_objects.clear();
    Editor().clear();
}

void TComboBoxStrings::Sort() {
    QComboBox& editor = Editor();
    const int current = editor.currentIndex();
    std::vector<std::pair<QString, TObject*>> items;
    for (int i = 0; i < Count(); ++i) items.emplace_back(Get(i), m_objects[std::size_t(i)]);
    const QString currentText = current >= 0 ? items[std::size_t(current)].first : QString();
    std::vector<int> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareStrings(items[std::size_t(a)].first, items[std::size_t(b)].first) < 0;
    });
    const QSignalBlocker blocker(editor);
    editor.clear();
    m_objects.clear();
    int newCurrent = -1;
    for (const int old : order) {
        if (old == current) newCurrent = Count();
        editor.addItem(items[std::size_t(old)].first);
        m_objects.push_back(items[std::size_t(old)].second);
    }
    editor.setCurrentIndex(newCurrent);
    if (newCurrent < 0 && editor.isEditable()) editor.setEditText(currentText);
}

void TComboBoxStrings::SetUpdateState(bool updating) {
    if (updating) {
        m_combo.m_savedIndex = m_combo.ItemIndex();
        return;
    }
    const int saved = m_combo.m_savedIndex.value_or(-1);
    m_combo.m_savedIndex.reset();
    m_combo.SetItemIndex(saved);
}

std::int32_t TComboBoxStrings::Checked(std::int32_t index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return index;
}

namespace {

constexpr int kComboButtonWidth = 16;  // as wide as a vertical scroll bar

// The drop-down button of a combo box of `size`, inside its 2-pixel edge at the right; empty for
// a combo box without one.
QRect ComboButton(QSize size, bool hasButton) {
    const int right = size.width() - 2;
    if (!hasButton) return QRect(QPoint(right, 2), QSize(0, 0));
    return QRect(QPoint(std::max(2, right - kComboButtonWidth), 2),
                 QPoint(right - 1, size.height() - 3));
}

// The text between the edge and the button, a pixel in from both.
QRect ComboText(QSize size, bool hasButton) {
    return QRect(QPoint(3, 3), QPoint(ComboButton(size, hasButton).left() - 2, size.height() - 4));
}

TRect RectOf(const QRect& rect) {
    return Rect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
}

// The style of a combo box's Qt editor: it paints no frame, button or text of its own (the
// control draws them), and puts the line editor and the button where the control draws them, so
// Qt places its editor and answers clicks there.
class TClassicComboStyle : public QProxyStyle {
public:
    explicit TClassicComboStyle(std::shared_ptr<TComboBox*> combo) : m_combo(std::move(combo)) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control != CC_ComboBox)
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element != CE_ComboBoxLabel) QProxyStyle::drawControl(element, option, painter, widget);
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (control == CC_ComboBox) {
            const QPoint origin = option->rect.topLeft();
            // The control's own destruction leaves its editor without one.
            const bool button = !*m_combo || (*m_combo)->Style() != csSimple;
            switch (part) {
                case SC_ComboBoxArrow:
                    return ComboButton(option->rect.size(), button).translated(origin);
                case SC_ComboBoxEditField:
                    return ComboText(option->rect.size(), button).translated(origin);
                case SC_ComboBoxFrame:
                    return option->rect;
                default:
                    break;
            }
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget) const override {
        if (control != CC_ComboBox)
            return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
        if (subControlRect(control, option, SC_ComboBoxArrow, widget).contains(pos))
            return SC_ComboBoxArrow;
        return option->rect.contains(pos) ? SC_ComboBoxEditField : SC_None;
    }

private:
    std::shared_ptr<TComboBox*> m_combo;
};

// Turns the typed text into the combo box's case and keeps the user from making it longer than
// MaxLength (a longer text the program set stays, and the user may still shorten it).
class TComboTextRule : public QValidator {
public:
    TComboTextRule(std::shared_ptr<TComboBox*> combo, QObject* parent)
        : QValidator(parent), m_combo(std::move(combo)) {}
    State validate(QString& input, int&) const override {
        const TComboBox* combo = *m_combo;
        if (!combo) return Acceptable;
        if (combo->CharCase() == ecUpperCase) input = input.toUpper();
        if (combo->CharCase() == ecLowerCase) input = input.toLower();
        const int limit = combo->MaxLength();
        if (limit > 0 && input.size() > limit && input.size() > combo->Text().size())
            return Invalid;
        return Acceptable;
    }

private:
    std::shared_ptr<TComboBox*> m_combo;
};

}  // namespace

// The combo box's Qt editor in the classic style. It tells the control before its list drops
// down and after it closed (its view hidden), however it closed (a pick, Esc, a press outside,
// the program), until the control, being destroyed, lets go of it. csSimple's list is always
// shown, so it never drops down.
class TComboEditor : public QComboBox {
public:
    void showPopup() override {
        // Qt shows no list without items.
        if (count() == 0 || (Combo && Combo->Style() == csSimple)) return;
        if (Combo) {
            Combo->DropDown();
            setMaxVisibleItems(std::max(1, Combo->DropDownCount()));
        }
        if (!m_watched) {
            view()->installEventFilter(this);
            m_watched = true;
        }
        QComboBox::showPopup();
    }

    TComboBox* Combo = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == view() && Combo) {
            Combo->SetButtonPushed(false);
            Combo->CloseUp();
        }
        return QComboBox::eventFilter(watched, event);
    }

private:
    bool m_watched = false;
};

// Draws the owner-draw styles' rows through the combo box's DrawItem, ItemHeight high (as
// measured for csOwnerDrawVariable); Qt's own rows for the other styles.
class TComboItemDelegate : public QStyledItemDelegate {
public:
    TComboItemDelegate(TComboBox& combo, QObject* parent)
        : QStyledItemDelegate(parent), m_combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!m_combo.IsOwnerDraw()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TOwnerDrawState state = 0;
        if (option.state & QStyle::State_Selected) state |= odSelected | odFocused;
        if (!(option.state & QStyle::State_Enabled)) state |= odDisabled;
        m_combo.PaintItem(*painter, option.rect, index.row(), state);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_combo.IsOwnerDraw()) size.setHeight(m_combo.ListRowHeight(index.row()));
        return size;
    }

private:
    TComboBox& m_combo;
};

// While the list is down Qt's pop-up has the keyboard: a typed character still searches the items
// of a list style with AutoComplete, as typed on the control.
class TComboListKeys : public QObject {
public:
    TComboListKeys(TComboBox& combo, QObject* parent) : QObject(parent), m_combo(combo) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) return false;
        if (!m_combo.AutoComplete() || m_combo.IsEditable()) return false;
        m_combo.SearchList(text[0].unicode());
        return true;
    }

private:
    TComboBox& m_combo;
};

TComboBox::TComboBox(TComponent* owner)
    : TEditorControl(owner, new TComboEditor),
      m_editor(static_cast<QComboBox*>(&EditorWidget())),
      m_items(std::make_unique<TComboBoxStrings>(*this)),
      m_canvas(std::make_unique<TCanvas>()) {
    auto* style = new TClassicComboStyle(m_self);
    style->setParent(m_editor);
    m_editor->setStyle(style);
    m_editor->setItemDelegate(new TComboItemDelegate(*this, m_editor));
    m_editor->view()->installEventFilter(new TComboListKeys(*this, m_editor->view()));
    m_editor->setInsertPolicy(QComboBox::NoInsert);
    m_editor->setEditable(true);
    WatchLineEdit();
    connect(m_editor, &QComboBox::currentTextChanged, this, [this] { TakeEditorText(); });
    connect(m_editor, &QComboBox::activated, this, [this] { UserPicked(); });
    static_cast<TComboEditor*>(m_editor)->Combo = this;
    SetBounds(0, 0, 145, 21);
}

TComboBox::~TComboBox() {
    *m_self = nullptr;
    static_cast<TComboEditor*>(m_editor)->Combo = nullptr;
}

void TComboBox::SetItemsObject(std::unique_ptr<TComboBoxStrings> items) {
    m_items = std::move(items);
}

// A new line editor comes with each change to an editable style.
void TComboBox::WatchLineEdit() {
    QLineEdit* line = m_editor->lineEdit();
    if (!line) return;
    Input().WatchMouse(*line);
    line->setValidator(new TComboTextRule(m_self, line));
    connect(line, &QLineEdit::textEdited, this, [this](const QString& text) { LineEdited(text); });
}

QAbstractItemView* TComboBox::SimpleList() const {
    return m_simpleList;
}

int TComboBox::ListRowHeight(int index) {
    int height = m_itemHeight;
    if (m_style == csOwnerDrawVariable) MeasureItem(index, height);
    return height;
}

TRect TComboBox::ButtonRect() const {
    return RectOf(ComboButton(QSize(Width(), Height()), m_style != csSimple));
}

TRect TComboBox::TextRect() const {
    if (m_style == csSimple)
        return RectOf(ComboText(QSize(Width(), std::min(Height(), m_itemHeight + 5)), false));
    return RectOf(ComboText(QSize(Width(), Height()), true));
}

bool TComboBox::DroppedDown() const {
    return m_style == csSimple || m_editor->view()->isVisible();
}

void TComboBox::SetDroppedDown(bool value) {
    if (value == DroppedDown()) return;
    if (value) {
        m_editor->showPopup();
    } else {
        m_editor->hidePopup();
    }
}

void TComboBox::SetButtonPushed(bool value) {
    if (m_buttonPushed == value) return;
    m_buttonPushed = value;
    Invalidate();
}

void TComboBox::PaintItem(QPainter& painter, const QRect& rect, int index, TOwnerDrawState state) {
    if (rect.isEmpty()) return;
    QImage image(rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const HBITMAP bitmap = CreateTopDownSection32On(rect.width(), rect.height(), image.bits());
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const bool selected = (state & odSelected) && index >= 0;
    m_canvas->SetHandle(dc);
    m_canvas->Font().Assign(Font());
    m_canvas->Brush().SetColor(selected ? clHighlight : Color());
    if (selected) m_canvas->Font().SetColor(clHighlightText);
    const TRect itemRect = Rect(0, 0, rect.width(), rect.height());
    try {
        if (index >= 0) DrawItem(index, itemRect, state);
        if (state & odFocused) m_canvas->DrawFocusRect(itemRect);
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
    }
    m_canvas->SetHandle(nullptr);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    painter.drawImage(rect.topLeft(), image);
}

void TComboBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    m_canvas->FillRect(rect);
    if (index < 0 || index >= m_items->Count()) return;
    const QString text = m_items->Get(index);
    const int top = rect.top + (rect.bottom - rect.top - m_canvas->TextHeight(text)) / 2;
    m_canvas->TextOut(rect.left + 2, top, text);
}

void TComboBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TComboBox::PaintWindow(HDC dc) {
    RECT edge = ClientRect();
    if (m_style == csSimple) edge.bottom = std::min<LONG>(edge.bottom, m_itemHeight + 5);
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (m_style != csSimple) {
        RECT button = ButtonRect();
        UINT state = DFCS_SCROLLCOMBOBOX;
        if (!Enabled()) state |= DFCS_INACTIVE;
        if (m_buttonPushed) state |= DFCS_PUSHED | DFCS_FLAT;
        DrawFrameControl(dc, &button, DFC_SCROLL, state);
    }
    const RECT text = TextRect();
    const bool focused = Focused() && Enabled();
    if (IsOwnerDraw()) {
        // The selected item through DrawItem, highlighted while the control has the focus.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, text.left, text.top, text.right, text.bottom);
        m_canvas->SetHandle(dc);
        m_canvas->Font().Assign(Font());
        m_canvas->Brush().SetColor(focused ? clHighlight : Color());
        if (focused) m_canvas->Font().SetColor(clHighlightText);
        TOwnerDrawState state = odComboBoxEdit;
        if (focused) state |= odSelected | odFocused;
        if (!Enabled()) state |= odDisabled;
        DrawItem(ItemIndex(), text, state);
        if (focused) m_canvas->DrawFocusRect(text);
        m_canvas->SetHandle(nullptr);
        RestoreDC(dc, saved);
        return;
    }
    if (m_style != csDropDownList) return;
    // The selected item: highlighted with a focus rectangle while the control has the focus.
    if (focused) classic::FillSolid(dc, text, GetSysColor(COLOR_HIGHLIGHT));
    stocktext::Draw(
        dc, Font()->Handle(), Text(), RECT{text.left + 2, text.top, text.right - 2, text.bottom},
        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
        focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorRef(Font()->Color()), Enabled());
    if (focused) DrawFocusRect(dc, &text);
}

// A press on the button, or anywhere on a list style, pushes the button.
void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    const TRect pushes = IsEditable() ? ButtonRect() : ClientRect();
    if (button == mbLeft && m_style != csSimple && x >= pushes.left && x < pushes.right &&
        y >= pushes.top && y < pushes.bottom)
        SetButtonPushed(true);
    TWinControl::MouseDown(button, shift, x, y);
}

void TComboBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) SetButtonPushed(false);
    TWinControl::MouseUp(button, shift, x, y);
}

// Esc closes a dropped-down list; Enter closes it and picks the row the list shows current.
void TComboBox::KeyDown(WORD& key, TShiftState shift) {
    TEditorControl::KeyDown(key, shift);
    m_deleting = key == VK_BACK || key == VK_DELETE;
    if ((key == VK_ESCAPE || key == VK_RETURN) && m_style != csSimple && DroppedDown()) {
        const int row = m_editor->view()->currentIndex().row();
        SetDroppedDown(false);
        if (key == VK_RETURN && row >= 0 && row != ItemIndex()) {
            SetItemIndex(row);
            UserPicked();
        }
        key = 0;
        Input().KeyDownDone(key);
    }
}

// After OnKeyPress: AutoDropDown drops the list down on a typed character, and a list style
// searches its items (the character then goes no further).
void TComboBox::KeyPress(char16_t& key) {
    TWinControl::KeyPress(key);
    if (key >= 0x20 && key != 0x7F) {
        m_deleting = false;
        if (m_autoDropDown && m_style != csSimple && !DroppedDown()) SetDroppedDown(true);
        if (m_autoComplete && !IsEditable()) {
            SearchList(key);
            key = 0;
        }
    }
    Input().KeyPressDone(key);
}

void TComboBox::SearchList(char16_t key) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastSearchKey >= m_autoCompleteDelay) m_search.clear();
    m_lastSearchKey = now;
    m_search += QChar(key);
    for (int index = 0; index < m_items->Count(); ++index) {
        const QString item = m_items->Get(index);
        if (!item.startsWith(m_search, Qt::CaseInsensitive)) continue;
        if (m_autoCloseUp && item.compare(m_search, Qt::CaseInsensitive) == 0)
            SetDroppedDown(false);
        if (index != ItemIndex()) {
            SetItemIndex(index);
            UserPicked();
        }
        return;
    }
}

// The user's edit of the text: completed from the first item it starts (unless the key deleted),
// then OnChange.
void TComboBox::LineEdited(const QString& text) {
    QLineEdit* line = m_editor->lineEdit();
    if (m_autoComplete && !m_deleting && !text.isEmpty() && line) {
        for (int index = 0; index < m_items->Count(); ++index) {
            const QString item = m_items->Get(index);
            if (!item.startsWith(text, Qt::CaseInsensitive)) continue;
            if (m_autoCloseUp && item.size() == text.size()) SetDroppedDown(false);
            {
                const QSignalBlocker blocker(m_editor);
                m_editor->setCurrentIndex(index);
                line->setText(text + item.mid(text.size()));
                line->setSelection(int(text.size()), int(item.size() - text.size()));
            }
            break;
        }
    }
    UserChanged();
}

void TComboBox::DoEnter() {
    Invalidate();
    TWinControl::DoEnter();
}

void TComboBox::DoExit() {
    Invalidate();
    TWinControl::DoExit();
}

void TComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
    Invalidate();
}

void TComboBox::Select() {
    if (OnSelect) {
        OnSelect(this);
    } else {
        Change();
    }
}

void TComboBox::Change() {
    if (OnChange) OnChange(this);
}

TStrings* TComboBox::Items() const {
    return m_items.get();
}

int TComboBox::ItemIndex() const {
    return m_editor->currentIndex();
}

void TComboBox::SetItemIndex(int value) {
    if (value < 0 || value >= m_items->Count()) value = -1;
    if (m_savedIndex) m_savedIndex = value;
    m_editor->setCurrentIndex(value);
    if (value < 0 && m_editor->isEditable()) m_editor->setEditText(QString());
}

// The Qt side of the style: an editable editor for csDropDown and csSimple, csSimple's list
// below the edit row, the selected item kept.
void TComboBox::ApplyStyle() {
    const int current = m_editor->currentIndex();
    const QString text = Text();
    if (m_editor->isEditable() != IsEditable()) {
        m_editor->setEditable(IsEditable());
        if (IsEditable()) WatchLineEdit();
        m_editor->setCurrentIndex(current);
        if (current < 0 && IsEditable()) m_editor->setEditText(text);
    }
    if (m_style == csSimple && !m_simpleList) {
        auto* list = new QListView(this);
        list->setModel(m_editor->model());
        list->setItemDelegate(new TComboItemDelegate(*this, list));
        list->setFocusPolicy(Qt::NoFocus);
        list->setCurrentIndex(m_editor->model()->index(current, 0));
        connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            m_editor->setCurrentIndex(index.row());
            UserPicked();
        });
        connect(m_editor, &QComboBox::currentIndexChanged, list, [this, list](int index) {
            list->setCurrentIndex(m_editor->model()->index(index, 0));
        });
        m_simpleList = list;
        list->show();
    } else if (m_style != csSimple && m_simpleList) {
        delete m_simpleList;
        m_simpleList = nullptr;
        PlaceEditor();
    }
    PlaceSimpleList();
    TakeEditorText();
    Invalidate();
}

// csSimple: the editor over the edit row, the list below it.
void TComboBox::PlaceSimpleList() {
    if (!m_simpleList) return;
    const int row = std::min(Height(), m_itemHeight + 5);
    m_editor->setGeometry(0, 0, Width(), row);
    m_simpleList->setGeometry(0, row, Width(), std::max(0, Height() - row));
}

void TComboBox::WMSize(TMessage& message) {
    TEditorControl::Dispatch(message);
    PlaceSimpleList();
}

void TComboBox::SetStyle(TComboBoxStyle value) {
    if (m_style == value) return;
    m_style = value;
    ApplyStyle();
    if (HandleAllocated()) RecreateWnd();
}

void TComboBox::SetSorted(bool value) {
    if (m_sorted == value) return;
    m_sorted = value;
    if (value) m_items->Sort();
    if (HandleAllocated()) RecreateWnd();
}

QString TComboBox::InCase(const QString& text) const {
    switch (m_charCase) {
        case ecUpperCase:
            return text.toUpper();
        case ecLowerCase:
            return text.toLower();
        default:
            return text;
    }
}

void TComboBox::SetCharCase(TEditCharCase value) {
    if (m_charCase == value) return;
    m_charCase = value;
    if (value != ecNormal) {
        const QString text = InCase(Text());
        for (int index = 0; index < m_items->Count(); ++index)
            m_items->Put(index, m_items->Get(index));
        if (IsEditable()) m_editor->setEditText(text);
    }
    if (HandleAllocated()) RecreateWnd();
}

void TComboBox::SetMaxLength(int value) {
    m_maxLength = std::max(value, 0);
}

void TComboBox::SetItemHeight(int value) {
    if (value <= 0 || value == m_itemHeight) return;
    m_itemHeight = value;
    PlaceSimpleList();
    m_editor->view()->doItemsLayout();
    if (HandleAllocated()) RecreateWnd();
}

// The window's recreation keeps the selected item (an index beyond the count is lowered to it).
void TComboBox::DestroyWnd() {
    m_recreateIndex = ItemIndex();
    TEditorControl::DestroyWnd();
}

void TComboBox::CreateWnd() {
    TEditorControl::CreateWnd();
    if (m_recreateIndex >= 0) SetItemIndex(std::min(m_recreateIndex, m_items->Count()));
    m_recreateIndex = -1;
}

void TComboBox::UserChanged() {
    try {
        TakeEditorText();
        Change();
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
    }
}

void TComboBox::UserPicked() {
    try {
        TakeEditorText();
        Select();
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
    }
}

void TComboBox::TakeEditorText() {
    if (m_syncing) return;
    m_syncing = true;
    SetCaption(m_editor->currentText());
    m_syncing = false;
}

// The program's Text: a list style selects the item with that text (none when no item has it);
// an editable one shows the text.
void TComboBox::CMTextChanged(TMessage& message) {
    if (!m_syncing) {
        m_syncing = true;
        if (!IsEditable()) {
            m_editor->setCurrentIndex(m_items->IndexOf(Caption()));
        } else {
            m_editor->setEditText(Caption());
        }
        m_syncing = false;
        if (!IsEditable()) TakeEditorText();
    }
    TEditorControl::Dispatch(message);
}
