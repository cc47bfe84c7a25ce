#include "ui/webview/drawing.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace qql::ui {

namespace {

bool hasRenderNode() {
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files)
                .isEmpty();
}

// Whether the X server lets its clients render on the GPU themselves. Both questions go out
// before either answer is read: one round trip.
bool xServerHasDri(xcb_connection_t* c) {
    const xcb_query_extension_cookie_t dri3 = xcb_query_extension(c, 4, "DRI3");
    const xcb_query_extension_cookie_t dri2 = xcb_query_extension(c, 4, "DRI2");
    bool present = false;
    for (const xcb_query_extension_cookie_t cookie : {dri3, dri2}) {
        const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(c, cookie, nullptr), &std::free);
        present = present || (reply && reply->present != 0);
    }
    return present;
}

bool displayIsDirect() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return xServerHasDri(x11->connection());
    // A Wayland compositor hands its clients the GPU wherever there is one.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

WebDrawing chooseWebDrawing(const DrawingClues& clues) {
    if (clues.quickBackend == "software") return WebDrawing::Software;
    if (clues.rhiBackend == "opengl") return WebDrawing::OpenGL;
    return clues.renderNode && clues.displayDirect ? WebDrawing::OpenGL : WebDrawing::Software;
}

WebDrawing webDrawingHere() {
    DrawingClues clues;
    clues.quickBackend = qgetenv("QT_QUICK_BACKEND");
    clues.rhiBackend = qgetenv("QSG_RHI_BACKEND");
    clues.renderNode = hasRenderNode();
    clues.displayDirect = clues.renderNode && displayIsDirect();
    return chooseWebDrawing(clues);
}

}  // namespace qql::ui
