#include "ui/x11_window.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace qql::ui {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The atoms the tool uses, asked for together once: one round trip to the server in all.
struct Atoms {
    xcb_atom_t frameExtents, supported, motifHints, utf8String, wmName, wmState, maximizedVert,
        maximizedHorz, fullscreen;
};
const Atoms& atoms(xcb_connection_t* c) {
    static const Atoms known = [c] {
        constexpr const char* kNames[] = {"_NET_FRAME_EXTENTS",
                                          "_NET_SUPPORTED",
                                          "_MOTIF_WM_HINTS",
                                          "UTF8_STRING",
                                          "_NET_WM_NAME",
                                          "_NET_WM_STATE",
                                          "_NET_WM_STATE_MAXIMIZED_VERT",
                                          "_NET_WM_STATE_MAXIMIZED_HORZ",
                                          "_NET_WM_STATE_FULLSCREEN"};
        std::array<xcb_intern_atom_cookie_t, std::size(kNames)> cookies{};
        for (std::size_t i = 0; i < cookies.size(); ++i)
            cookies[i] = xcb_intern_atom(c, 0, std::strlen(kNames[i]), kNames[i]);
        std::array<xcb_atom_t, std::size(kNames)> got{};
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
            got[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        return Atoms{got[0], got[1], got[2], got[3], got[4], got[5], got[6], got[7], got[8]};
    }();
    return known;
}

// The 32-bit items of a property, empty when it is not set.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t maxItems) {
    if (property == XCB_ATOM_NONE) return {};
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, maxItems),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(items, items + n);
}

xcb_window_t idOf(QWindow* window) {
    return static_cast<xcb_window_t>(window->winId());
}

// Motif window-manager hints, as every X11 window manager reads them.
constexpr std::uint32_t kHintsFunctions = 1, kHintsDecorations = 2;
constexpr std::uint32_t kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16,
                        kFuncClose = 32;
constexpr std::uint32_t kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32,
                        kDecorMaximize = 64;

}  // namespace

QMargins publishedFrame(QWindow* window) {
    if (window == nullptr) return {};
    // Elsewhere the platform itself knows the frame it draws.
    xcb_connection_t* c = connection();
    if (c == nullptr) return window->frameMargins();
    // left, right, top, bottom
    const std::vector<std::uint32_t> e =
        cardinals(c, idOf(window), atoms(c).frameExtents, XCB_ATOM_CARDINAL, 4);
    if (e.size() != 4) return {};
    // Published in the screen's pixels; the windows are laid out in the tool's.
    const qreal ratio = window->devicePixelRatio();
    const auto logical = [ratio](std::uint32_t v) { return qRound(static_cast<qreal>(v) / ratio); };
    return QMargins(logical(e[0]), logical(e[2]), logical(e[1]), logical(e[3]));
}

bool sizedByManager(QWindow* window) {
    xcb_connection_t* c = connection();
    if (c == nullptr || window == nullptr)
        return window != nullptr &&
               (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const Atoms& a = atoms(c);
    for (std::uint32_t state : cardinals(c, idOf(window), a.wmState, XCB_ATOM_ATOM, 64))
        if (state == a.maximizedVert || state == a.maximizedHorz || state == a.fullscreen)
            return true;
    return false;
}

void askNotMaximised(QWindow* window) {
    xcb_connection_t* c = connection();
    if (window == nullptr) return;
    if (c == nullptr) {
        window->setWindowStates(window->windowStates() & ~Qt::WindowMaximized);
        return;
    }
    const Atoms& a = atoms(c);
    constexpr std::uint32_t kRemove = 0;
    constexpr std::uint32_t kFromApplication = 1;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = idOf(window);
    event.type = a.wmState;
    event.data.data32[0] = kRemove;
    event.data.data32[1] = a.maximizedVert;
    event.data.data32[2] = a.maximizedHorz;
    event.data.data32[3] = kFromApplication;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

bool framesArePublished() {
    xcb_connection_t* c = connection();
    if (c == nullptr) return false;
    // Asked once: the window manager of a session does not change under the tool.
    static const bool published = [c] {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (std::uint32_t a : cardinals(c, root, atoms(c).supported, XCB_ATOM_ATOM, 4096))
            if (a == atoms(c).frameExtents) return true;
        return false;
    }();
    return published;
}

void setFrameHints(QWindow* window, bool minimize, bool maximize) {
    xcb_connection_t* c = connection();
    if (c == nullptr || window == nullptr) return;
    // The functions are listed one by one, the form every Motif reader takes alike (the "all but"
    // form is read as "all" by openbox and fluxbox). A window that can be maximised keeps the
    // resize function, without which no manager maximises; its size is held against dragging by
    // its size hints instead, which every manager keeps to while the user drags.
    std::uint32_t functions = kFuncMove | kFuncClose;
    std::uint32_t decorations = kDecorBorder | kDecorTitle | kDecorMenu;
    if (minimize) {
        functions |= kFuncMinimize;
        decorations |= kDecorMinimize;
    }
    if (maximize) {
        functions |= kFuncMaximize | kFuncResize;
        decorations |= kDecorMaximize;
    }
    const std::array<std::uint32_t, 5> hints = {kHintsFunctions | kHintsDecorations, functions,
                                                decorations, 0, 0};
    const xcb_atom_t motif = atoms(c).motifHints;
    if (motif == XCB_ATOM_NONE) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, idOf(window), motif, motif, 32, hints.size(),
                        hints.data());
    xcb_flush(c);
}

void clearTitle(QWindow* window) {
    xcb_connection_t* c = connection();
    if (c == nullptr || window == nullptr) return;
    for (const auto& [property, type] :
         {std::pair{atoms(c).wmName, atoms(c).utf8String},
          std::pair{xcb_atom_t{XCB_ATOM_WM_NAME}, xcb_atom_t{XCB_ATOM_STRING}}}) {
        if (property != XCB_ATOM_NONE && type != XCB_ATOM_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, idOf(window), property, type, 8, 0, "");
    }
    xcb_flush(c);
}

bool compositorSizesMaximised() {
    return QGuiApplication::platformName().startsWith(u"wayland");
}

}  // namespace qql::ui
