#include "core/constants/emoji_categories.h"

namespace lirune {

const QList<EmojiCategoryInfo> &emojiCategories() {
    static const QList<EmojiCategoryInfo> categories{
        {EmojiCategory::faces, QStringLiteral("笑脸"), QStringLiteral("😀"),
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
        {EmojiCategory::gestures, QStringLiteral("手势"), QStringLiteral("👍"),
         QStringList{
             QStringLiteral("👍"), QStringLiteral("👎"), QStringLiteral("👌"), QStringLiteral("🤌"), QStringLiteral("🤏"), QStringLiteral("✌️"), QStringLiteral("🤞"), QStringLiteral("🤟"), QStringLiteral("🤘"), QStringLiteral("🤙"),
             QStringLiteral("👈"), QStringLiteral("👉"), QStringLiteral("👆"), QStringLiteral("👇"), QStringLiteral("☝️"), QStringLiteral("✋"), QStringLiteral("🤚"), QStringLiteral("🖐️"), QStringLiteral("🖖"), QStringLiteral("👋"),
             QStringLiteral("🤝"), QStringLiteral("👏"), QStringLiteral("🙌"), QStringLiteral("👐"), QStringLiteral("🤲"), QStringLiteral("🙏"), QStringLiteral("✍️"), QStringLiteral("💅"), QStringLiteral("🤳"), QStringLiteral("💪"),
             QStringLiteral("🦾"), QStringLiteral("🦵"), QStringLiteral("🦶"), QStringLiteral("👂"), QStringLiteral("👃"), QStringLiteral("🧠"), QStringLiteral("👀"), QStringLiteral("👁️"), QStringLiteral("👅"), QStringLiteral("👄")}},
        {EmojiCategory::animals, QStringLiteral("动物"), QStringLiteral("🐱"),
         QStringList{
             QStringLiteral("🐶"), QStringLiteral("🐱"), QStringLiteral("🐭"), QStringLiteral("🐹"), QStringLiteral("🐰"), QStringLiteral("🦊"), QStringLiteral("🐻"), QStringLiteral("🐼"), QStringLiteral("🐨"), QStringLiteral("🐯"),
             QStringLiteral("🦁"), QStringLiteral("🐮"), QStringLiteral("🐷"), QStringLiteral("🐸"), QStringLiteral("🐵"), QStringLiteral("🙈"), QStringLiteral("🙉"), QStringLiteral("🙊"), QStringLiteral("🐒"), QStringLiteral("🐔"),
             QStringLiteral("🐧"), QStringLiteral("🐦"), QStringLiteral("🐤"), QStringLiteral("🐣"), QStringLiteral("🐥"), QStringLiteral("🦆"), QStringLiteral("🦅"), QStringLiteral("🦉"), QStringLiteral("🦇"), QStringLiteral("🐺"),
             QStringLiteral("🐗"), QStringLiteral("🐴"), QStringLiteral("🦄"), QStringLiteral("🐝"), QStringLiteral("🐛"), QStringLiteral("🦋"), QStringLiteral("🐌"), QStringLiteral("🐞"), QStringLiteral("🐜"), QStringLiteral("🦗"),
             QStringLiteral("🕷️"), QStringLiteral("🦂"), QStringLiteral("🐢"), QStringLiteral("🐍"), QStringLiteral("🦎"), QStringLiteral("🐙"), QStringLiteral("🦑"), QStringLiteral("🦐"), QStringLiteral("🦀"), QStringLiteral("🐡"),
             QStringLiteral("🐠"), QStringLiteral("🐟"), QStringLiteral("🐬"), QStringLiteral("🐳"), QStringLiteral("🐋"), QStringLiteral("🦈"), QStringLiteral("🐊"), QStringLiteral("🐅"), QStringLiteral("🐆"), QStringLiteral("🦓"),
             QStringLiteral("🦍"), QStringLiteral("🐘"), QStringLiteral("🦏"), QStringLiteral("🐪"), QStringLiteral("🐫"), QStringLiteral("🦒"), QStringLiteral("🐃"), QStringLiteral("🐄"), QStringLiteral("🐎"), QStringLiteral("🐖"),
             QStringLiteral("🐑"), QStringLiteral("🐐"), QStringLiteral("🦌"), QStringLiteral("🐕"), QStringLiteral("🐩"), QStringLiteral("🐈"), QStringLiteral("🐓"), QStringLiteral("🦃"), QStringLiteral("🕊️"), QStringLiteral("🐇")}},
        {EmojiCategory::food, QStringLiteral("美食"), QStringLiteral("🍔"),
         QStringList{
             QStringLiteral("🍏"), QStringLiteral("🍎"), QStringLiteral("🍐"), QStringLiteral("🍊"), QStringLiteral("🍋"), QStringLiteral("🍌"), QStringLiteral("🍉"), QStringLiteral("🍇"), QStringLiteral("🍓"), QStringLiteral("🫐"),
             QStringLiteral("🍈"), QStringLiteral("🍒"), QStringLiteral("🍑"), QStringLiteral("🥭"), QStringLiteral("🍍"), QStringLiteral("🥥"), QStringLiteral("🥝"), QStringLiteral("🍅"), QStringLiteral("🍆"), QStringLiteral("🥑"),
             QStringLiteral("🥦"), QStringLiteral("🥬"), QStringLiteral("🥒"), QStringLiteral("🌶️"), QStringLiteral("🌽"), QStringLiteral("🥕"), QStringLiteral("🧄"), QStringLiteral("🧅"), QStringLiteral("🥔"), QStringLiteral("🍠"),
             QStringLiteral("🥐"), QStringLiteral("🍞"), QStringLiteral("🥖"), QStringLiteral("🥨"), QStringLiteral("🧀"), QStringLiteral("🥚"), QStringLiteral("🍳"), QStringLiteral("🧈"), QStringLiteral("🥞"), QStringLiteral("🧇"),
             QStringLiteral("🥓"), QStringLiteral("🍔"), QStringLiteral("🍟"), QStringLiteral("🍕"), QStringLiteral("🌭"), QStringLiteral("🥪"), QStringLiteral("🌮"), QStringLiteral("🌯"), QStringLiteral("🥙"), QStringLiteral("🍜"),
             QStringLiteral("🍝"), QStringLiteral("🍣"), QStringLiteral("🍱"), QStringLiteral("🍛"), QStringLiteral("🍚"), QStringLiteral("🍙"), QStringLiteral("🍘"), QStringLiteral("🍥"), QStringLiteral("🥟"), QStringLiteral("🍤"),
             QStringLiteral("🍦"), QStringLiteral("🍰"), QStringLiteral("🎂"), QStringLiteral("🍮"), QStringLiteral("🍭"), QStringLiteral("🍬"), QStringLiteral("🍫"), QStringLiteral("🍿"), QStringLiteral("🍩"), QStringLiteral("🍪"),
             QStringLiteral("☕"), QStringLiteral("🍵"), QStringLiteral("🧋"), QStringLiteral("🥤"), QStringLiteral("🍶"), QStringLiteral("🍺"), QStringLiteral("🍻"), QStringLiteral("🥂"), QStringLiteral("🍷"), QStringLiteral("🥃")}},
        {EmojiCategory::activities, QStringLiteral("活动"), QStringLiteral("⚽"),
         QStringList{
             QStringLiteral("⚽"), QStringLiteral("🏀"), QStringLiteral("🏈"), QStringLiteral("⚾"), QStringLiteral("🥎"), QStringLiteral("🎾"), QStringLiteral("🏐"), QStringLiteral("🏉"), QStringLiteral("🥏"), QStringLiteral("🎱"),
             QStringLiteral("🪀"), QStringLiteral("🏓"), QStringLiteral("🏸"), QStringLiteral("🏒"), QStringLiteral("🏑"), QStringLiteral("🥍"), QStringLiteral("🏏"), QStringLiteral("🥅"), QStringLiteral("⛳"), QStringLiteral("🪁"),
             QStringLiteral("🏹"), QStringLiteral("🎣"), QStringLiteral("🤿"), QStringLiteral("🥊"), QStringLiteral("🥋"), QStringLiteral("🎽"), QStringLiteral("🛹"), QStringLiteral("🛼"), QStringLiteral("🛷"), QStringLiteral("⛸️"),
             QStringLiteral("🥌"), QStringLiteral("🎿"), QStringLiteral("⛷️"), QStringLiteral("🏂"), QStringLiteral("🏋️"), QStringLiteral("🤼"), QStringLiteral("🤸"), QStringLiteral("⛹️"), QStringLiteral("🤺"), QStringLiteral("🏆"),
             QStringLiteral("🥇"), QStringLiteral("🥈"), QStringLiteral("🥉"), QStringLiteral("🏅"), QStringLiteral("🎖️"), QStringLiteral("🎗️"), QStringLiteral("🎫"), QStringLiteral("🎟️"), QStringLiteral("🎪"), QStringLiteral("🎲"),
             QStringLiteral("🎯"), QStringLiteral("🎳"), QStringLiteral("🎮"), QStringLiteral("🕹️"), QStringLiteral("🎰"), QStringLiteral("🧩"), QStringLiteral("🎨"), QStringLiteral("🎬"), QStringLiteral("🎤"), QStringLiteral("🎧")}},
        {EmojiCategory::nature, QStringLiteral("自然"), QStringLiteral("🌿"),
         QStringList{
             QStringLiteral("🌸"), QStringLiteral("💮"), QStringLiteral("🏵️"), QStringLiteral("🌹"), QStringLiteral("🥀"), QStringLiteral("🌺"), QStringLiteral("🌻"), QStringLiteral("🌼"), QStringLiteral("🌷"), QStringLiteral("🌱"),
             QStringLiteral("🌿"), QStringLiteral("☘️"), QStringLiteral("🍀"), QStringLiteral("🍁"), QStringLiteral("🍂"), QStringLiteral("🍃"), QStringLiteral("🌾"), QStringLiteral("🌵"), QStringLiteral("🌴"), QStringLiteral("🌳"),
             QStringLiteral("🌲"), QStringLiteral("🪴"), QStringLiteral("🌍"), QStringLiteral("🌎"), QStringLiteral("🌏"), QStringLiteral("🌕"), QStringLiteral("🌙"), QStringLiteral("⭐"), QStringLiteral("🌟"), QStringLiteral("✨"),
             QStringLiteral("⚡"), QStringLiteral("☄️"), QStringLiteral("💥"), QStringLiteral("🔥"), QStringLiteral("🌈"), QStringLiteral("☀️"), QStringLiteral("⛅"), QStringLiteral("☁️"), QStringLiteral("🌧️"), QStringLiteral("⛈️"),
             QStringLiteral("❄️"), QStringLiteral("☃️"), QStringLiteral("⛄"), QStringLiteral("🌬️"), QStringLiteral("💨"), QStringLiteral("💧"), QStringLiteral("💦"), QStringLiteral("🌊"), QStringLiteral("🫧"), QStringLiteral("🌪️")}},
        {EmojiCategory::symbols, QStringLiteral("符号"), QStringLiteral("❤️"),
         QStringList{
             QStringLiteral("❤️"), QStringLiteral("🧡"), QStringLiteral("💛"), QStringLiteral("💚"), QStringLiteral("💙"), QStringLiteral("💜"), QStringLiteral("🖤"), QStringLiteral("🤍"), QStringLiteral("🤎"), QStringLiteral("💔"),
             QStringLiteral("❣️"), QStringLiteral("💕"), QStringLiteral("💞"), QStringLiteral("💓"), QStringLiteral("💗"), QStringLiteral("💖"), QStringLiteral("💘"), QStringLiteral("💝"), QStringLiteral("💟"), QStringLiteral("♥️"),
             QStringLiteral("💯"), QStringLiteral("💢"), QStringLiteral("💥"), QStringLiteral("💫"), QStringLiteral("💦"), QStringLiteral("💨"), QStringLiteral("🕳️"), QStringLiteral("💬"), QStringLiteral("💭"), QStringLiteral("💤"),
             QStringLiteral("⭐"), QStringLiteral("🌟"), QStringLiteral("✨"), QStringLiteral("⚡"), QStringLiteral("🔥"), QStringLiteral("🎉"), QStringLiteral("🎊"), QStringLiteral("🎈"), QStringLiteral("🎁"), QStringLiteral("🎀"),
             QStringLiteral("🏆"), QStringLiteral("🥇"), QStringLiteral("🚀"), QStringLiteral("👑"), QStringLiteral("💎"), QStringLiteral("🔔"), QStringLiteral("🎵"), QStringLiteral("🎶"), QStringLiteral("✅"), QStringLiteral("❌")}},
    };
    return categories;
}

const QStringList &defaultRecentEmojis() {
    static const QStringList defaults{QStringLiteral("👍"), QStringLiteral("😂"), QStringLiteral("❤️"), QStringLiteral("😎"), QStringLiteral("🤔"), QStringLiteral("🔥"), QStringLiteral("🎉"), QStringLiteral("😍"), QStringLiteral("✨"), QStringLiteral("👏"), QStringLiteral("🙏"), QStringLiteral("😅")};
    return defaults;
}

} // namespace lirune
