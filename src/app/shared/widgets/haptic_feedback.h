#pragma once

namespace lirune {

// Direct haptic signals of the signed-out pages and confirmations. A desktop
// has no actuator: the signals are counted (tests read them) and otherwise
// have no effect.
class HapticFeedback {
public:
    enum Kind { lightImpact, mediumImpact, heavyImpact, selectionClick, kindCount };
    static void light() { signal(lightImpact); }
    static void medium() { signal(mediumImpact); }
    static void heavy() { signal(heavyImpact); }
    static void selection() { signal(selectionClick); }
    static void signal(Kind kind);
    static int count(Kind kind);
    static void resetCounts();
};

} // namespace lirune
