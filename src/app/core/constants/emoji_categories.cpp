/*
 * Supplies two fixed tables: the emojis grouped by category, and a short starting list of recent
 * ones. Each accessor builds its table in a function-local static on the first call and returns a
 * const reference to that same object from then on. The two tables do not depend on each other, so
 * the accessors can be called in either order. C++ makes the first initialisation of such a static
 * thread-safe, and building it on demand means that code running during static initialisation can
 * already use it. Nothing here records which emojis are used; these are constants.
 */
#include "core/constants/emoji_categories.h"

namespace lirune {

// The list runs faces, gestures, animals, food, activities, nature, symbols, and each row carries
// its own EmojiCategory value, so a row can be found by that value instead of by its position. An
// emoji does not identify one category: ⭐, 🌟, ✨, ⚡, 🔥, 💥, 💦 and 💨 are in both nature and symbols,
// and 🏆 and 🥇 are in both activities and symbols. Code that joins the rows, for a search say,
// therefore meets these twice and has to drop the repeats itself if it wants each one once.
const QList<EmojiCategoryInfo> &emojiCategories() {
    // Every row gives the category, a text identifier, one emoji standing for the category, then
    // its emojis in order. The two middle values are both strings, so swapping them would still
    // compile. The single emoji is stored separately because it need not be the first of the list:
    // animals has 🐱 but starts with 🐶, and food has 🍔 but starts with 🍏. Entries are whole
    // strings, not single QChars: ⚽ takes one UTF-16 unit, 😀 takes two as a surrogate pair, and 🕷️
    // takes three with its variation selector. The compiler must read this source as UTF-8 for the
    // literals to come out right.
    static const QList<EmojiCategoryInfo> categories{
        {EmojiCategory::faces, QStringLiteral("emoji_category_faces"), QStringLiteral("😀"),
         QStringList{
             QStringLiteral("😀"), QStringLiteral("😃"), QStringLiteral("😄"), QStringLiteral("😁"), QStringLiteral("😆"), QStringLiteral("😅"), QStringLiteral("🤣"), QStringLiteral("😂"), QStringLiteral("🙂"), QStringLiteral("🙃"),
             QStringLiteral("😉"), QStringLiteral("😊"), QStringLiteral("😇"), QStringLiteral("🥰"), QStringLiteral("😍"), QStringLiteral("🤩"), QStringLiteral("😘"), QStringLiteral("😗"), QStringLiteral("☺️"), QStringLiteral("😚"),
             QStringLiteral("😙"), QStringLiteral("🥲"), QStringLiteral("😋"), QStringLiteral("😛"), QStringLiteral("😜"), QStringLiteral("🤪"), QStringLiteral("😝"), QStringLiteral("🤑"), QStringLiteral("🤗"), QStringLiteral("🤭"),
             QStringLiteral("🤫"), QStringLiteral("🤔"), QStringLiteral("🤐"), QStringLiteral("🤨"), QStringLiteral("😐"), QStringLiteral("😑"), QStringLiteral("😶"), QStringLiteral("😏"), QStringLiteral("😒"), QStringLiteral("🙄"),
             QStringLiteral("😬"), QStringLiteral("🤥"), QStringLiteral("😌"), QStringLiteral("😔"), QStringLiteral("😪"), QStringLiteral("🤤"), QStringLiteral("😴"), QStringLiteral("😷"), QStringLiteral("🤒"), QStringLiteral("🤕"),
             QStringLiteral("🤢"), QStringLiteral("🤮"), QStringLiteral("🤧"), QStringLiteral("🥵"), QStringLiteral("🥶"), QStringLiteral("🥴"), QStringLiteral("😵"), QStringLiteral("🤯"), QStringLiteral("🤠"), QStringLiteral("🥳"),
             QStringLiteral("😎"), QStringLiteral("🤓"), QStringLiteral("🧐"), QStringLiteral("😕"), QStringLiteral("😟"), QStringLiteral("🙁"), QStringLiteral("☹️"), QStringLiteral("😮"), QStringLiteral("😯"), QStringLiteral("😲"),
             QStringLiteral("😳"), QStringLiteral("🥺"), QStringLiteral("😦"), QStringLiteral("😧"), QStringLiteral("😨"), QStringLiteral("😰"), QStringLiteral("😥"), QStringLiteral("😢"), QStringLiteral("😭"), QStringLiteral("😱"),
             QStringLiteral("😖"), QStringLiteral("😣"), QStringLiteral("😞"), QStringLiteral("😓"), QStringLiteral("😩"), QStringLiteral("😫"), QStringLiteral("🥱"), QStringLiteral("😤"), QStringLiteral("😡"), QStringLiteral("😠"),
             QStringLiteral("🤬"), QStringLiteral("😈"), QStringLiteral("👿"), QStringLiteral("💀"), QStringLiteral("👻"), QStringLiteral("👽"), QStringLiteral("🤡"), QStringLiteral("😺"), QStringLiteral("😸"), QStringLiteral("😹")}},
        {EmojiCategory::gestures, QStringLiteral("emoji_category_gestures"), QStringLiteral("👍"),
         QStringList{
             QStringLiteral("👍"), QStringLiteral("👎"), QStringLiteral("👌"), QStringLiteral("🤌"), QStringLiteral("🤏"), QStringLiteral("✌️"), QStringLiteral("🤞"), QStringLiteral("🤟"), QStringLiteral("🤘"), QStringLiteral("🤙"),
             QStringLiteral("👈"), QStringLiteral("👉"), QStringLiteral("👆"), QStringLiteral("👇"), QStringLiteral("☝️"), QStringLiteral("✋"), QStringLiteral("🤚"), QStringLiteral("🖐️"), QStringLiteral("🖖"), QStringLiteral("👋"),
             QStringLiteral("🤝"), QStringLiteral("👏"), QStringLiteral("🙌"), QStringLiteral("👐"), QStringLiteral("🤲"), QStringLiteral("🙏"), QStringLiteral("✍️"), QStringLiteral("💅"), QStringLiteral("🤳"), QStringLiteral("💪"),
             QStringLiteral("🦾"), QStringLiteral("🦵"), QStringLiteral("🦶"), QStringLiteral("👂"), QStringLiteral("👃"), QStringLiteral("🧠"), QStringLiteral("👀"), QStringLiteral("👁️"), QStringLiteral("👅"), QStringLiteral("👄")}},
        {EmojiCategory::animals, QStringLiteral("emoji_category_animals"), QStringLiteral("🐱"),
         QStringList{
             QStringLiteral("🐶"), QStringLiteral("🐱"), QStringLiteral("🐭"), QStringLiteral("🐹"), QStringLiteral("🐰"), QStringLiteral("🦊"), QStringLiteral("🐻"), QStringLiteral("🐼"), QStringLiteral("🐨"), QStringLiteral("🐯"),
             QStringLiteral("🦁"), QStringLiteral("🐮"), QStringLiteral("🐷"), QStringLiteral("🐸"), QStringLiteral("🐵"), QStringLiteral("🙈"), QStringLiteral("🙉"), QStringLiteral("🙊"), QStringLiteral("🐒"), QStringLiteral("🐔"),
             QStringLiteral("🐧"), QStringLiteral("🐦"), QStringLiteral("🐤"), QStringLiteral("🐣"), QStringLiteral("🐥"), QStringLiteral("🦆"), QStringLiteral("🦅"), QStringLiteral("🦉"), QStringLiteral("🦇"), QStringLiteral("🐺"),
             QStringLiteral("🐗"), QStringLiteral("🐴"), QStringLiteral("🦄"), QStringLiteral("🐝"), QStringLiteral("🐛"), QStringLiteral("🦋"), QStringLiteral("🐌"), QStringLiteral("🐞"), QStringLiteral("🐜"), QStringLiteral("🦗"),
             QStringLiteral("🕷️"), QStringLiteral("🦂"), QStringLiteral("🐢"), QStringLiteral("🐍"), QStringLiteral("🦎"), QStringLiteral("🐙"), QStringLiteral("🦑"), QStringLiteral("🦐"), QStringLiteral("🦀"), QStringLiteral("🐡"),
             QStringLiteral("🐠"), QStringLiteral("🐟"), QStringLiteral("🐬"), QStringLiteral("🐳"), QStringLiteral("🐋"), QStringLiteral("🦈"), QStringLiteral("🐊"), QStringLiteral("🐅"), QStringLiteral("🐆"), QStringLiteral("🦓"),
             QStringLiteral("🦍"), QStringLiteral("🐘"), QStringLiteral("🦏"), QStringLiteral("🐪"), QStringLiteral("🐫"), QStringLiteral("🦒"), QStringLiteral("🐃"), QStringLiteral("🐄"), QStringLiteral("🐎"), QStringLiteral("🐖"),
             QStringLiteral("🐑"), QStringLiteral("🐐"), QStringLiteral("🦌"), QStringLiteral("🐕"), QStringLiteral("🐩"), QStringLiteral("🐈"), QStringLiteral("🐓"), QStringLiteral("🦃"), QStringLiteral("🕊️"), QStringLiteral("🐇")}},
        {EmojiCategory::food, QStringLiteral("emoji_category_food"), QStringLiteral("🍔"),
         QStringList{
             QStringLiteral("🍏"), QStringLiteral("🍎"), QStringLiteral("🍐"), QStringLiteral("🍊"), QStringLiteral("🍋"), QStringLiteral("🍌"), QStringLiteral("🍉"), QStringLiteral("🍇"), QStringLiteral("🍓"), QStringLiteral("🫐"),
             QStringLiteral("🍈"), QStringLiteral("🍒"), QStringLiteral("🍑"), QStringLiteral("🥭"), QStringLiteral("🍍"), QStringLiteral("🥥"), QStringLiteral("🥝"), QStringLiteral("🍅"), QStringLiteral("🍆"), QStringLiteral("🥑"),
             QStringLiteral("🥦"), QStringLiteral("🥬"), QStringLiteral("🥒"), QStringLiteral("🌶️"), QStringLiteral("🌽"), QStringLiteral("🥕"), QStringLiteral("🧄"), QStringLiteral("🧅"), QStringLiteral("🥔"), QStringLiteral("🍠"),
             QStringLiteral("🥐"), QStringLiteral("🍞"), QStringLiteral("🥖"), QStringLiteral("🥨"), QStringLiteral("🧀"), QStringLiteral("🥚"), QStringLiteral("🍳"), QStringLiteral("🧈"), QStringLiteral("🥞"), QStringLiteral("🧇"),
             QStringLiteral("🥓"), QStringLiteral("🍔"), QStringLiteral("🍟"), QStringLiteral("🍕"), QStringLiteral("🌭"), QStringLiteral("🥪"), QStringLiteral("🌮"), QStringLiteral("🌯"), QStringLiteral("🥙"), QStringLiteral("🍜"),
             QStringLiteral("🍝"), QStringLiteral("🍣"), QStringLiteral("🍱"), QStringLiteral("🍛"), QStringLiteral("🍚"), QStringLiteral("🍙"), QStringLiteral("🍘"), QStringLiteral("🍥"), QStringLiteral("🥟"), QStringLiteral("🍤"),
             QStringLiteral("🍦"), QStringLiteral("🍰"), QStringLiteral("🎂"), QStringLiteral("🍮"), QStringLiteral("🍭"), QStringLiteral("🍬"), QStringLiteral("🍫"), QStringLiteral("🍿"), QStringLiteral("🍩"), QStringLiteral("🍪"),
             QStringLiteral("☕"), QStringLiteral("🍵"), QStringLiteral("🧋"), QStringLiteral("🥤"), QStringLiteral("🍶"), QStringLiteral("🍺"), QStringLiteral("🍻"), QStringLiteral("🥂"), QStringLiteral("🍷"), QStringLiteral("🥃")}},
        {EmojiCategory::activities, QStringLiteral("emoji_category_activities"), QStringLiteral("⚽"),
         QStringList{
             QStringLiteral("⚽"), QStringLiteral("🏀"), QStringLiteral("🏈"), QStringLiteral("⚾"), QStringLiteral("🥎"), QStringLiteral("🎾"), QStringLiteral("🏐"), QStringLiteral("🏉"), QStringLiteral("🥏"), QStringLiteral("🎱"),
             QStringLiteral("🪀"), QStringLiteral("🏓"), QStringLiteral("🏸"), QStringLiteral("🏒"), QStringLiteral("🏑"), QStringLiteral("🥍"), QStringLiteral("🏏"), QStringLiteral("🥅"), QStringLiteral("⛳"), QStringLiteral("🪁"),
             QStringLiteral("🏹"), QStringLiteral("🎣"), QStringLiteral("🤿"), QStringLiteral("🥊"), QStringLiteral("🥋"), QStringLiteral("🎽"), QStringLiteral("🛹"), QStringLiteral("🛼"), QStringLiteral("🛷"), QStringLiteral("⛸️"),
             QStringLiteral("🥌"), QStringLiteral("🎿"), QStringLiteral("⛷️"), QStringLiteral("🏂"), QStringLiteral("🏋️"), QStringLiteral("🤼"), QStringLiteral("🤸"), QStringLiteral("⛹️"), QStringLiteral("🤺"), QStringLiteral("🏆"),
             QStringLiteral("🥇"), QStringLiteral("🥈"), QStringLiteral("🥉"), QStringLiteral("🏅"), QStringLiteral("🎖️"), QStringLiteral("🎗️"), QStringLiteral("🎫"), QStringLiteral("🎟️"), QStringLiteral("🎪"), QStringLiteral("🎲"),
             QStringLiteral("🎯"), QStringLiteral("🎳"), QStringLiteral("🎮"), QStringLiteral("🕹️"), QStringLiteral("🎰"), QStringLiteral("🧩"), QStringLiteral("🎨"), QStringLiteral("🎬"), QStringLiteral("🎤"), QStringLiteral("🎧")}},
        {EmojiCategory::nature, QStringLiteral("emoji_category_nature"), QStringLiteral("🌿"),
         QStringList{
             QStringLiteral("🌸"), QStringLiteral("💮"), QStringLiteral("🏵️"), QStringLiteral("🌹"), QStringLiteral("🥀"), QStringLiteral("🌺"), QStringLiteral("🌻"), QStringLiteral("🌼"), QStringLiteral("🌷"), QStringLiteral("🌱"),
             QStringLiteral("🌿"), QStringLiteral("☘️"), QStringLiteral("🍀"), QStringLiteral("🍁"), QStringLiteral("🍂"), QStringLiteral("🍃"), QStringLiteral("🌾"), QStringLiteral("🌵"), QStringLiteral("🌴"), QStringLiteral("🌳"),
             QStringLiteral("🌲"), QStringLiteral("🪴"), QStringLiteral("🌍"), QStringLiteral("🌎"), QStringLiteral("🌏"), QStringLiteral("🌕"), QStringLiteral("🌙"), QStringLiteral("⭐"), QStringLiteral("🌟"), QStringLiteral("✨"),
             QStringLiteral("⚡"), QStringLiteral("☄️"), QStringLiteral("💥"), QStringLiteral("🔥"), QStringLiteral("🌈"), QStringLiteral("☀️"), QStringLiteral("⛅"), QStringLiteral("☁️"), QStringLiteral("🌧️"), QStringLiteral("⛈️"),
             QStringLiteral("❄️"), QStringLiteral("☃️"), QStringLiteral("⛄"), QStringLiteral("🌬️"), QStringLiteral("💨"), QStringLiteral("💧"), QStringLiteral("💦"), QStringLiteral("🌊"), QStringLiteral("🫧"), QStringLiteral("🌪️")}},
        {EmojiCategory::symbols, QStringLiteral("emoji_category_symbols"), QStringLiteral("❤️"),
         QStringList{
             QStringLiteral("❤️"), QStringLiteral("🧡"), QStringLiteral("💛"), QStringLiteral("💚"), QStringLiteral("💙"), QStringLiteral("💜"), QStringLiteral("🖤"), QStringLiteral("🤍"), QStringLiteral("🤎"), QStringLiteral("💔"),
             QStringLiteral("❣️"), QStringLiteral("💕"), QStringLiteral("💞"), QStringLiteral("💓"), QStringLiteral("💗"), QStringLiteral("💖"), QStringLiteral("💘"), QStringLiteral("💝"), QStringLiteral("💟"), QStringLiteral("♥️"),
             QStringLiteral("💯"), QStringLiteral("💢"), QStringLiteral("💥"), QStringLiteral("💫"), QStringLiteral("💦"), QStringLiteral("💨"), QStringLiteral("🕳️"), QStringLiteral("💬"), QStringLiteral("💭"), QStringLiteral("💤"),
             QStringLiteral("⭐"), QStringLiteral("🌟"), QStringLiteral("✨"), QStringLiteral("⚡"), QStringLiteral("🔥"), QStringLiteral("🎉"), QStringLiteral("🎊"), QStringLiteral("🎈"), QStringLiteral("🎁"), QStringLiteral("🎀"),
             QStringLiteral("🏆"), QStringLiteral("🥇"), QStringLiteral("🚀"), QStringLiteral("👑"), QStringLiteral("💎"), QStringLiteral("🔔"), QStringLiteral("🎵"), QStringLiteral("🎶"), QStringLiteral("✅"), QStringLiteral("❌")}},
    };
    // The reference stays valid until static objects are destroyed at exit, so callers may keep it
    // but should not use it from destructors that run later than that. Iterating through the const
    // reference copies nothing. Storing the result in a QList by value is cheap as well, because
    // Qt containers share their data until one copy is modified; such a change detaches the copy
    // and leaves this table as it was.
    return categories;
}

// A flat list without category information, in a fixed order that starts with 👍 and ends with 😅.
// Each of its entries also occurs in the category table, so a default is also found by browsing: 👍
// under gestures, 😂 under faces, 🎉 under symbols. Nothing enforces this link, so whoever removes
// an emoji from the categories or adds one here has to keep the two in step by hand.
const QStringList &defaultRecentEmojis() {
    // The entries are distinct, which matters to code that looks an emoji up by value or treats
    // the list as a set. QString comparison is exact, so the spelling must match the category
    // table as well: ❤️ is the heart character followed by a variation selector, two UTF-16 units,
    // and does not equal the bare one-unit heart even where the two look alike on screen. Keep the
    // selector when editing or pasting entries.
    static const QStringList defaults{QStringLiteral("👍"), QStringLiteral("😂"), QStringLiteral("❤️"), QStringLiteral("😎"), QStringLiteral("🤔"), QStringLiteral("🔥"), QStringLiteral("🎉"), QStringLiteral("😍"), QStringLiteral("✨"), QStringLiteral("👏"), QStringLiteral("🙏"), QStringLiteral("😅")};
    // Being const, the shared list cannot serve as the working list of recent emojis. A caller
    // that wants to reorder or extend it takes a copy, and the next call still returns the
    // untouched defaults.
    return defaults;
}

} // namespace lirune
