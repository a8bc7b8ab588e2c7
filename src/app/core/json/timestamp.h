#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace lirune {

// An instant with microsecond precision, held as microseconds since the Unix
// epoch (UTC). Presentation in local time goes through toLocal().
class Timestamp {
public:
    constexpr Timestamp() = default;
    static constexpr Timestamp fromMicros(qint64 us) { return Timestamp(us); }
    static constexpr Timestamp fromMillis(qint64 ms) { return Timestamp(ms * 1000); }
    static Timestamp fromDateTime(const QDateTime &dt);

    constexpr qint64 micros() const { return _us; }
    constexpr qint64 millis() const { return floorDiv(_us, 1000); }
    // Local date and time (millisecond precision; micros() keeps the rest).
    QDateTime toLocal() const;
    QDateTime toUtc() const;

    // ISO-8601 parse: "YYYY-MM-DD" or "YYYYMMDD", optionally followed by "T" or
    // a blank and "HH[:MM[:SS[.fraction]]]" (colons optional), then "Z", a
    // numeric offset (+HH, +HHMM, +HH:MM) or nothing (= local time).
    // Fraction digits beyond microseconds are dropped. Out-of-range fields fail.
    // `zoned`, when given, tells whether the text carried "Z" or an offset.
    static std::optional<Timestamp> parseIso8601(QStringView text, bool *zoned = nullptr);

    // "YYYY-MM-DDTHH:MM:SS.mmm" with three more digits when the microseconds
    // are not zero; toIsoUtc() appends "Z", toIsoLocal() gives the local wall
    // time without a zone.
    QString toIsoUtc() const;
    QString toIsoLocal() const;

    constexpr auto operator<=>(const Timestamp &) const = default;
    constexpr Timestamp operator+(qint64 us) const { return Timestamp(_us + us); }
    constexpr qint64 operator-(const Timestamp &o) const { return _us - o._us; }

private:
    constexpr explicit Timestamp(qint64 us) : _us(us) {}
    static constexpr qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
    qint64 _us = 0;
};

} // namespace lirune
