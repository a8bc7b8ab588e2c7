#include "app_update_checker.h"

namespace lirune {
namespace {
bool g_checking = false;
}

QCoro::Task<void> AppUpdateChecker::checkAndPrompt() {
    if (g_checking) co_return;
    g_checking = true;
    // Nothing to compare or prompt for here; the flag guards re-entry.
    g_checking = false;
    co_return;
}

bool AppUpdateChecker::isChecking() { return g_checking; }

} // namespace lirune
