#pragma once

#include <QCoroTask>

namespace lirune {

// The application-update check. It has no visible effect on this platform:
// it only keeps two checks from running at the same time.
class AppUpdateChecker {
public:
    static QCoro::Task<void> checkAndPrompt();
    static bool isChecking();
};

} // namespace lirune
