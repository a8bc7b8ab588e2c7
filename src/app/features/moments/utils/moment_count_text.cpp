#include "features/moments/utils/moment_count_text.h"

namespace lirune {

namespace {
QString momentTenthsText(qint64 count, qint64 divisor) {
    const qint64 tenths = (count * 10 + divisor / 2) / divisor;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}
} // namespace

QString momentCountText(qint64 count, const QString &tenThousandUnit) {
    if (count > 9999) return momentTenthsText(count, 10000) + tenThousandUnit;
    if (count >= 1000) return momentTenthsText(count, 1000) + QStringLiteral("k");
    return QString::number(count);
}

} // namespace lirune
