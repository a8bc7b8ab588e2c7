#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace lirune {

// The two colours of a placeholder or profile gradient (top left to bottom right).
struct AvatarGradient {
    QColor first;
    QColor second;
    bool operator==(const AvatarGradient &o) const { return first == o.first && second == o.second; }
};

// The colours every user, group and channel is drawn with: a colour per id
// for avatar placeholders, and the name colour and profile background a user
// picks, carried by the style string ("bg:3,name:5"; either token may be
// missing, order free).
class AvatarPalette {
public:
    static const std::array<QRgb, 8> idColors;
    static const std::array<QRgb, 12> nameColors;
    static const std::array<std::array<QRgb, 2>, 8> backgroundPresets;

    // 30-bit one-at-a-time hash of the UTF-16 code units; never 0.
    static quint32 hashId(QStringView id);
    // 0xFF65AADD for the empty id; otherwise idColors[hash % 8].
    static QColor colorForId(const QString &id);

    // The integer after the first "name:" / "bg:" token, or nothing. An empty
    // style counts as none.
    static std::optional<qint64> nameIndex(const QString &style);
    static std::optional<qint64> bgIndex(const QString &style);
    // The chosen name colour (index clamped to 0..11), or nothing.
    static std::optional<QColor> nameColor(const QString &style);
    // The chosen profile background (clamped to 0..7), preset 0 without one.
    static AvatarGradient profileBackground(const QString &style);
    // Placeholder gradient: the chosen background preset when the style has
    // one, else colorForId(id) and the same colour at 0.82 opacity.
    static AvatarGradient backgroundGradient(const QString &id, const QString &style);

private:
    static std::optional<qint64> parseIndex(const QString &style, QStringView prefix);
};

} // namespace lirune
