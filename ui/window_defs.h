// The tool's windows as data: each window is a table of controls, and one table binds
// (window, control, event) to an action. The generic builder turns a definition into widgets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lookup/actions.h"
#include "lookup/port.h"
#include "lookup/settings.h"

namespace qql::ui {

enum class Kind { Button, Label, EditBox, PicBox, HtmlViewer, TransLabel };

// What a control is to the actions, which reach a window's controls by it; most are nothing to
// them.
enum class Role { None, NumberBox, PictureBox, WebView };

struct Rgb {
    std::uint8_t r, g, b;
};

struct Rect {
    int x, y, w, h;
};

// Texts are UTF-8. A control with a setting shows its text followed by the setting's value (a web
// view loads text + value as its url). A label without a background colour is filled with the
// button face. The fields are in the order the window tables write them.
struct ControlDef {
    std::string_view name;
    Kind kind;
    Role role = Role::None;
    Rect rect;
    std::string_view text = {};
    std::optional<settings::Key> setting = {};
    std::optional<Rgb> fg = {};
    std::optional<Rgb> bg = {};
    // What a screen reader calls it; empty: its caption, or what it is when it has none.
    std::string_view accessibleName = {};
    // Web views only: the text size (0..4, 2 = the page's own), whether it sends no request, and
    // whether its page's own dialogs are kept from the user.
    int fontSize = 2;
    bool offline = false;
    bool silent = false;
};

// The control's text with its setting, if any, appended.
std::string textOf(const ControlDef& def);

struct WindowDef {
    WindowId id;
    std::string_view title;
    int outerWidth, outerHeight;  // frame and title bar included
    bool minimizeButton, maximizeButton;
    std::span<const ControlDef> controls;        // definition order: the first lies on top
    std::span<const std::string_view> tabOrder;  // the first one gets the focus at opening
    // What a screen reader calls a window whose title says nothing; empty: its title. With
    // `accessibleNameEndsInNumber` the number text at opening follows it.
    std::string_view accessibleName = {};
    bool accessibleNameEndsInNumber = false;
};

enum class Event { Created, Clicked };

struct Binding {
    WindowId window;
    std::string_view control;  // empty for the window's own events
    Event event;
    actions::Action action;
};

const WindowDef& windowDef(WindowId id);
std::span<const Binding> bindings();

// Whether the action opens a window with a web view in it.
bool opensWebWindow(actions::Action action);

// The action bound to the event, or nullptr when none is.
actions::Action findBinding(std::span<const Binding> table, WindowId window,
                            std::string_view control, Event event);

}  // namespace qql::ui
