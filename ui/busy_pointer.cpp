#include "ui/busy_pointer.h"

#include <QCursor>
#include <QGuiApplication>

#include "lookup/fetch.h"

namespace qql::ui {
namespace {

void onFetch(bool waiting) {
    if (waiting)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace

void showBusyPointerWhileFetching() {
    setFetchObserver(onFetch);
}

}  // namespace qql::ui
