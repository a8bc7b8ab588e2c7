#pragma once

#include <QString>
#include <optional>

namespace lirune::user_style {

inline constexpr int kBackgroundCount = 8;
inline constexpr int kNameColorCount = 12;

// The two picks of the personalization page, read from a user's style
// string as the page reads it: every "bg:" and "name:" token is walked, a
// later one of the same kind overrides an earlier one, a rest that is not an
// integer counts as 0, and both are clamped (0..7, 0..11). The views read the
// first token only (AvatarPalette); the page keeps its own reading.
struct Picks {
    int background = 0;
    int nameColor = 0;
    bool operator==(const Picks &) const = default;
};
Picks readPicks(const std::optional<QString> &style);

// The written form: "bg:" N ",name:" M, always both tokens, no blanks.
QString write(const Picks &picks);

} // namespace lirune::user_style
