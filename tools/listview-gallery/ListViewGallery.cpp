// listview-gallery: the photo view on show, in the program folder (its skin).
//
//   listview-gallery FOLDER [--view thumbnail|icon|smallicon|list|report] [--size tsWxH|WxH]
//                    [--shot FILE.png] [--script FILE --log FILE]
//
// --view picks the view style (thumbnails by default). Qt takes --style (and -style) as its own
// option before the tool sees it, so those are refused before Qt starts.
//
// Adds every entry of FOLDER (files and folders, in byte order of their names) to a 900 x 600
// photo view that can reorder, select several items and take dropped files, waits for the
// thumbnails of the items on screen (at most 60 s), writes the picture of the form, then runs the
// script, and prints "N items, T thumbnails in S s, E errors, longest stall M ms" (the longest gap
// of a 5 ms timer while the thumbnails were made).
//
// The log starts with "imagelist W H" and one "item I NAME entry=E loaderror=0|1 icon=L,T,R,B
// bounds=L,T,R,B" per item. Script lines, run with the mouse as a user moves it:
//   select I...            selects those items (the first one focused)
//   drag FROM TO before|after
//                          drags the item at FROM and releases it a quarter (before) or three
//                          quarters (after) across TO's icon
//   dragedge top|bottom MS drags the selection and holds it 10 pixels inside the edge for MS ms
//   drop PATH...           drops those files on the view
//   edit I TEXT            edits item I's caption to TEXT and presses Enter
// Events and states go to the log as "OnStartDrag cursor=NAME", "insert index=I after=0|1
// caret=X,Y", "autoscroll dy=D cursor=NAME", "scrolled top=T", "OnOrderChange", "OnEdited I
// TEXT", and after each line "order NAME...", "selected I...", "focused I". Bad arguments end
// the run with exit code 2, a bad script line with 1.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQPhotoView.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinUnits.h"
#include "kqcontrols/WindowedProgram.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/DragDrop.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "views/ThumbDecoder.h"

namespace {

constexpr int kBadArguments = 2;
constexpr TWindowedProgram kProgram{
    "listview-gallery",
    "usage: listview-gallery FOLDER [--view thumbnail|icon|smallicon|list|report] "
    "[--size tsWxH|WxH] [--shot FILE.png] [--script FILE --log FILE]",
    true};
// Upper limit for the wait in Fill. When it is reached, the run goes on with the thumbnails made
// so far and does not fail.
constexpr int kFillCapMs = 60000;

// An empty text means the option was not given. Folder is required, Script and Log come as a pair,
// and an empty Size leaves the view's own thumbnail size in place.
struct TOptions {
    QString Folder;
    QString View = QStringLiteral("thumbnail");
    QString Size;
    QString Shot;
    QString Script;
    QString Log;
};

// std::exit does not unwind the stack, so the destructors of the callers' locals, such as the
// gallery, do not run. Errors that must still write the log are thrown as exceptions instead.
[[noreturn]] void Fail(const QString& message, int code) {
    std::fprintf(stderr, "listview-gallery: %s\n", message.toUtf8().constData());
    std::exit(code);
}

TOptions ParseArguments(const QStringList& arguments) {
    TOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Returns the word after the option and moves the loop's own index onto it. In "--size
        // 80x60 Photos" the call at index 1 returns "80x60" and leaves i at 2, so the loop goes on
        // with Photos as the folder.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size()) Fail(argument + " needs a value", kBadArguments);
            return arguments[++i];
        };
        if (argument == u"--view") {
            options.View = value();
        } else if (argument == u"--size") {
            options.Size = value();
        } else if (argument == u"--shot") {
            options.Shot = value();
        } else if (argument == u"--script") {
            options.Script = value();
        } else if (argument == u"--log") {
            // Reached by an option that is not known and also by a second plain word, since just
            // one folder can be shown.
            options.Log = value();
        } else if (argument.startsWith(u"--") || !options.Folder.isEmpty()) {
            Fail("unknown argument " + argument, kBadArguments);
        } else {
            options.Folder = argument;
        }
    }
    // The two isEmpty tests differ exactly when one of --script and --log is given without the
    // other; neither is usable alone.
    if (options.Folder.isEmpty() || options.Script.isEmpty() != options.Log.isEmpty()) {
        Fail(QString::fromUtf8(kProgram.Usage), kBadArguments);
    }
    return options;
}

