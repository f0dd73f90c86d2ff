// The form gallery's commands on the desktop pieces: files dropped from outside the program on a
// panel that accepts them, and the web page control with its links.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QUrl>

#include "FormRunner.h"
#include "GalleryInput.h"
#include "GalleryScript.h"
#include "kqcontrols/KQSkinForm.h"
#include "vcl/ExtCtrls.h"
#include "web/KQOleConsts.h"

namespace {

// How long a page may take to show.
constexpr int kPageTimeout = 15000;

// The panel's window procedure with WM_DROPFILES read through GetDropFiles.
struct TDropReader {
    // The procedure that was in place before; it gets every message but WM_DROPFILES, so the panel
    // goes on working while the reader is installed.
    TWndMethod Previous;
    QStringList Files;
    // Stays -1 when no WM_DROPFILES arrives, which the log can tell from a drop of 0 files.
    int Count = -1;
    void Proc(TMessage& message) {
        if (message.Msg != WM_DROPFILES) return Previous(message);
        Count = GetDropFiles(reinterpret_cast<HDROP>(message.WParam), Files);
    }
};

// The page's links (their addresses as written) and where each one starts, in text order.
std::vector<std::pair<QString, int>> PageLinks(const QTextDocument& document) {
    std::vector<std::pair<QString, int>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            // An anchor without an address is a named place in the page, not a link to follow.
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            if (!links.empty() && links.back().first == format.anchorHref() &&
                links.back().second + 1 >= fragment.fragment().position()) {
                continue;  // the same link split into fragments by its formatting
            }
            // The position counts from the start of the document, not the block, as Follow's
            // cursor and CharacterCentre's findBlock need it.
            links.emplace_back(format.anchorHref(), fragment.fragment().position());
        }
    }
    return links;
}

// The middle of the character at `position`, whose cursor place before it is `before` (viewport
// coordinates): its width is the distance between its two edges on its line.
QPoint CharacterCentre(const QTextBrowser& viewer, const QRect& before, int position) {
    const QTextBlock block = viewer.document()->findBlock(position);
    // The block's layout counts characters from the block's own start.
    const int inBlock = position - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    const qreal width =
        line.cursorToX(inBlock, QTextLine::Trailing) - line.cursorToX(inBlock, QTextLine::Leading);
    // The cursor's place is the edge between two characters, where a click could land on the
    // neighbour. With the edge at 50 and a character 8 wide, the click goes to 54.
    return QPoint(before.left() + qRound(width / 2), before.center().y());
}

}  // namespace

// Returns the form of that name, making it at 480 by 320 when there is no entry or the entry is
// empty. MakeForm has to store the form in m_forms under the name, because the last line
// dereferences that entry.
TSkinForm& TFormRunner::OwnForm(const QString& name) {
    const auto found = m_forms.find(name);
    if (found != m_forms.end() && found->second) return *found->second;
    TFormCommand command;
    command.Names << name;
    command.Numbers = {480, 320};
    MakeForm(command);
    return *m_forms[name];
}

void TFormRunner::Drop(const TFormCommand& command) {
    TSkinForm& form = OwnForm(QStringLiteral("frmDrop"));
    // The panel is looked up by name, so a second drop uses the one made earlier and file
    // acceptance is switched on once.
    auto* panel = dynamic_cast<TPanel*>(form.FindComponent(QStringLiteral("pnlDrop")));
    if (!panel) {
        panel = new TPanel(&form);
        panel->SetName(QStringLiteral("pnlDrop"));
        panel->SetParent(&form);
        panel->SetAlign(alClient);
        panel->SetCaption(QStringLiteral("Drop files here"));
        DragAcceptFiles(panel->Handle(), true);
    }
    // The present procedure must be saved before the next line replaces it. The reader lives on
    // this function's stack, so the panel must have its old procedure back before the function
    // returns.
    TDropReader reader{panel->WindowProc, {}, -1};
    panel->WindowProc = TWndMethod(&reader, &TDropReader::Proc);
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : command.Names) urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const QPointF centre(panel->Width() / 2.0, panel->Height() / 2.0);
    // A drop follows an enter event in a real drag, so both are sent, with the same data and at
    // the panel's centre.
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(panel, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(panel, &drop);
    // Messages still queued are handled while the reader is installed; restoring the procedure
    // first would send a posted WM_DROPFILES past it.
    Application->ProcessMessages();
    panel->WindowProc = reader.Previous;
    QStringList lengths;
    // This is the length of the file's name as received, in UTF-16 units, not the size of the file
    // on disk.
    for (const QString& file : reader.Files) lengths << QString::number(file.size());
    m_log
        << QStringLiteral("dropped count=%1 lengths=%2").arg(reader.Count).arg(lengths.join(u','));
}

void TFormRunner::Browse(const TFormCommand& command) {
    TSkinForm& form = OwnForm(QStringLiteral("frmBrowser"));
    // The control is made once and kept, as later browse commands navigate it again and Follow
    // clicks in it.
    if (!m_browser) {
        m_browser = new TWebBrowser(&form);
        m_browser->SetName(QStringLiteral("webPage"));
        m_browser->SetParent(&form);
        m_browser->SetAlign(alClient);
        // Links are recorded for the log, not opened.
        m_browser->SetLinkOpener([this](const QString& url) { m_opened = url; });
    }
    m_browser->Navigate(command.Names[0]);
    // A page that isn't complete in time raises no error here: the log line shows the state
    // reached, and Follow refuses to work on it.
    galleryinput::RunLoopUntil([this] { return m_browser->ReadyState() == wrsComplete; },
                               kPageTimeout);
    // Runs of spaces and line breaks become single spaces, which keeps the log entry on one line.
    const QString text = m_browser->Viewer().toPlainText().simplified();
    m_log << QStringLiteral("browser ready=%1 text=%2").arg(m_browser->ReadyState()).arg(text);
}

void TFormRunner::Follow(const TFormCommand& command) {
    // RaiseScriptError must not return, since the code below uses m_browser without another check.
    if (!m_browser || m_browser->ReadyState() != wrsComplete) {
        RaiseScriptError(command.Line, QStringLiteral("no page is shown"));
    }
    QTextBrowser& viewer = m_browser->Viewer();
    const auto links = PageLinks(*viewer.document());
    const int index = command.Numbers[0];
    // Links count from 0, so a page with 3 links takes 0 to 2. The negative test comes first
    // because the cast would turn -1 into a huge number.
    if (index < 0 || std::size_t(index) >= links.size()) {
        RaiseScriptError(command.Line, QStringLiteral("the page has %1 links").arg(links.size()));
    }
    const int start = links[std::size_t(index)].second;
    QTextCursor cursor(viewer.document());
    cursor.setPosition(start);
    viewer.setTextCursor(cursor);
    // Scrolling has to come before cursorRect is read below: the rectangle is in viewport
    // coordinates and moves with the page.
    viewer.ensureCursorVisible();
    // Clearing the last address makes a click that opens nothing log "none" instead of the link
    // followed before.
    m_opened.clear();
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {},
                      CharacterCentre(viewer, viewer.cursorRect(cursor), start));
    Application->ProcessMessages();
    // Both addresses go into one arg call, which fills %2 and %3 in a single pass; with separate
    // calls, a percent sequence inside the first address, such as %3F, could be taken for a place
    // marker.
    m_log << QStringLiteral("follow %1 url=%2 opened=%3")
                 .arg(index)
                 .arg(links[std::size_t(index)].first,
                      m_opened.isEmpty() ? QStringLiteral("none") : m_opened);
}
