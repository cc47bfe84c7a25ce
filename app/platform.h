// The display platform and Qt's own texts: what start-up settles before and just after the
// QApplication exists.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace qql::app {

// What the environment says about the session.
struct SessionEnv {
    QByteArray qpaPlatform;         // QT_QPA_PLATFORM: the user's choice, a ';'-separated list
    QByteArray waylandDisplay;      // WAYLAND_DISPLAY
    QByteArray sessionType;         // XDG_SESSION_TYPE
    QByteArray display;             // DISPLAY: an X server, XWayland on a Wayland session
    bool platformArgument = false;  // -platform or -display on the command line
};

struct PlatformChoice {
    QByteArray platform;  // put into QT_QPA_PLATFORM; empty: leave it as it is
    QString problem;      // not empty: the tool cannot start, and this says why
};

// Exact outer sizes and centring need X11, so a Wayland session runs the tool on XWayland unless
// the user chose a platform; a native Wayland choice runs natively when Qt's Wayland plugin is
// there, and is refused with a clear word (not Qt's abort) when it is not. Without any display the
// windows cannot open: that too is said in a word, with what runs without one.
PlatformChoice choosePlatform(const SessionEnv& env,
                              const std::function<bool(QByteArrayView plugin)>& pluginInstalled);

// Applies the choice to this process's environment, before the QApplication exists. False, with
// the reason on standard error, when the tool cannot start.
bool preparePlatform(int argc, char** argv);

// Qt's own texts (the edit box's and the web view's context menus) in Simplified Chinese,
// whatever the locale.
void loadQtChinese();
// The same, at the first context menu: no text of Qt's shows before one (the message boxes write
// their button's 确定 themselves), so start-up need not read the translations.
void loadQtChineseWithTheFirstContextMenu();

}  // namespace qql::app
