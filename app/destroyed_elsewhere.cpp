/*
 * Filters the native xcb events that reach Qt: a window's own destroy notice is remembered in
 * gone_ and passed to the callback, and later X errors about a remembered window are swallowed.
 */
#include "app/destroyed_elsewhere.h"

#include <xcb/xcb.h>

#include <QCoreApplication>

namespace qql::app {

DestroyedElsewhere::DestroyedElsewhere(std::function<void(WId window)> destroyed)
    : destroyed_(std::move(destroyed)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

DestroyedElsewhere::~DestroyedElsewhere() {
    // The application may already be gone, and instance() is then null.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool DestroyedElsewhere::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events made by SendEvent; masking it treats those alike.
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_DESTROY_NOTIFY) {
        const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // The window's own notice, not one of a child's (reported to the parent too).
        if (d->event != d->window) return false;
        gone_.insert(d->window);
        destroyed_(d->window);
        return false;
    }
    if (kind == 0) {  // an error
        const auto* e = reinterpret_cast<const xcb_generic_error_t*>(event);
        // True ends the event here, before Qt reports it; errors about other windows go on to Qt.
        return (e->error_code == XCB_WINDOW || e->error_code == XCB_DRAWABLE) &&
               gone_.contains(e->resource_id);
    }
    return false;
}

}  // namespace qql::app
