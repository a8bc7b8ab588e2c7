/*
 * Draws a voice note as a chat bubble and plays it. Layout measures the button, the wave and the
 * length and time row once, relative to the bubble's corner, and paint shifts them to the origin
 * it is given. A tap on the bubble goes through activate to the VoicePlayback held by the bubble
 * context, which finds a local copy or falls back to the address and starts the player. Player
 * events then update the position and playing flag that paint reads, and ask for a repaint.
 * VoicePlayerSlot is shared by the notes, so that starting one stops the others.
 */
#include "features/chat/widgets/message_bubble/voice_bubble.h"

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "core/platform/media_playback.h"
#include "core/platform/platform_registry.h"
#include "core/services/file_cache/cache_file_name.h"
#include "core/theme/app_fonts.h"
#include "core/ui/message_bar.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_pieces.h"
#include "features/chat/widgets/message_bubble/media_formats.h"
#include "features/chat/widgets/message_bubble/media_icons.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "features/chat/widgets/message_bubble/voice_note_files.h"
#include "features/chat/widgets/message_bubble/voice_player_slot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <random>

namespace lirune {

namespace {

// Constructed during static initialisation, so voice items get their factory without any explicit
// call here.
const BubbleKinds::Registration voiceBubbleRegistration({MessageItemType::voice},
                                                        [] { return std::make_unique<VoiceBubble>(); });

constexpr double kVoiceLengthSize = 13, kVoiceLengthLine = 1.3, kVoiceRowGap = 4, kVoiceTimeGap = 8;

// Rectangles and points are relative to the bubble's top left corner. The total is in milliseconds
// and never negative.
struct VoiceBubbleLayout final : BubbleLayout {
    qint64 total = 0;
    QRectF button;
    QRectF wave;
    QPointF lengthOrigin;
    double lengthWidth = 0;
    double rowHeight = 0;
    BubbleTimeRow::Parts time;
};

// The font's digits are all of one width, so the elapsed time does not jitter.
QFont voiceLengthFont() { return theme::appFont(kVoiceLengthSize); }

// The error is logged in any case; the bar needs a widget, and the context is null if its widget
// was destroyed while the note was loading or playing.
void showVoiceFailure(QWidget *context, const QString &error) {
    LOG_LINE("VoiceBubble", QStringLiteral("Play error: ") + error);
    if (!context) return;
    ui::MessageBarOptions bar;
    bar.background = QColor::fromRgba(0xFFE53935);
    ui::MessageBar::show(context, chat_texts::text(u"chat_play_failed").arg(error), bar);
}

} // namespace

// The order matters: ending the lifetime first turns the guards held by the event handlers and a
// suspended start to false. The slot was given the raw player pointer, so it is released before
// the player is destroyed.
VoicePlayback::~VoicePlayback() {
    _lifetime.end();
    VoicePlayerSlot::instance().release(_messageId);
    if (_player) {
        _player->setEvents({});
        _player.reset(); // stops the sound
    }
}

// Phase of the wave from 0 up to but not including 1, as long as the clock is not behind the
// start. A quarter of a period after the start gives 0.25.
double VoicePlayback::waveValue() const {
    return double((scheduler().nowMs() - _waveStartMs) % kWavePeriodMs) / kWavePeriodMs;
}

// Pauses when playing, otherwise starts. Other notes are stopped in both cases.
void VoicePlayback::toggle(const MessageItem &m, QWidget *context, std::function<void()> repaint) {
    _messageId = m.id;
    VoicePlayerSlot::instance().stopOthers(m.id);
    if (_isPlaying && _player) {
        _player->pause();
        _isPlaying = false;
        if (repaint) repaint();
        return;
    }
    // A tap while the local copy is still being fetched is ignored, so two starts never wait at
    // the same time.
    if (_preparing) return;
    start(m, context, std::move(repaint));
}

// Leaves the player null when the platform offers none, which start reports. The handlers capture
// this, so each checks the guard before touching a member.
void VoicePlayback::makePlayer(QWidget *contextWidget, std::function<void()> repaint) {
    auto *playback = platform::registry().get<platform::MediaPlayback>();
    if (!playback) return;
    _player = playback->createPlayer(false);
    if (!_player) return;
    auto alive = _lifetime.guard();
    QPointer<QWidget> context(contextWidget);
    platform::MediaPlayerEvents events;
    events.playingChanged = [this, alive, repaint](bool playing) {
        // Toggle and start set the flag themselves, so an event that merely confirms it is dropped
        // and does not restart the wave's phase.
        if (!alive || playing == _isPlaying) return;
        _isPlaying = playing;
        if (playing) _waveStartMs = scheduler().nowMs();
        if (repaint) repaint();
    };
    events.positionChanged = [this, alive, repaint](qint64 ms) {
        if (!alive) return;
        _position = ms;
        if (repaint) repaint();
    };
    events.ended = [this, alive, repaint] {
        if (!alive) return;
        _position = 0;
        _isPlaying = false;
        if (repaint) repaint();
    };
    events.failed = [this, alive, repaint, context](const QString &error) {
        if (!alive) return;
        _isPlaying = false;
        showVoiceFailure(context, error);
        if (repaint) repaint();
    };
    _player->setEvents(std::move(events));
}

// The message is taken by value and the widget held in a QPointer because both are used after the
// wait, when the caller's objects may be gone.
QCoro::Task<void> VoicePlayback::start(MessageItem m, QWidget *contextWidget, std::function<void()> repaint) {
    QPointer<QWidget> context(contextWidget);
    if (!_player) makePlayer(contextWidget, repaint);
    if (!_player) {
        showVoiceFailure(context, QStringLiteral("no audio player"));
        co_return;
    }
    // Claimed before the wait, so that another note claiming the slot meanwhile shows up in the
    // check after it.
    VoicePlayerSlot::instance().claim(m.id, _player.get());
    const QString url = VoiceNoteFiles::voiceUrl(m.mediaUrl.value_or(QString()));
    LOG_LINE("VoiceBubble", QStringLiteral("toggle play, url=") + urlWithoutQuery(url));
    auto alive = _lifetime.guard();
    _preparing = true;
    auto preparing = VoiceNoteFiles::ensureLocal(url, m.id);
    const std::optional<QString> local = co_await std::move(preparing);
    // Must come before any member is touched, since the playback may have been destroyed during
    // the wait.
    if (!alive) co_return;
    _preparing = false;
    // Another note may have started meanwhile; this one then stays quiet.
    if (VoicePlayerSlot::instance().activeMessageId() != m.id) co_return;
    _source = local.value_or(url);
    LOG_LINE("VoiceBubble", local ? QStringLiteral("playing local file: ") + *local
                                  : QStringLiteral("streaming: ") + urlWithoutQuery(url));
    _player->setSource(_source);
    _player->play();
    _isPlaying = true;
    _waveStartMs = scheduler().nowMs();
    if (repaint) repaint();
}

QColor VoiceBubble::accent(bool isMine) { return QColor::fromRgba(isMine ? 0xFF5D9B5D : 0xFF1E9AFE); }

// The heights do not depend on the sound: the fixed seed gives every note the same bars on every
// run. Each lies from 0.3 to just under 1, as a share of the wave's height.
const std::array<double, VoiceBubble::kBars> &VoiceBubble::barHeights() {
    static const std::array<double, kBars> heights = [] {
        std::array<double, kBars> h{};
        std::minstd_rand generator(42);
        for (double &v : h) v = 0.3 + 0.7 * (double(generator() - generator.min()) / double(generator.max()));
        return h;
    }();
    return heights;
}

// Not capped at 1: 1500 of 6000 ms gives 0.25, but 7500 of 6000 gives 1.25. An unknown length
// gives 0 instead of a division by zero.
double VoiceBubble::progress(qint64 positionMs, qint64 durationMs) {
    if (durationMs < 1) return 0;
    return double(positionMs) / double(durationMs);
}

std::unique_ptr<BubbleLayout> VoiceBubble::layout(const BubbleSpec &spec, double, BubbleContext &) const {
    auto l = std::make_unique<VoiceBubbleLayout>();
    const MessageItem &m = *spec.message;
    l->total = std::max<qint64>(0, m.duration.value_or(0));
    l->time = BubbleTimeRow::of(m, false);
    const QFontMetricsF fm(voiceLengthFont());
    // Room for the longest of the length and the elapsed time.
    l->lengthWidth = std::ceil(std::max(fm.horizontalAdvance(formatVoiceDuration(l->total)),
                                        fm.horizontalAdvance(QStringLiteral("00:00"))));
    const QSizeF ts = BubbleTimeRow::size(l->time);
    l->rowHeight = std::max(kVoiceLengthSize * kVoiceLengthLine, ts.height());
    const double rowWidth = l->lengthWidth + kVoiceTimeGap + ts.width();
    // The column is as wide as the wave unless the length and time row needs more, which then
    // widens the bubble.
    const double column = std::max(kWaveWidth, rowWidth);
    const double columnH = kWaveHeight + kVoiceRowGap + l->rowHeight;
    // The taller of button and column sets the inner height, and the other is centred in it.
    const double innerH = std::max(kButton, columnH);
    l->button = QRectF(kPadH, kPadV + (innerH - kButton) / 2, kButton, kButton);
    const double left = kPadH + kButton + kButtonGap;
    const double top = kPadV + (innerH - columnH) / 2;
    l->wave = QRectF(left, top, kWaveWidth, kWaveHeight);
    l->lengthOrigin = QPointF(left, top + kWaveHeight + kVoiceRowGap);
    l->size = QSizeF(std::ceil(std::max(kMinWidth, left + column + kPadH)), std::ceil(innerH + 2 * kPadV));
    l->spots.append({kBubbleSpot, QRectF(QPointF(0, 0), l->size)});
    return l;
}

void VoiceBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                        BubbleContext &ctx) const {
    // Valid only for a layout made by this class's own layout method.
    const auto &l = static_cast<const VoiceBubbleLayout &>(base);
    const VoicePlayback &playback = ctx.state<VoicePlayback>();
    const bool playing = playback.isPlaying();
    const QColor accentColor = accent(spec.tone.isMine);
    BubbleBackgroundPainter::paintRounded(p, QRectF(origin, l.size), spec.tone.fill,
                                          bubbleCorners(spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF button = l.button.translated(origin);
    p.setPen(Qt::NoPen);
    // Only one's own notes change button colour while playing, as the accent of received ones is
    // this same blue.
    p.setBrush(playing ? accentColor : QColor::fromRgba(0xFF1E9AFE));
    p.drawEllipse(button);
    MediaIcons::paint(p, playing ? MediaIcon::pause : MediaIcon::play,
                      QRectF(button.center() - QPointF(12, 12), QSizeF(24, 24)), Qt::white);

    // The bars: evenly from 1.5 to width − 1.5, 3 px wide with round caps.
    const QRectF wave = l.wave.translated(origin);
    const double progress = VoiceBubble::progress(playback.position(), l.total);
    const double anim = playback.waveValue();
    QColor inactive = accentColor;
    inactive.setAlphaF(0.3);
    for (int i = 0; i < kBars; ++i) {
        const bool active = barActive(i, progress);
        double h = barHeights()[size_t(i)] * kWaveHeight;
        // The factor swings between 0.4 and 1, and 0.3 per bar shifts the phase so that the swing
        // travels along the wave. A full period is one whole turn, so the wrap of the phase causes
        // no jump.
        if (playing && active) h *= 0.7 + 0.3 * std::sin(0.3 * i + 2 * M_PI * anim);
        // The 60 is twenty bars of 3 px and the 19 the gaps between them, so these numbers must
        // change along with the bar count.
        const double x = wave.left() + i * ((kWaveWidth - 60) / 19 + 3) + 1.5;
        const double y = wave.top() + (kWaveHeight - h) / 2;
        p.setPen(QPen(active ? accentColor : inactive, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(x, y + h));
    }

    QColor lengthColor = spec.tone.text;
    lengthColor.setAlphaF(0.7);
    p.setFont(voiceLengthFont());
    p.setPen(lengthColor);
    const QPointF row = origin + l.lengthOrigin;
    // A paused note shows its full length again, while the bars keep the position reached.
    p.drawText(QRectF(row.x(), row.y(), l.lengthWidth + 2, l.rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               formatVoiceDuration(playing ? playback.position() : l.total));
    const QSizeF ts = BubbleTimeRow::size(l.time);
    BubbleTimeRow::paint(p, QPointF(row.x() + l.lengthWidth + kVoiceTimeGap, row.y() + (l.rowHeight - ts.height()) / 2),
                         l.time, spec.tone.time, spec.tone.time);
    p.restore();
}

// Layout adds a single spot covering the whole bubble, so a tap anywhere on it toggles playback.
void VoiceBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    if (spotId != kBubbleSpot) return;
    ctx.state<VoicePlayback>().toggle(*spec.message, ctx.widget(), ctx.repaintLater());
}

// Two things can need frames: the status icon, on one's own messages only, and the wave of a
// playing note.
bool VoiceBubble::animates(const BubbleSpec &spec, BubbleContext &ctx) const {
    const MessageItem &m = *spec.message;
    return (m.isMine && StatusIcon::animates(m.status)) || ctx.state<VoicePlayback>().isPlaying();
}

} // namespace lirune