// Turns the texts of --view and --size into the view's settings. A size is looked up among the
// preset names first and then read as WxH; a text that is neither ends the run with the code for
// bad arguments.
void ApplyStyle(TKQPhotoView& view, const TOptions& options) {
    static const std::map<QString, TKQViewStyle> views = {
        {QStringLiteral("thumbnail"), qvsThumbnail},
        {QStringLiteral("icon"), qvsIcon},
        {QStringLiteral("smallicon"), qvsSmallIcon},
        {QStringLiteral("list"), qvsList},
        {QStringLiteral("report"), qvsReport}};
    const auto style = views.find(options.View);
    if (style == views.end()) Fail("unknown view " + options.View, kBadArguments);
    view.SetViewStyle(style->second);
    if (options.Size.isEmpty()) return;
    static const std::map<QString, TThumbnailSize> sizes = {
        {QStringLiteral("ts40x30"), ts40x30},
        {QStringLiteral("ts80x60"), ts80x60},
        {QStringLiteral("ts120x90"), ts120x90},
        {QStringLiteral("ts160x120"), ts160x120},
        {QStringLiteral("ts320x240"), ts320x240}};
    if (const auto size = sizes.find(options.Size); size != sizes.end()) {
        view.SetThumbnailSize(size->second);
        return;
    }
    // The anchors make the whole text match, so "200x150" gives width 200 and height 150, while
    // "200x150px" is refused.
    const QRegularExpressionMatch custom =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(options.Size);
    if (!custom.hasMatch()) Fail("unknown size " + options.Size, kBadArguments);
    // Width and height are stored before the switch to tsCustom, so the custom size is complete
    // when it takes effect.
    view.SetThumbWidth(custom.captured(1).toInt());
    view.SetThumbHeight(custom.captured(2).toInt());
    view.SetThumbnailSize(tsCustom);
}

// Gives the log a readable name for a cursor. The view's cursors are compared through
// KQListViewCursor at the time of the call, so no numbers are fixed here; a cursor that matches
// nothing is logged as its number.
QString CursorName(TCursor cursor) {
    static const std::pair<TKQListViewCursor, const char*> own[] = {
        {TKQListViewCursor::DragMulti, "DragMultiIcon"},
        {TKQListViewCursor::AutoScrollUp, "AutoScrollUp"},
        {TKQListViewCursor::AutoScrollDown, "AutoScrollDown"},
        {TKQListViewCursor::AutoScrollLeft, "AutoScrollLeft"},
        {TKQListViewCursor::AutoScrollRight, "AutoScrollRight"}};
    for (const auto& [kind, name] : own) {
        if (KQListViewCursor(kind) == cursor) return QString::fromLatin1(name);
    }
    return cursor == crDrag ? QStringLiteral("crDrag") : QString::number(cursor);
}

// Joins the edges without spaces, so that a rectangle stays one word in the log line.
QString Edges(const TRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.left)
        .arg(rect.top)
        .arg(rect.right)
        .arg(rect.bottom);
}

// The form, the view and the log of one run.
class TGallery {
public:
    // Sets up the view before it holds any item: the decoder has to be in place before Fill adds
    // files. With alClient the view fills the form, so the form's size decides which items are on
    // screen. The three events write to the log of this object.
    TGallery() {
        m_form.SetBounds(0, 0, 900, 600);
        m_view.SetParent(&m_form);
        m_view.Items()->SetDecoder(DecodeThumb);
        m_view.SetAlign(alClient);
        m_view.SetCanChangeOrder(true);
        m_view.SetMultiSelect(true);
        m_view.SetAcceptDropFiles(true);
        m_view.OnStartDrag = TStartDragEvent(this, &TGallery::StartDrag);
        m_view.OnOrderChange = TNotifyEvent(this, &TGallery::OrderChanged);
        m_view.OnEdited = TKQLVEditedEvent(this, &TGallery::Edited);
    }
    // The body of a destructor runs before the members are destroyed, so the thread is stopped
    // while the view and its items still exist.
    ~TGallery() { m_view.Items()->StopThread(); }

