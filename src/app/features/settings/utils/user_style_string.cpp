#include "features/settings/utils/user_style_string.h"

#include <QStringList>
#include <algorithm>

namespace lirune::user_style {

namespace {

qint64 userStyleNumber(QStringView rest) {
    bool ok = false;
    const qint64 n = rest.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

Picks readPicks(const std::optional<QString> &style) {
    qint64 background = 0, name = 0;
    if (style && !style->isEmpty()) {
        for (const QString &token : style->split(QLatin1Char(','))) {
            if (token.startsWith(QLatin1String("bg:"))) background = userStyleNumber(QStringView(token).mid(3));
            else if (token.startsWith(QLatin1String("name:"))) name = userStyleNumber(QStringView(token).mid(5));
        }
    }
    return {int(std::clamp<qint64>(background, 0, kBackgroundCount - 1)),
            int(std::clamp<qint64>(name, 0, kNameColorCount - 1))};
}

QString write(const Picks &picks) {
    return QStringLiteral("bg:%1,name:%2").arg(picks.background).arg(picks.nameColor);
}

} // namespace lirune::user_style
