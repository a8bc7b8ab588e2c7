#include "shared/widgets/avatar_palette.h"

#include "core/utils/hash.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace lirune {

const std::array<QRgb, 8> AvatarPalette::idColors = {0xFFE17076, 0xFFECA749, 0xFF7BC862, 0xFF65AADD,
                                                     0xFFA695E7, 0xFFEE7AAE, 0xFF6EC9CB, 0xFFFAA774};

const std::array<QRgb, 12> AvatarPalette::nameColors = {0xFF3390EC, 0xFF4FAE4E, 0xFFF5A623, 0xFFE05656,
                                                        0xFF9B7CE0, 0xFF50B6C5, 0xFFFF7EB3, 0xFF7D8B99,
                                                        0xFF2BB6A3, 0xFF7E57C2, 0xFFEC8B5E, 0xFF5C6BC0};

const std::array<std::array<QRgb, 2>, 8> AvatarPalette::backgroundPresets = {{
    {0xFF5B9EE1, 0xFF2575BC},
    {0xFF43C6AC, 0xFF1D976C},
    {0xFFFFB347, 0xFFFF8008},
    {0xFFFF6B6B, 0xFFEE0979},
    {0xFFA18CD1, 0xFF6A3093},
    {0xFF4ECDC4, 0xFF009688},
    {0xFFFF9A9E, 0xFFF77FBE},
    {0xFF8E9AAF, 0xFF5C6B7A},
}};

quint32 AvatarPalette::hashId(QStringView id) { return textHash30(id); }

QColor AvatarPalette::colorForId(const QString &id) {
    if (id.isEmpty()) return QColor::fromRgba(0xFF65AADD);
    return QColor::fromRgba(idColors[hashId(id) % idColors.size()]);
}

std::optional<qint64> AvatarPalette::parseIndex(const QString &style, QStringView prefix) {
    if (style.isEmpty()) return std::nullopt;
    const QStringList tokens = style.split(QLatin1Char(','));
    for (const QString &token : tokens) {
        if (!token.startsWith(prefix)) continue;
        // The first token with the prefix decides; later ones are not looked at.
        QString rest = token.mid(prefix.size()).trimmed();
        if (rest.startsWith(QLatin1Char('+'))) rest.remove(0, 1);
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('+'))) return std::nullopt;
        const bool negative = rest.startsWith(QLatin1Char('-'));
        const QStringView digits = QStringView(rest).mid(negative ? 1 : 0);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            })) {
            return std::nullopt;
        }
        bool ok = false;
        const qint64 value = rest.toLongLong(&ok);
        if (ok) return value;
        // Too many digits for 64 bits: still an integer, far out of range.
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return std::nullopt;
}

std::optional<qint64> AvatarPalette::nameIndex(const QString &style) { return parseIndex(style, u"name:"); }

std::optional<qint64> AvatarPalette::bgIndex(const QString &style) { return parseIndex(style, u"bg:"); }

std::optional<QColor> AvatarPalette::nameColor(const QString &style) {
    const auto i = nameIndex(style);
    if (!i) return std::nullopt;
    return QColor::fromRgba(nameColors[size_t(std::clamp<qint64>(*i, 0, qint64(nameColors.size()) - 1))]);
}

static AvatarGradient preset(qint64 index) {
    const auto &p = AvatarPalette::backgroundPresets[size_t(std::clamp<qint64>(index, 0, 7))];
    return {QColor::fromRgba(p[0]), QColor::fromRgba(p[1])};
}

AvatarGradient AvatarPalette::profileBackground(const QString &style) { return preset(bgIndex(style).value_or(0)); }

AvatarGradient AvatarPalette::backgroundGradient(const QString &id, const QString &style) {
    if (const auto i = bgIndex(style)) return preset(*i);
    const QColor base = colorForId(id);
    QColor faded = base;
    faded.setAlphaF(0.82);
    return {base, faded};
}

} // namespace lirune
