/*
 * Converts between microsecond instants, QDateTime and ISO-8601 text. QDateTime carries whole
 * milliseconds, so the finer part travels beside it: formatting passes the remainder to
 * formatFields(), and parsing adds the fraction after the date and time have become an instant.
 * Parsing moves one Cursor forward through the text and gives up at the first mismatch.
 */
#include "core/json/timestamp.h"


namespace lirune {
namespace {

constexpr qint64 kUsPerMs = 1000;
constexpr qint64 kUsPerSec = 1000000;

struct Cursor {
    QStringView s;
    qsizetype i = 0;
    bool atEnd() const { return i >= s.size(); }
    QChar peek() const { return atEnd() ? QChar() : s[i]; }
    // Takes exactly n digits or nothing: on failure neither i nor out changes, which lets the
    // parser try optional minutes, seconds and offset minutes and then carry on from the same
    // place.
    bool digits(int n, int &out) {
        if (i + n > s.size()) return false;
        int v = 0;
        for (int k = 0; k < n; ++k) {
            const QChar c = s[i + k];
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c.unicode() - u'0');
        }
        i += n;
        out = v;
        return true;
    }
    bool eat(QChar c) {
        if (peek() == c) {
            ++i;
            return true;
        }
        return false;
    }
};

QString formatFields(const QDateTime &dt, qint64 subMs) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                      .arg(d.year(), 4, 10, QLatin1Char('0'))
                      .arg(d.month(), 2, 10, QLatin1Char('0'))
                      .arg(d.day(), 2, 10, QLatin1Char('0'))
                      .arg(t.hour(), 2, 10, QLatin1Char('0'))
                      .arg(t.minute(), 2, 10, QLatin1Char('0'))
                      .arg(t.second(), 2, 10, QLatin1Char('0'))
                      .arg(t.msec(), 3, 10, QLatin1Char('0'));
    // The three extra digits directly continue the milliseconds: 5 ms and 20 µs print as
    // ".005020".
    if (subMs != 0) out += QStringLiteral("%1").arg(subMs, 3, 10, QLatin1Char('0'));
    return out;
}

} // namespace

Timestamp Timestamp::fromDateTime(const QDateTime &dt) { return Timestamp(dt.toMSecsSinceEpoch() * kUsPerMs); }

QDateTime Timestamp::toLocal() const { return QDateTime::fromMSecsSinceEpoch(millis(), Qt::LocalTime); }

QDateTime Timestamp::toUtc() const { return QDateTime::fromMSecsSinceEpoch(millis(), Qt::UTC); }

// millis() rounds down, so the remainder stays within 0..999 even before 1970: -1 µs gives
// millis() -1 and remainder 999, printed as 23:59:59.999999.
QString Timestamp::toIsoUtc() const { return formatFields(toUtc(), _us - millis() * kUsPerMs) + QLatin1Char('Z'); }

QString Timestamp::toIsoLocal() const { return formatFields(toLocal(), _us - millis() * kUsPerMs); }

std::optional<Timestamp> Timestamp::parseIso8601(QStringView text, bool *zoned) {
    Cursor c{text};
    int year = 0, month = 0, day = 0;
    if (!c.digits(4, year)) return std::nullopt;
    const bool extended = c.eat(u'-');
    if (!c.digits(2, month)) return std::nullopt;
    if (extended && !c.eat(u'-')) return std::nullopt;
    if (!c.digits(2, day)) return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || date.month() != month || date.day() != day) return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    qint64 fractionUs = 0;
    bool hasZone = false;
    int offsetSeconds = 0;
    // A bare date skips this block and becomes local midnight.
    if (!c.atEnd()) {
        if (!c.eat(u'T') && !c.eat(u't') && !c.eat(u' ')) return std::nullopt;
        if (!c.digits(2, hour)) return std::nullopt;
        const bool colon = c.eat(u':');
        if (c.digits(2, minute)) {
            bool hasSeconds = false;
            if (colon) {
                if (c.eat(u':')) {
                    if (!c.digits(2, second)) return std::nullopt;
                    hasSeconds = true;
                }
            } else {
                // Without a colon after the hour the seconds are optional, so "1230" and "123045"
                // both pass.
                hasSeconds = c.digits(2, second);
            }
            if (hasSeconds && (c.eat(u'.') || c.eat(u','))) {
                int count = 0;
                qint64 scale = 100000;
                while (!c.atEnd() && c.peek() >= u'0' && c.peek() <= u'9') {
                    // The first digit weighs 100000 µs, so ".5" gives 500000. Later digits are
                    // consumed but not added: ".1234567" gives 123456.
                    if (count < 6) fractionUs += (c.peek().unicode() - u'0') * scale;
                    scale /= 10;
                    ++count;
                    ++c.i;
                }
                if (count == 0) return std::nullopt;
            }
        } else if (colon) {
            return std::nullopt;
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        c.eat(u' ');
        if (c.eat(u'Z') || c.eat(u'z')) {
            hasZone = true;
        } else if (c.peek() == u'+' || c.peek() == u'-') {
            const int sign = c.peek() == u'-' ? -1 : 1;
            ++c.i;
            int oh = 0, om = 0;
            if (!c.digits(2, oh)) return std::nullopt;
            const bool oc = c.eat(u':');
            // "+02" leaves om at 0, while "+02:" fails.
            if (!c.digits(2, om) && oc) return std::nullopt;
            if (oh > 23 || om > 59) return std::nullopt;
            hasZone = true;
            offsetSeconds = sign * (oh * 3600 + om * 60);
        }
        if (!c.atEnd()) return std::nullopt;
    }

    const QTime time(hour, minute, second);
    // Written only once the whole text has been accepted; a failed parse leaves the caller's value
    // alone.
    if (zoned) *zoned = hasZone;
    qint64 ms = 0;
    if (hasZone) {
        // The offset is subtracted to reach UTC: 12:00+02:00 becomes 10:00Z.
        ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(offsetSeconds) * 1000;
    } else {
        ms = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    }
    // ms holds whole seconds here, so adding the fraction moves forward in time before 1970 too:
    // -1 s with ".25" gives -750000 µs.
    return Timestamp(ms * kUsPerMs + fractionUs);
}

} // namespace lirune
