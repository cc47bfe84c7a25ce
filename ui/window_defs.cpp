#include "ui/window_defs.h"

namespace qql::ui {

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kOrange{255, 128, 0};

// Caption spaces are part of the texts: "退  出" has two, "查    询" and "刷    新" four.
constexpr ControlDef kMainControls[] = {
    {.name = "按钮5", .kind = Kind::Button, .rect = {184, 128, 80, 18}, .text = "退  出"},
    {.name = "标签5", .kind = Kind::Label, .rect = {176, 224, 88, 16},
     .text = "QQ:", .setting = settings::Key::MakerNumber, .fg = kRed, .bg = kYellow},
    {.name = "标签4", .kind = Kind::Label, .rect = {176, 200, 96, 24}, .text = "作者：RX-B",
     .fg = kBlack, .bg = Rgb{0, 128, 0}},
    {.name = "标签3", .kind = Kind::Label, .rect = {176, 176, 104, 24},
     .setting = settings::Key::MakerSite, .fg = kBlack, .bg = Rgb{128, 128, 128}},
    {.name = "标签2", .kind = Kind::Label, .rect = {176, 152, 88, 24}, .text = "青禾软件站 ",
     .fg = kRed, .bg = Rgb{216, 216, 0}},
    {.name = "标签1", .kind = Kind::Label, .rect = {8, 248, 56, 16}, .text = "请输入QQ:",
     .fg = kBlack},
    {.name = "按钮7", .kind = Kind::Button, .rect = {184, 247, 80, 18}, .text = "查    询"},
    {.name = "按钮6", .kind = Kind::Button, .rect = {184, 104, 80, 18}, .text = "吉凶 测试"},
    {.name = "按钮4", .kind = Kind::Button, .rect = {184, 80, 80, 18}, .text = "强制聊天"},
    {.name = "按钮3", .kind = Kind::Button, .rect = {184, 56, 80, 18}, .text = "查看空间"},
    {.name = "按钮2", .kind = Kind::Button, .rect = {184, 32, 80, 18}, .text = "宠物资料"},
    {.name = "编辑框1", .kind = Kind::EditBox, .rect = {64, 248, 88, 16},
     .setting = settings::Key::MakerNumber, .accessibleName = "请输入QQ:"},
    {.name = "按钮1", .kind = Kind::Button, .rect = {184, 8, 80, 18}, .text = "刷    新"},
    {.name = "图片框1", .kind = Kind::PicBox, .rect = {8, 0, 144, 234}, .accessibleName = "QQ秀"},
};

constexpr std::string_view kMainTabOrder[] = {"按钮1", "编辑框1", "按钮2", "按钮3",
                                              "按钮4", "按钮6",   "按钮7", "按钮5"};

// Both controls are wider than the window: what lies beyond the client area is cut off.
constexpr ControlDef kPetControls[] = {
    {.name = "透明标签1", .kind = Kind::TransLabel, .rect = {0, 0, 528, 440}, .fg = kBlack},
    {.name = "超文本浏览框1", .kind = Kind::HtmlViewer, .rect = {0, 0, 528, 440}},
};

constexpr std::string_view kPetTabOrder[] = {"超文本浏览框1"};

constexpr ControlDef kFortuneControls[] = {
    {.name = "按钮1", .kind = Kind::Button, .rect = {320, 368, 168, 32}, .text = "退出 本窗口"},
    {.name = "标签2", .kind = Kind::Label, .rect = {16, 384, 184, 16},
     .text = "作者：RX-B QQ:", .setting = settings::Key::MakerNumber, .fg = kRed, .bg = kYellow},
    {.name = "标签1", .kind = Kind::Label, .rect = {16, 360, 320, 24},
     .text = "以上测试不代表本软件制作人观点！请勿JJYY", .fg = kOrange},
    {.name = "超文本浏览框1", .kind = Kind::HtmlViewer, .rect = {0, 8, 536, 352},
     .setting = settings::Key::FortuneUrl},
};

constexpr std::string_view kFortuneTabOrder[] = {"超文本浏览框1", "按钮1"};

constexpr WindowDef kMainWindow{
    .id = "main", .title = "号码百宝箱  青禾软件站", .outerWidth = 310, .outerHeight = 308,
    .minimizeButton = true, .maximizeButton = true, .controls = kMainControls,
    .tabOrder = kMainTabOrder};

constexpr WindowDef kPetWindow{
    .id = "pet", .title = "", .outerWidth = 511, .outerHeight = 469,
    .minimizeButton = false, .maximizeButton = false, .controls = kPetControls,
    .tabOrder = kPetTabOrder};

constexpr WindowDef kFortuneWindow{
    .id = "fortune", .title = "QQ号码吉凶测试  青禾软件站 ", .outerWidth = 557,
    .outerHeight = 440, .minimizeButton = true, .maximizeButton = true,
    .controls = kFortuneControls, .tabOrder = kFortuneTabOrder};

constexpr Binding kBindings[] = {
    {"main", "", Event::Created, &actions::mainWindowCreated},
    {"main", "按钮1", Event::Clicked, &actions::refresh},
    {"main", "按钮2", Event::Clicked, &actions::openPetWindow},
    {"main", "按钮3", Event::Clicked, &actions::openSpace},
    {"main", "按钮4", Event::Clicked, &actions::openChat},
    {"main", "按钮5", Event::Clicked, &actions::exitMain},
    {"main", "按钮6", Event::Clicked, &actions::openFortuneWindow},
    {"main", "按钮7", Event::Clicked, &actions::query},
    // Only an outside sender could raise it; nothing in the tool does.
    {"main", "标签5", Event::Notified, &actions::nothing},
    {"pet", "", Event::Created, &actions::petWindowCreated},
    {"fortune", "按钮1", Event::Clicked, &actions::closeFortuneWindow},
};

}  // namespace

const WindowDef& windowDef(WindowId id) {
    switch (id) {
        case WindowId::Pet: return kPetWindow;
        case WindowId::Fortune: return kFortuneWindow;
        case WindowId::Main: break;
    }
    return kMainWindow;
}

std::span<const Binding> bindings() { return kBindings; }

std::string textOf(const ControlDef& def) {
    std::string text(def.text);
    if (def.setting) text += settings::get(*def.setting);
    return text;
}

actions::Action findBinding(std::span<const Binding> table, std::string_view window,
                            std::string_view control, Event event) {
    for (const Binding& b : table)
        if (b.window == window && b.control == control && b.event == event) return b.action;
    return nullptr;
}

}  // namespace qql::ui
