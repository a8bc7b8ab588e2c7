/*
 * Counts signals per kind in one process-wide array; values outside the real kinds, kindCount
 * included, are ignored and read as 0.
 */
#include "shared/widgets/haptic_feedback.h"

#include <array>
#include <cstddef>

namespace lirune {
namespace {
std::array<int, HapticFeedback::kindCount> g_counts{};
}

void HapticFeedback::signal(Kind kind) {
    if (kind >= 0 && kind < kindCount) ++g_counts[std::size_t(kind)];
}

int HapticFeedback::count(Kind kind) { return kind >= 0 && kind < kindCount ? g_counts[std::size_t(kind)] : 0; }

void HapticFeedback::resetCounts() { g_counts.fill(0); }

} // namespace lirune
