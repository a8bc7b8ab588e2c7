/*
 * Turns byte counts and millisecond lengths into the short texts shown on media bubbles and in the
 * player. The functions are independent, keep no state and read negative input as zero.
 */
#include "features/chat/widgets/message_bubble/media_formats.h"

namespace lirune {

namespace {

QString minutesAndSeconds(qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString oneDecimal(double value, const char *unit) {
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(unit);
}

} // namespace

QString formatFileSize(qint64 bytes) {
    constexpr qint64 kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
    // Units step by 1024, so 1536 bytes read "1.5 KB".
    if (bytes < kKb) return QString::number(std::max<qint64>(bytes, 0)) + QStringLiteral(" B");
    if (bytes < kMb) return oneDecimal(double(bytes) / kKb, "KB");
    if (bytes < kGb) return oneDecimal(double(bytes) / kMb, "MB");
    return oneDecimal(double(bytes) / kGb, "GB");
}

QString formatVideoChipDuration(qint64 ms) {
    if (ms <= 0) return QStringLiteral("0:00");
    // Adding half a second before the whole division rounds to nearest: 1500 ms gives "0:02",
    // while the voice format below drops the rest and gives "0:01".
    return minutesAndSeconds((ms + 500) / 1000);
}

QString formatVoiceDuration(qint64 ms) { return minutesAndSeconds(std::max<qint64>(ms, 0) / 1000); }

QString formatPlayerTime(qint64 ms) {
    const qint64 total = std::max<qint64>(ms, 0) / 1000;
    // For 3725 seconds this gives 1, 2 and 5, shown as "01:02:05".
    const qint64 h = total / 3600, m = (total / 60) % 60, s = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0) return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
    return two(m) + QLatin1Char(':') + two(s);
}

} // namespace lirune
