// The tool itself, started by its own entry with its own binding table but for one row: the
// main window's created event switches the XP look on and opens the maker's page without
// showing the start-up notice. Only the benchmark builds it, to time start-up without the notice.
// It starts as the tool does: a variant of the windows library with this entry, opened by the
// tool's own front (qqlookup_no_notice, startup_no_notice_front.cpp).
#include <vector>

#include "app/start.h"
#include "front/windows_library.h"
#include "lookup/addresses.h"

namespace {

void createdWithoutNotice(qql::Port& port) {
    port.enableXpLook();
    port.openAddress(qql::address::makerSite());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int qqlookup_windows_main(int argc, char** argv) {
    static_assert(std::is_same_v<decltype(qqlookup_windows_main), QqlookupWindowsMain>);
    std::vector<qql::ui::Binding> table(qql::ui::bindings().begin(), qql::ui::bindings().end());
    for (qql::ui::Binding& b : table)
        if (b.window == qql::ui::windowDef(qql::WindowId::Main).id &&
            b.event == qql::ui::Event::Created)
            b.action = &createdWithoutNotice;
    return qql::app::start(argc, argv, table);
}
