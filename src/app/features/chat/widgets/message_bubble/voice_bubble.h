#pragma once

#include "core/async/lifetime.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"

#include <QCoroTask>
#include <array>

namespace lirune {

namespace platform {
class MediaPlayer;
}

// Playback of one voice note while its row is near the view. Its player is
// made on the first play; only one note plays at a time (VoicePlayerSlot).
// When the row goes, the sound stops and the slot is given up.
class VoicePlayback final : public BubbleState {
public:
    static constexpr qint64 kWavePeriodMs = 600;
    ~VoicePlayback() override;

    // A tap: pauses a playing note, else prepares (local copy first, the
    // address when the download fails) and plays it. Taps while a note is
    // being prepared are ignored.
    void toggle(const MessageItem &message, QWidget *context, std::function<void()> repaint);

    bool isPlaying() const { return _isPlaying; }
    bool isPreparing() const { return _preparing; }
    qint64 position() const { return _position; }
    // The source handed to the player last (a file path or an address).
    const QString &source() const { return _source; }
    // 0 … 1: the phase of the moving bars.
    double waveValue() const;

private:
    QCoro::Task<void> start(MessageItem message, QWidget *context, std::function<void()> repaint);
    void makePlayer(QWidget *context, std::function<void()> repaint);

    QString _messageId;
    std::unique_ptr<platform::MediaPlayer> _player;
    bool _isPlaying = false;
    bool _preparing = false;
    qint64 _position = 0;
    qint64 _waveStartMs = 0;
    QString _source;
    Lifetime _lifetime;
};

// A voice note: a round play button, 20 bars that fill with colour as the
// note plays, the length (the elapsed time while playing), the time and the
// status. A tap anywhere plays or pauses it.
class VoiceBubble final : public BubbleKind {
public:
    static constexpr int kBubbleSpot = 0;
    static constexpr double kMinWidth = 160;
    static constexpr double kPadH = 12, kPadV = 8;
    static constexpr double kButton = 40, kButtonGap = 12;
    static constexpr double kWaveWidth = 100, kWaveHeight = 24;
    static constexpr int kBars = 20;
    static QColor accent(bool isMine);

    // The bar heights as fractions of the wave's height (same for every bubble).
    static const std::array<double, kBars> &barHeights();
    // Whether bar i shows as played at `progress` (0 … 1, may exceed 1).
    static bool barActive(int i, double progress) { return i < progress * kBars; }
    // Share of the note played: position / duration; 0 without a duration.
    static double progress(qint64 positionMs, qint64 durationMs);

    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &spec, double maxWidth, BubbleContext &ctx) const override;
    void paint(QPainter &painter, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
               BubbleContext &ctx) const override;
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const override;
    bool animates(const BubbleSpec &spec, BubbleContext &ctx) const override;
};

} // namespace lirune
