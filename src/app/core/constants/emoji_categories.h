#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lirune {

// The built-in emoji set of the emoji panel, category by category. Texts are
// kept exactly as drawn, variation selectors included.
enum class EmojiCategory { faces, gestures, animals, food, activities, nature, symbols };

struct EmojiCategoryInfo {
    EmojiCategory category;
    QString labelKey; // the key of the section title in the text table
    QString symbol; // shown on the category's navigation button
    QStringList emojis;
};

// The seven categories in order.
const QList<EmojiCategoryInfo> &emojiCategories();

// The recently used list when nothing is stored yet.
const QStringList &defaultRecentEmojis();

} // namespace lirune
