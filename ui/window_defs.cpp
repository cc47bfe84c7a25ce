#include "ui/window_defs.h"

namespace qql::ui {

namespace {

using enum settings::Key;
using enum Role;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kOrange{255, 128, 0};
constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kOlive{216, 216, 0};

// Places are in the client area. Caption spaces are part of the texts: "退  出" has two,
// "查    询" and "刷    新" four. A label without a background is filled with the button face.
// clang-format off
constexpr ControlDef kMainControls[] = {
    // name      kind           role        x    y    w    h    text           + setting    fg      bg       screen-reader name
    {"按钮5",    Kind::Button,  None,       {184, 128,  80,  18}, "退  出"},
    {"标签5",    Kind::Label,   None,       {176, 224,  88,  16}, "QQ:",         MakerNumber, kRed,   kYellow},
    {"标签4",    Kind::Label,   None,       {176, 200,  96,  24}, "作者：RX-B",  {},          kBlack, kGreen},
    {"标签3",    Kind::Label,   None,       {176, 176, 104,  24}, "",            MakerSite,   kBlack, kGrey},
    {"标签2",    Kind::Label,   None,       {176, 152,  88,  24}, "青禾软件站 ", {},          kRed,   kOlive},
    {"标签1",    Kind::Label,   None,       {  8, 248,  56,  16}, "请输入QQ:",   {},          kBlack},
    {"按钮7",    Kind::Button,  None,       {184, 247,  80,  18}, "查    询"},
    {"按钮6",    Kind::Button,  None,       {184, 104,  80,  18}, "吉凶 测试"},
    {"按钮4",    Kind::Button,  None,       {184,  80,  80,  18}, "强制聊天"},
    {"按钮3",    Kind::Button,  None,       {184,  56,  80,  18}, "查看空间"},
    {"按钮2",    Kind::Button,  None,       {184,  32,  80,  18}, "宠物资料"},
    {"编辑框1",  Kind::EditBox, NumberBox,  { 64, 248,  88,  16}, "",            MakerNumber, {},     {},      "请输入QQ:"},
    {"按钮1",    Kind::Button,  None,       {184,   8,  80,  18}, "刷    新"},
    {"图片框1",  Kind::PicBox,  PictureBox, {  8,   0, 144, 234}, "",            {},          {},     {},      "QQ秀"},
};

constexpr std::string_view kMainTabOrder[] = {
    "按钮1", "编辑框1", "按钮2", "按钮3", "按钮4", "按钮6", "按钮7", "按钮5",
};

// Both controls are wider than the window: what lies beyond the client area is cut off.
constexpr ControlDef kPetControls[] = {
    // name            kind              role     x  y    w    h    text  + setting  fg      bg  screen-reader name  text size  offline  silent
    {"透明标签1",      Kind::TransLabel, None,    {0, 0, 528, 440}, "",    {},        kBlack},
    {"超文本浏览框1",  Kind::HtmlViewer, WebView, {0, 0, 528, 440}, "",    {},        {},     {}, "",                 2,         false,   false},
};

constexpr std::string_view kPetTabOrder[] = {"超文本浏览框1"};

constexpr ControlDef kFortuneControls[] = {
    // name            kind              role     x    y    w    h    text                                      + setting    fg       bg       screen-reader name  text size  offline  silent
    {"按钮1",          Kind::Button,     None,    {320, 368, 168,  32}, "退出 本窗口"},
    {"标签2",          Kind::Label,      None,    { 16, 384, 184,  16}, "作者：RX-B QQ:",                        MakerNumber, kRed,    kYellow},
    {"标签1",          Kind::Label,      None,    { 16, 360, 320,  24}, "以上测试不代表本软件制作人观点！请勿JJYY", {},          kOrange},
    {"超文本浏览框1",  Kind::HtmlViewer, WebView, {  0,   8, 536, 352}, "",                                      FortuneUrl,  {},      {},      "",                 2,         false,   false},
};

constexpr std::string_view kFortuneTabOrder[] = {"超文本浏览框1", "按钮1"};
// clang-format on

constexpr WindowDef kMainWindow{
    .id = WindowId::Main,
    .title = "号码百宝箱  青禾软件站",
    .outerWidth = 310,
    .outerHeight = 308,
    .minimizeButton = true,
    .maximizeButton = true,
    .controls = kMainControls,
    .tabOrder = kMainTabOrder,
};

constexpr WindowDef kPetWindow{
    .id = WindowId::Pet,
    .title = "",
    .outerWidth = 511,
    .outerHeight = 469,
    .minimizeButton = false,
    .maximizeButton = false,
    .controls = kPetControls,
    .tabOrder = kPetTabOrder,
    .accessibleName = "宠物资料 ",
    .accessibleNameEndsInNumber = true,
};

constexpr WindowDef kFortuneWindow{
    .id = WindowId::Fortune,
    .title = "QQ号码吉凶测试  青禾软件站 ",
    .outerWidth = 557,
    .outerHeight = 440,
    .minimizeButton = true,
    .maximizeButton = true,
    .controls = kFortuneControls,
    .tabOrder = kFortuneTabOrder,
};

// An event without a row does nothing.
// clang-format off
constexpr Binding kBindings[] = {
    // window            control  event           action
    {WindowId::Main,    "",       Event::Created, &actions::lookNoticeMakerSite},  // XP look, notice, maker's site in the browser
    {WindowId::Main,    "按钮1",  Event::Clicked, &actions::refresh},
    {WindowId::Main,    "按钮2",  Event::Clicked, &actions::open<WindowId::Pet>},
    {WindowId::Main,    "按钮3",  Event::Clicked, &actions::openSpace},
    {WindowId::Main,    "按钮4",  Event::Clicked, &actions::openChat},
    {WindowId::Main,    "按钮5",  Event::Clicked, &actions::closeMainWindow},
    {WindowId::Main,    "按钮6",  Event::Clicked, &actions::open<WindowId::Fortune>},
    {WindowId::Main,    "按钮7",  Event::Clicked, &actions::query},
    {WindowId::Pet,     "",       Event::Created, &actions::showPetPage},
    {WindowId::Fortune, "按钮1",  Event::Clicked, &actions::closeFortuneWindow},
};
// clang-format on

}  // namespace

const WindowDef& windowDef(WindowId id) {
    switch (id) {
        case WindowId::Pet:
            return kPetWindow;
        case WindowId::Fortune:
            return kFortuneWindow;
        case WindowId::Main:
            break;
    }
    return kMainWindow;
}

std::span<const Binding> bindings() {
    return kBindings;
}

std::string textOf(const ControlDef& def) {
    std::string text(def.text);
    if (def.setting) text += settings::get(*def.setting);
    return text;
}

bool opensWebWindow(actions::Action action) {
    const std::optional<WindowId> opened = actions::windowOpenedBy(action);
    if (!opened) return false;
    for (const ControlDef& c : windowDef(*opened).controls)
        if (c.kind == Kind::HtmlViewer) return true;
    return false;
}

actions::Action findBinding(std::span<const Binding> table, WindowId window,
                            std::string_view control, Event event) {
    for (const Binding& b : table)
        if (b.window == window && b.control == control && b.event == event) return b.action;
    return nullptr;
}

}  // namespace qql::ui
