// Desktop notifications through the freedesktop notification service on the session bus. Where
// there is no bus or no service, it says so once on standard error and shows nothing from then on.
#pragma once

#include <QString>

namespace qql::app {

class Notifier {
public:
    // Needs a QCoreApplication.
    Notifier();
    void show(const QString& summary, const QString& body);

private:
    bool off_ = false;
    void giveUp(const QString& why);
};

}  // namespace qql::app
