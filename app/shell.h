// The window registry and lifecycle: at most one instance per window, created event before the
// window shows, destroy after the current action, quit when the last window is gone. It is also
// what the actions see of the windows.
#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <span>
#include <string_view>

#include "app/destroyed_elsewhere.h"
#include "lookup/port.h"
#include "ui/tool_window.h"
#include "ui/window_defs.h"

namespace qql::app {

enum class LoadResult {
    Shown,   // built and shown
    Raised,  // it existed: only restored or brought forward
    Failed,  // a control could not be created; nothing is shown
    Gone,    // destroyed by its own created event before it could show
};

class Shell : public QObject, public Port {
    Q_OBJECT
public:
    explicit Shell(std::span<const ui::Binding> bindings = ui::bindings());
    ~Shell() override;

    LoadResult load(const ui::WindowDef& def);
    // Marks the window and queues its destruction after the current action.
    void destroy(WindowId id);
    ui::ToolWindow* window(WindowId id) const;
    std::size_t windowCount() const { return windows_.size(); }

    // Port
    Text numberText() override;
    void setMainTitle(std::string_view title) override;
    void setPicture(const Bytes& bytes) override;
    void loadWindow(WindowId window) override;
    void destroyWindow(WindowId window) override;
    void setWebUrl(WindowId window, const Text& url) override;
    void openAddress(const Text& address) override;
    void enableXpLook() override;
    void showNotice(std::string_view caption, std::string_view text) override;

signals:
    // The last window is gone: the tool ends with this code.
    void finished(int exitCode);

private:
    struct Entry {
        ui::WindowPtr window;
        // Set by a destroy request of an action, cleared when the request is carried out.
        bool destroyMarked = false;
    };

    void dispatch(WindowId id, std::string_view control, ui::Event event);
    void runAction(actions::Action action);
    void discard(WindowId id, const ui::ToolWindow* w);
    // Another client destroyed this native window: if it is one of ours, it goes as if closed.
    void forgetDestroyed(WId native);
    // The control with that role in the window, if the window is there and has one.
    template <class T>
    T* control(WindowId id, ui::Role role) const;

    std::span<const ui::Binding> bindings_;
    std::map<WindowId, Entry> windows_;
    DestroyedElsewhere destroyedElsewhere_{[this](WId native) { forgetDestroyed(native); }};
};

}  // namespace qql::app
