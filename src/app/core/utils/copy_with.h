#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace lirune {

// Helpers of copyWith on immutable items: a change that is set replaces the
// field, an unset one keeps it.
template <typename T>
void applyChange(T &field, const std::optional<T> &change) {
    if (change) field = *change;
}
template <typename T>
void applyChange(std::optional<T> &field, const std::optional<T> &change) {
    if (change) field = *change;
}

// The hash of an optional text (none hashes apart from the empty text).
inline size_t qHashOptional(const std::optional<QString> &text) { return text ? qHash(*text) : size_t(0x9e3779b9); }

} // namespace lirune
