/*
 * Draws named icons as filled outlines taken from an icon font. paint turns the name into a
 * codepoint through a sorted table, fetches that glyph's outline and scales it into the box. The
 * font is loaded on first need, and its outlines are cached in one shared state guarded by a
 * mutex. When the name, the font or the glyph is missing, paint returns false and draws nothing,
 * so the caller can react.
 */
#include "shared/widgets/icon_font.h"

#include <QFont>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

namespace lirune {
namespace {

constexpr double kDesignSize = 24; // the glyphs' design square, in font pixels
const QString kFamily = QStringLiteral("Material Icons");

struct Glyph {
    const char *name;
    char32_t codepoint;
};

// The glyphs the views draw (the font holds some 2,200).
constexpr Glyph kGlyphs[] = {
    {"add", 0xe145},
    {"add_circle_outline", 0xe148},
    {"alternate_email", 0xe0e6},
    {"android", 0xe859},
    {"arrow_back_ios_new", 0xe2ea},
    {"article", 0xef42},
    {"attach_file", 0xe226},
    {"audio_file", 0xeb82},
    {"backspace", 0xe14a},
    {"block", 0xe14b},
    {"broken_image", 0xe3ad},
    {"call", 0xe0b0},
    {"call_end", 0xe0b1},
    {"call_made", 0xe0b2},
    {"call_missed", 0xe0b4},
    {"call_missed_outgoing", 0xe0e4},
    {"call_received", 0xe0b5},
    {"campaign", 0xef49},
    {"card_giftcard", 0xe8f6},
    {"chat_bubble_outline", 0xe0cb},
    {"check", 0xe5ca},
    {"check_circle_outline", 0xe92d},
    {"chevron_right", 0xe5cc},
    {"cleaning_services", 0xf0ff},
    {"close", 0xe5cd},
    {"cloud_queue", 0xe2c2},
    {"computer", 0xe30a},
    {"content_copy", 0xe14d},
    {"copyright", 0xe90c},
    {"crop_square", 0xe3c6},
    {"currency_yuan", 0xeaf9},
    {"delete", 0xe872},
    {"delete_forever", 0xe92b},
    {"delete_outline", 0xe92e},
    {"description", 0xe873},
    {"devices", 0xe1b1},
    {"done_all", 0xe877},
    {"download", 0xf090},
    {"edit", 0xe3c9},
    {"error_outline", 0xe001},
    {"favorite", 0xe87d},
    {"favorite_border", 0xe87e},
    {"folder_open", 0xe2c8},
    {"folder_zip", 0xeb2c},
    {"group", 0xe7ef},
    {"help_outline", 0xe8fd},
    {"hourglass_empty", 0xe88b},
    {"image", 0xe3f4},
    {"info_outline", 0xe88f},
    {"insert_drive_file", 0xe24d},
    {"keyboard", 0xe312},
    {"language", 0xe894},
    {"light_mode", 0xe518},
    {"link", 0xe157},
    {"location_on", 0xe0c8},
    {"lock", 0xe897},
    {"lock_open", 0xe898},
    {"mail_outline", 0xe0e1},
    {"mark_chat_read", 0xf18b},
    {"mark_chat_unread", 0xf189},
    {"mic", 0xe029},
    {"mic_off", 0xe02b},
    {"more_horiz", 0xe5d3},
    {"north_east", 0xf1e1},
    {"notifications_active", 0xe7f7},
    {"notifications_none", 0xe7f5},
    {"notifications_off", 0xe7f6},
    {"open_in_new", 0xe89e},
    {"outlined_flag", 0xe16e},
    {"palette", 0xe40a},
    {"password", 0xf042},
    {"pause", 0xe034},
    {"people", 0xe7fb},
    {"person", 0xe7fd},
    {"person_off", 0xe510},
    {"photo_camera", 0xe412},
    {"photo_library", 0xe413},
    {"picture_as_pdf", 0xe415},
    {"play_arrow", 0xe037},
    {"push_pin", 0xf10d},
    {"qr_code", 0xef6b},
    {"qr_code_scanner", 0xf206},
    {"refresh", 0xe5d5},
    {"remove", 0xe15b},
    {"replay", 0xe042},
    {"reply", 0xe15e},
    {"report", 0xe160},
    {"schedule", 0xe8b5},
    {"search", 0xe8b6},
    {"send", 0xe163},
    {"sentiment_satisfied", 0xe813},
    {"share", 0xe80d},
    {"shortcut", 0xf060},
    {"slideshow", 0xe41b},
    {"smartphone", 0xe32c},
    {"south_west", 0xf1e5},
    {"speed", 0xe9e4},
    {"table_chart", 0xe265},
    {"tag", 0xe9ef},
    {"text_snippet", 0xf1c6},
    {"undo", 0xe166},
    {"verified_user", 0xe8e8},
    {"video_file", 0xeb87},
    {"videocam", 0xe04b},
    {"videocam_off", 0xe04c},
    {"visibility", 0xe8f4},
    {"visibility_off", 0xe8f5},
    {"volume_off", 0xe04f},
    {"volume_up", 0xe050},
    {"warning", 0xe002},
};

// Compares the characters, not the pointers, and ignores the codepoint, so a search key needs only
// a name.
constexpr bool byName(const Glyph &a, const Glyph &b) {
    return std::string_view(a.name) < std::string_view(b.name);
}
// The order is by byte value, where an underscore comes before lowercase letters: "video_file"
// stands before "videocam". A misplaced new entry stops the build, but a duplicate name passes and
// the search finds the first one.
static_assert(std::is_sorted(std::begin(kGlyphs), std::end(kGlyphs), byName),
              "the glyph table is looked up by binary search: keep it sorted by name");

std::optional<char32_t> codepointOf(const char *name) {
    const Glyph key{name, 0};
    const auto it = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), key, byName);
    // The search returns the first entry not below the name, which may be a different one: "calls"
    // would land on "campaign". Hence the second comparison. The name must not be null.
    if (it == std::end(kGlyphs) || std::string_view(it->name) != name) return std::nullopt;
    return it->codepoint;
}

