// Files dropped from outside the program, read through a window's WM_DROPFILES.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "AppFixture.h"
#include "vcl/Forms.h"
#include "web/KQOleConsts.h"

namespace {

class DropFilesTest : public vcltest::AppTest {};

// The list starts with an entry, so a call that cleared it would be caught, not just one that
// added to it.
TEST_F(DropFilesTest, ANullHandleGivesNothing) {
    QStringList files{"kept"};
    EXPECT_EQ(GetDropFiles(nullptr, files), 0);
    EXPECT_EQ(files, QStringList{"kept"});
}

// The names are added after what the list holds, in drop order, long ones whole.
TEST_F(DropFilesTest, EveryDroppedPathIsAddedWholeInDropOrder) {
    Application->Initialize();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    form.Show();
    DragAcceptFiles(form.Handle(), true);
    // This path is 5 + 700 + 1 + 300 + 4 = 1010 characters, well past the 260 of MAX_PATH, so a
    // fixed buffer of that size would cut it.
    const QString longName = "/tmp/" + QString(700, u'y') + "/" + QString(300, u'z') + ".mp4";
    const QStringList paths = {"/tmp/b.jpg", longName, "/tmp/a b \u00e9.png"};

    QStringList files{"first"};
    // Starting at -1 tells a hook that never ran from a drop that gave 0 names.
    int count = -1;
    struct THook {
        TWndMethod previous;
        QStringList& files;
        int& count;
        void Proc(TMessage& message) {
            if (message.Msg != WM_DROPFILES) return previous(message);
            count = GetDropFiles(reinterpret_cast<HDROP>(message.WParam), files);
        }
    } hook{form.WindowProc, files, count};
    form.WindowProc = TWndMethod(&hook, &THook::Proc);

    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // The hook is declared after the form and so destroyed before it; left in place, messages of
    // the closing form would reach a dead object.
    form.WindowProc = hook.previous;

    EXPECT_EQ(count, 3);
    EXPECT_EQ(files, QStringList{"first"} + paths);
}

}  // namespace