    TKQPhotoView& View() { return m_view; }
    TForm& Form() { return m_form; }
    const QStringList& Log() const { return m_log; }

    // Adds the folder's entries and waits for their thumbnails; prints the summary.
    void Fill(const TOptions& options) {
        QDir folder(options.Folder);
        if (!folder.exists()) Fail("no folder " + options.Folder, kBadArguments);
        // Hidden entries are included, and Qt's sorting is switched off because the names are
        // sorted below.
        QStringList names = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                             QDir::Unsorted);
        // Comparing the UTF-8 bytes gives the same order on every machine, whatever its locale:
        // "Zoo" comes before "apple", as 0x5A is less than 0x61. QString's own comparison goes by
        // UTF-16 units, which places characters outside the basic plane differently.
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        // View style and size are applied before the form is shown and before files are added, so
        // thumbnails are asked for at the final size.
        ApplyStyle(m_view, options);
        m_form.Show();
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = clock.elapsed();
        qint64 longestStall = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // The tick runs in this thread's event loop, so work that blocks the thread delays it and
        // widens the gap. Ticks at 5, 10 and 50 ms give a longest stall of 40. The captured locals
        // are declared before the timer and so outlive the connection.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestStall = std::max(longestStall, now - lastTick);
            lastTick = now;
        });
        // Started before the files are added. Events are not processed in the loop below, so the
        // time AddFile takes there counts as part of the first gap.
        ticker.start();
        for (const QString& name : names) m_view.Items()->AddFile(folder.filePath(name));
        m_view.Invalidate();
        // Both calls are needed for progress: CheckSynchronize runs the calls other threads have
        // queued for the main thread, processEvents does the painting and the timers. Their short
        // limits let the two conditions be tested again often.
        while (!Settled() && clock.elapsed() < kFillCapMs) {
            CheckSynchronize(std::chrono::milliseconds(1));
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ticker.stop();
        const double seconds = double(clock.elapsed()) / 1000.0;
        int thumbnails = 0;
        int errors = 0;
        for (TKQListItem* item : m_view.Items()->List()) {
            // A failed item counts as an error whatever its image index is. Items that were not on
            // screen may be neither error nor thumbnail, so the two counts need not add up to the
            // number of items.
            if (static_cast<TKQPhotoItem*>(item)->LoadError()) {
                ++errors;
            } else if (item->ImageIndex() >= 2) {
                ++thumbnails;
            }
        }
        std::printf("%d items, %d thumbnails in %.2f s, %d errors, longest stall %lld ms\n",
                    m_view.Items()->Count(), thumbnails, seconds, errors,
                    static_cast<long long>(longestStall));
        std::fflush(stdout);
    }

    // Writes the opening lines of the log. Item numbers count from 0 and follow the list order, so
    // they are the numbers the script uses. Without an image list the size is logged as 0 0.
    void LogItems() {
        TCustomImageList* images = m_view.ThumbImages();
        m_log << QStringLiteral("imagelist %1 %2")
                     .arg(images ? images->Width() : 0)
                     .arg(images ? images->Height() : 0);
        int index = 0;
        for (TKQListItem* item : m_view.Items()->List()) {
            m_log << QStringLiteral("item %1 %2 entry=%3 loaderror=%4 icon=%5 bounds=%6")
                         .arg(index++)
                         .arg(item->Caption())
                         .arg(item->ImageIndex())
                         .arg(static_cast<TKQPhotoItem*>(item)->LoadError() ? 1 : 0)
                         .arg(Edges(item->DisplayRect(drIcon)), Edges(item->DisplayRect(drBounds)));
        }
    }

    // Runs one script line through simulated input and then logs the resulting state. Blank lines
    // and lines starting with # are skipped without logging anything. An unreadable line or a bad
    // item number throws, and main turns that into a message and exit code 1. Words are split at
    // spaces, so a path with a space in it cannot be given to drop.
    void RunLine(const QString& line, int number) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words[0].startsWith(u'#')) return;
        const QString& command = words[0];
        // Reads the word at a position as an item number. A missing word, text that is no number,
        // a negative value and one past the end give the same error; with 5 items, 0 to 4 are
        // accepted. The count is read at the time of the call, so items added by an earlier drop
        // can be used.
        const auto index = [&](int at) {
            bool ok = false;
            const int value = at < words.size() ? words[at].toInt(&ok) : -1;
            if (!ok || value < 0 || value >= m_view.Items()->Count())
                throw std::runtime_error(QStringLiteral("line %1: no item %2")
                                             .arg(number)
                                             .arg(at < words.size() ? words[at] : QString())
                                             .toStdString());
            return value;
        };
        if (command == u"select" && words.size() >= 2) {
            m_view.ClearSelection();
            for (int at = 1; at < words.size(); ++at)
                m_view.Items()->GetItem(index(at))->SetSelected(true);
            // The focus goes to the first number written, not to the lowest: "select 4 2" focuses
            // item 4.
            m_view.SetItemFocused(m_view.Items()->GetItem(index(1)));
        } else if (command == u"drag" && words.size() == 4 &&
                   (words[3] == u"before" || words[3] == u"after")) {
            // Both numbers are checked before the first mouse event, so a bad one does not leave a
            // drag half started.
            const int from = index(1);
            const int to = index(2);
            // An item that is already selected keeps the selection as it is, so several items can
            // be dragged together. An unselected one first becomes the only selection.
            if (!m_view.Items()->GetItem(from)->Selected()) {
                m_view.ClearSelection();
                m_view.Items()->GetItem(from)->SetSelected(true);
            }
            StartDragging(from);
            const TRect icon = m_view.Items()->GetItem(to)->DisplayRect(drIcon);
            const int width = icon.right - icon.left;
            // For an icon from 100 to 220 the width is 120, so "before" aims at x = 130 and
            // "after" at x = 190, in the left and right half of the icon. The height is the middle
            // of the icon.
            const QPoint drop(icon.left + (words[3] == u"after" ? 3 * width / 4 : width / 4),
                              (icon.top + icon.bottom) / 2);
            Send(QEvent::MouseMove, drop, Qt::LeftButton);
            // The insert position belongs to the drag in progress, so it is read and logged after
            // the move and before the release ends the drag.
            const TRect caret = m_view.InsertCaretRect();
            m_log << QStringLiteral("insert index=%1 after=%2 caret=%3,%4")
                         .arg(m_view.DropInsertPos())
                         .arg(m_view.DropInsertAfter() ? 1 : 0)
                         .arg(caret.left)
                         .arg(caret.top);
            Send(QEvent::MouseButtonRelease, drop, Qt::NoButton);
        } else if (command == u"dragedge" && words.size() == 3 &&
                   (words[1] == u"top" || words[1] == u"bottom")) {
            // The drag starts from the view's selected item, so an earlier line must have selected
            // something.
            TKQListItem* selected = m_view.Selected();
            if (!selected)
                throw std::runtime_error(
                    QStringLiteral("line %1: nothing selected").arg(number).toStdString());
            StartDragging(selected->Index());
            // Ten pixels inside the edge: with a client height of 600, "bottom" gives 590. The x
            // position is the middle of the view, so just the vertical edge comes into play.
            const int y = words[1] == u"top" ? 10 : m_view.ClientHeight() - 10;
            Send(QEvent::MouseMove, QPoint(m_view.ClientWidth() / 2, y), Qt::LeftButton);
            m_log << QStringLiteral("autoscroll dy=%1 cursor=%2")
                         .arg(m_view.AutoScrollDelta().y())
                         .arg(CursorName(m_view.DragCursor()));
            QElapsedTimer held;
            held.start();
            // Events are processed while waiting, since the drag is held still and the scrolling
            // has to come from the event loop. A plain sleep would stop it.
            while (held.elapsed() < words[2].toInt())
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            m_log << QStringLiteral("scrolled top=%1").arg(m_view.ViewOrigin().y());
            // The drag is cancelled, not released, so holding at the edge tests the scrolling
            // without dropping the items at a new place.
            CancelDrag();
        } else if (command == u"drop" && words.size() >= 2) {
            DropFiles(words.mid(1));
        } else if (command == u"edit" && words.size() >= 3) {
            const int item = index(1);
            // The editor has to be open before its control can be fetched; if the view refuses to
            // edit the item, the line counts as an error.
            if (!m_view.EditCaption(item))
                throw std::runtime_error(
                    QStringLiteral("line %1: no edit").arg(number).toStdString());
            if (auto* edit = dynamic_cast<TCustomEdit*>(m_view.EditControl()))
                edit->SetText(QStringList(words.mid(2)).join(u' '));
            m_view.EndEdit(true);
        } else {
            throw std::runtime_error(
                QStringLiteral("line %1: cannot read \"%2\"").arg(number).arg(line).toStdString());
        }
        // Events that were posted by the command are handled first, so the logged order and
        // selection are the settled ones.
        QApplication::processEvents();
        LogState();
    }

