// One event filter of a kind on the running Qt application. The filter is a child of the
// application, so it goes with it, and a later application in the same process (tests make one
// after another) gets a filter of its own.
#pragma once

#include <QCoreApplication>
#include <QPointer>

template <class Filter>
void InstallApplicationFilter() {
    static QPointer<Filter> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || (installed && installed->parent() == application)) return;
    installed = new Filter;
    installed->setParent(application);
    application->installEventFilter(installed);
}
