#pragma once

#include <QString>

namespace lirune {

// A count as the moment cards write it: in full below 1000; from 1000 to
// 9999 in thousands with one decimal and "k"; above 9999 in ten thousands
// with one decimal and the card's unit ("w" on feed cards, "万" on list
// cards). Tenths round half up on the exact value: 1250 → "1.3k".
QString momentCountText(qint64 count, const QString &tenThousandUnit);

} // namespace lirune