private:
    // Every item on screen has its thumbnail (the view asks only for the items it shows).
    bool Settled() const {
        // An item counts as on screen when its bounds overlap the client area in both directions.
        // The comparisons are strict, so an item that merely touches an edge is not waited for.
        // With an empty list the result is true at once and Fill does not wait.
        const TRect client = m_view.ClientRect();
        for (TKQListItem* item : m_view.Items()->List()) {
            const TRect bounds = item->DisplayRect(drBounds);
            const bool shown = bounds.left < client.right && bounds.right > client.left &&
                               bounds.top < client.bottom && bounds.bottom > client.top;
            if (shown && m_view.NeedsThumbnail(static_cast<TKQPhotoItem*>(item))) return false;
        }
        return true;
    }

    // Sends a mouse event to the view at a point in client coordinates, the ones DisplayRect uses.
    // Widget coordinates start at the outer edge, so (130, 60) is sent as (132, 62). sendEvent
    // returns after the handlers have run, so callers can read the view's state straight away.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const QPoint local = at + QPoint(2, 2);  // the sunken edge
        // Qt expects no changed button for a move, and the left one for a press or release. The
        // buttons argument is the state after the event, which is why a release passes NoButton.
        QMouseEvent event(type, QPointF(local), m_view.mapToGlobal(QPointF(local)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&m_view, &event);
    }

    // A press on the item's icon and two moves past the threshold: the view starts the drag,
    // the drag manager makes it active.
    void StartDragging(int index) {
        // Leaves the button held down and the drag running. The caller has to finish it, with a
        // release as in "drag" or with CancelDrag as in "dragedge".
        const TRect icon = m_view.Items()->GetItem(index)->DisplayRect(drIcon);
        const QPoint start((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
        Send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        Send(QEvent::MouseMove, start + QPoint(8, 0), Qt::LeftButton);
        Send(QEvent::MouseMove, start + QPoint(16, 0), Qt::LeftButton);
    }

    // Acts out a file drop from another program. Relative paths are resolved against the current
    // directory, and the mime data lives on the stack, which suffices because both events are
    // handled before this returns.
    void DropFiles(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        data.setUrls(urls);
        const QPointF at(20, 20);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The enter event goes first, as in a real drop, so that the view can decide whether it
        // takes the data before the drop arrives.
        QApplication::sendEvent(&m_view, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&m_view, &drop);
    }

    void LogState() {
        QStringList order;
        QStringList selected;
        int index = 0;
        for (TKQListItem* item : m_view.Items()->List()) {
            order << item->Caption();
            if (item->Selected()) selected << QString::number(index);
            ++index;
        }
        m_log << "order " + order.join(u' ');
        // Trimming removes the blank at the end when nothing is selected, so the line is then just
        // "selected".
        m_log << ("selected " + selected.join(u' ')).trimmed();
        TKQListItem* focused = m_view.ItemFocused();
        // The position is -1 when no item has the focus.
        m_log << QStringLiteral("focused %1").arg(focused ? focused->Index() : -1);
    }

    // Logs the cursor and leaves the drag object reference as it was, so this handler supplies no
    // drag object of its own.
    void StartDrag(TObject*, TDragObject*&) {
        m_log << "OnStartDrag cursor=" + CursorName(m_view.DragCursor());
    }
    void OrderChanged(TObject*) { m_log << QStringLiteral("OnOrderChange"); }
    // The text comes by reference but is only logged, so the caption the user typed is not altered
    // here.
    void Edited(TObject*, TKQListItem* item, QString& text) {
        m_log << QStringLiteral("OnEdited %1 %2").arg(item->Index()).arg(text);
    }

    // Members are destroyed in reverse order, so the view goes before the form that is its parent.
    // Both get a null owner, since their lifetime is that of this object.
    TForm m_form{nullptr};
    TKQPhotoView m_view{nullptr};
    QStringList m_log;
};

// The preload list and the folder are set first because Reload works from them. The skin is looked
// for beside the program, not in the current directory, so the tool can be started from anywhere.
void UseProgramSkin() {
    TKQSkinEngine& engine = *SkinEngine();
    engine.SetPreloadList({QStringLiteral("Controls.xml")});
    engine.SetSkinFolder(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Skin/Default")));
    engine.Reload();
}

// Replaces an existing file and ends each line with a newline. The result tells whether the file
// could be opened. The stream is declared after the file, so it is destroyed first and flushes
// into a file that is still open.
bool WriteLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream out(&file);
    for (const QString& line : lines) out << line << '\n';
    return true;
}

}  // namespace