QRawFont loadFont(const QString &file) {
    QRawFont font(file, kDesignSize, QFont::PreferNoHinting);
    // A valid file of another family is refused too, because the codepoints in the table only fit
    // this font.
    if (font.isValid() && font.familyName() == kFamily) return font;
    return {};
}

QRawFont installedFont() {
    QRawFont font = loadFont(IconFont::installedFile());
    if (font.isValid()) return font;
    // Elsewhere on the system: ask fontconfig by family.
    QFont byFamily(kFamily);
    byFamily.setPixelSize(int(kDesignSize));
    font = QRawFont::fromFont(byFamily);
    // Font matching can answer with a substitute when the family isn't installed, so the family
    // name is checked before the font is accepted.
    if (font.isValid() && font.familyName() == kFamily) {
        font.setPixelSize(kDesignSize);
        return font;
    }
    return {};
}

// The loaded font and the outlines taken from it, shared by every thread
// that paints.
struct IconFontState {
    // Guards all the fields below; take it before touching any of them.
    QMutex mutex;
    // Means that a load was tried or a font was set, not that the font is valid.
    bool loaded = false;
    QRawFont font;
    QHash<char32_t, QPainterPath> outlines; // in the 24 × 24 design square
};

IconFontState &state() {
    static IconFontState s;
    return s;
}

// The caller must hold the mutex. A failed search also sets the flag, so a missing font is looked
// for once and not on every paint.
QRawFont &fontLocked(IconFontState &s) {
    if (!s.loaded) {
        s.font = installedFont();
        s.loaded = true;
    }
    return s.font;
}

// Returns a copy of the path, which stays usable after the lock is released, even if useFontFile
// clears the cache meanwhile.
std::optional<QPainterPath> outline(char32_t codepoint) {
    IconFontState &s = state();
    QMutexLocker lock(&s.mutex);
    const QRawFont &font = fontLocked(s);
    if (!font.isValid()) return std::nullopt;
    auto it = s.outlines.constFind(codepoint);
    if (it != s.outlines.constEnd()) return *it;
    const QList<quint32> indexes = font.glyphIndexesForString(QString::fromUcs4(&codepoint, 1));
    // Glyph index 0 is the font's "missing glyph" picture; refusing it keeps an empty box from
    // being drawn as the icon. Such misses aren't cached and are looked up again next time.
    if (indexes.size() != 1 || indexes.front() == 0) return std::nullopt;
    // Glyph outlines stand on the baseline with y upwards negative; the
    // design square's top is one ascent above it.
    QPainterPath path = font.pathForGlyph(indexes.front()).translated(0, font.ascent());
    s.outlines.insert(codepoint, path);
    return path;
}

} // namespace

// May load the font as a side effect when it is the first call to need it.
bool IconFont::available() {
    IconFontState &s = state();
    QMutexLocker lock(&s.mutex);
    return fontLocked(s).isValid();
}

bool IconFont::paint(QPainter &p, const char *glyph, const QRectF &box, const QColor &color) {
    const std::optional<char32_t> codepoint = codepointOf(glyph);
    if (!codepoint) return false;
    const std::optional<QPainterPath> path = outline(*codepoint);
    if (!path) return false;
    // The shorter side sets the scale, so the icon keeps its proportions. A 40 × 32 box gives side
    // 32, a scale of 4/3 and 4 px free at the left and right.
    const double side = std::min(box.width(), box.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The painter applies these steps to the path in reverse: the design square's centre (12, 12)
    // moves to the origin, is scaled there, then moves to the centre of the box.
    p.translate(box.center());
    p.scale(side / kDesignSize, side / kDesignSize);
    p.translate(-kDesignSize / 2, -kDesignSize / 2);
    p.fillPath(*path, color);
    p.restore();
    return true;
}

QString IconFont::installedFile() {
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

void IconFont::useFontFile(const QString &file) {
    IconFontState &s = state();
    QMutexLocker lock(&s.mutex);
    // An empty name or a file that loadFont refuses leaves an invalid font, and paint then returns
    // false.
    s.font = file.isEmpty() ? QRawFont() : loadFont(file);
    // Marks the choice as final, otherwise the next use would replace it with the installed font.
    s.loaded = true;
    // Cached outlines belong to the previous font and would still be drawn in place of the new
    // font's.
    s.outlines.clear();
}

} // namespace lirune
