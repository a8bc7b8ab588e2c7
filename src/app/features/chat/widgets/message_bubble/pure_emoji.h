#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lirune {

// A text made of one to three emoji only: its grapheme clusters, in order.
struct EmojiInfo {
    QStringList clusters;
    int count = 0;
};

// The user-perceived characters of a text (ICU grapheme clusters), so that a
// skin-tone or joined family sequence, a flag or a character with a
// variation selector is one item.
QStringList graphemeClusters(const QString &text);

// Whether one cluster counts as emoji: its first code point lies in one of
// the emoji blocks; what follows in the cluster is not looked at.
bool isEmoji(const QString &cluster);

// The clusters of the trimmed text when it holds one to three clusters that
// all count as emoji; nothing otherwise.
std::optional<EmojiInfo> detectPureEmoji(const QString &text);

} // namespace lirune
