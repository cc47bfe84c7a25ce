// Loading the web view module and setting up the engine's process environment. Compiled into the
// tool (not the module): it is what finds and starts the module.
#pragma once

#include <sys/resource.h>

#include <QByteArray>
#include <QString>

namespace qql::ui {

class WebViewFactory;

// The module's factory, loaded the first time; nullptr when the module or the engine cannot be had.
WebViewFactory* webViewFactory();
// Why webViewFactory() gave nullptr, for the user; empty while it has not.
QString webViewProblem();
// The engine ends the whole process, not just its start, where the process's limits leave it
// too little (a check in its start-up, a mapping that fails): so few open files that it cannot
// make its pipes, an address space smaller than it reserves. Those limits are known beforehand.
// What the user reads in a web window's page area about them, empty when the engine can start.
QString engineLimitProblem(const rlimit& openFiles, const rlimit& addressSpace);
// The same for this process.
QString engineLimitProblem();
// Where it cannot, no module is loaded and no engine started.
inline constexpr rlim_t kEngineOpenFiles = 128;                 // it dies below about 55
inline constexpr rlim_t kEngineAddressSpace = rlim_t{8} << 30;  // it dies below about 4 GiB

// Ahead of the first web view, when the user may be about to open one: loads the module (and,
// where the views draw through OpenGL, makes the shared context), unless the limits above forbid
// the engine. The engine itself starts with the first view: memory given to it is never given
// back, and most approaches end in no click.
void loadWebViewModuleEarly();

// The engine's switches the tool needs, added to the user's QTWEBENGINE_CHROMIUM_FLAGS where the
// user gave none of that name. Chromium's sandbox cannot start for root, so root needs
// --no-sandbox; nobody else gets it. A page's script heap is bounded (a page that fills it ends
// its renderer, and the window says the page stopped, instead of taking the machine's memory).
// The pages are offered to screen readers while one listens. Call before the engine is loaded
// (start-up does it before the QApplication exists).
void prepareWebEngine();
QByteArray chromiumFlags(QByteArray flags, bool root);
inline constexpr char kScriptHeapSwitch[] = "--js-flags=--max-old-space-size=512";

}  // namespace qql::ui