// Qt's own style option, which QApplication would take out of the arguments unseen.
void RefuseQtStyleOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // Cutting at the first equals sign catches "--style=fusion" as well as "--style". The
        // whole name has to match, so "--styles" passes here and is refused later by
        // ParseArguments.
        const QString name = argument.section(u'=', 0, 0);
        if (name == u"--style" || name == u"-style")
            Fail(argument + QStringLiteral(" is Qt's own option: give the view style with --view "
                                           "thumbnail|icon|smallicon|list|report"),
                 kBadArguments);
    }
}

int main(int argc, char** argv) {
    // When this call returns a value, it is the exit code and the program ends before any
    // QApplication exists.
    if (const auto answered = AnswerBeforeWindows(kProgram, argc, argv)) return *answered;
    RefuseQtStyleOption(argc, argv);
    QApplication app(argc, argv);
    const TOptions options = ParseArguments(QCoreApplication::arguments());
    int code = 0;
    // The two unit objects are declared before the block that holds the gallery, so they outlive
    // it, and after app, so they are gone before it is.
    const TImagingUnits imaging;
    const TSkinUnits skin;
    Application->Initialize();
    UseProgramSkin();
    {
        // The block ends the gallery's life before DoneApplication is called.
        TGallery gallery;
        gallery.Fill(options);
        // The picture is taken before the script runs, so it shows the folder as first filled. A
        // failed write sets the exit code, but the script is still run.
        if (!options.Shot.isEmpty() && !gallery.Form().grab().save(options.Shot, "PNG")) {
            std::fprintf(stderr, "listview-gallery: cannot write %s\n", qPrintable(options.Shot));
            code = 1;
        }
        if (!options.Script.isEmpty()) {
            // Comes before the first script line, so the item lines open the log and show the
            // positions the script starts from.
            gallery.LogItems();
            QFile script(options.Script);
            if (!script.open(QIODevice::ReadOnly)) Fail("cannot read " + options.Script, 1);
            const QStringList lines = QString::fromUtf8(script.readAll()).split(u'\n');
            try {
                // Trimming also removes the carriage return of files with Windows line ends. The
                // number passed counts from 1, as editors do, and the empty piece after a final
                // newline is skipped by RunLine.
                for (int i = 0; i < lines.size(); ++i) gallery.RunLine(lines[i].trimmed(), i + 1);
            } catch (const std::exception& error) {
                // What was logged up to the bad line is still written, so the log shows how far
                // the script came. The code set below then keeps the log from being written a
                // second time.
                WriteLines(options.Log, gallery.Log());
                std::fprintf(stderr, "listview-gallery: %s\n", error.what());
                code = 1;
            }
            if (code == 0 && !WriteLines(options.Log, gallery.Log())) {
                std::fprintf(stderr, "listview-gallery: cannot write %s\n",
                             qPrintable(options.Log));
                code = 1;
            }
        }
    }
    DoneApplication();
    return code;
}
