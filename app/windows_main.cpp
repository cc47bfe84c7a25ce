// The windows library's entry (see windows_library.h): what the qqlookup executable hands over,
// the windows and the commands that need Qt.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/notifier.h"
#include "app/start.h"
#include "front/cli.h"
#include "front/windows_library.h"
#include "show/show.h"

namespace qql::app {

namespace {

int watchNotifying(front::WatchRequest request) {
    // Notifications need Qt's event dispatcher for the bus connection.
    int argc = 1;
    char name[] = "qqlookup";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Notifier notifier;
    request.notify = [&](std::vector<front::Notification> round) {
        for (const front::Notification& n : round)
            notifier.show({QString::fromStdString(n.key), QString::fromStdString(n.summary),
                           QString::fromStdString(n.body)});
    };
    const int status = front::runWatch(request);
    if (notifier.stillWaitingOnTheBus()) {
        // Qt's bus thread is stuck on a bus that never answered, or a call waits for a desktop
        // that is slow to answer, and Qt's exit code would wait for it: the watch's output is
        // complete, so the process ends here.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}

constexpr front::WindowsSide kWindowsSide{watchNotifying, show::writeShow};

}  // namespace

}  // namespace qql::app

extern "C" __attribute__((visibility("default"))) int qqlookup_windows_main(int argc, char** argv) {
    static_assert(std::is_same_v<decltype(qqlookup_windows_main), QqlookupWindowsMain>);
    if (const std::optional<int> status =
            qql::front::runCommand(argc, argv, &qql::app::kWindowsSide))
        return *status;
    return qql::app::start(argc, argv);
}
