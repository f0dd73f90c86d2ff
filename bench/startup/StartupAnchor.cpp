// The start-up bench's anchor: a plain Qt Widgets program that shows one 1024 x 694 window
// holding as many widgets as the first argument says (buttons, labels and line edits in a grid),
// and writes the same start-up trace as the program (QUELLARY_STARTUP_TRACE).
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "core/StartupTrace.h"

int main(int argc, char** argv) {
    MarkStartup("libraries loaded");
    QApplication application(argc, argv);
    const int widgets = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
    QWidget window;
    window.resize(1024, 694);
    auto* grid = new QGridLayout(&window);
    constexpr int kColumns = 16;
    for (int i = 0; i < widgets; ++i) {
        const QString text = QStringLiteral("Item %1").arg(i);
        QWidget* widget = i % 3 == 0   ? static_cast<QWidget*>(new QPushButton(text))
                          : i % 3 == 1 ? static_cast<QWidget*>(new QLabel(text))
                                       : static_cast<QWidget*>(new QLineEdit(text));
        grid->addWidget(widget, i / kColumns, i % kColumns);
    }
    MarkFirstPaint(&window, "main window first paint", true);
    window.show();
    return application.exec();
}
