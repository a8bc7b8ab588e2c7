#pragma once

#include "core/async/lifetime.h"
#include "core/async/scheduler.h"
#include "shared/widgets/glass_backdrop.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <memory>

namespace lirune {

namespace platform {
class MediaPlayer;
}

// The full-window player of a chat video, on the window's overlay layer. It
// plays the local copy when there is one, else the media file cache's copy,
// else the address itself while the cache fetches it for next time (and
// takes the cached copy if the stream cannot be opened). The still shows
// until the video is ready; play and pause, jumps of 15 s, a position slider
// with elapsed and remaining time, "保存到相册" (into the Videos folder) in the
// "more" sheet; the back button, Escape or a quick swipe to the right closes it.
//
// The player of a profile's shared video (openProfileVideo) keeps to a close
// button, the play/pause button and the slider between the position and the
// length, both as whole minutes and two-digit seconds ("62:05").
class VideoPlayerPage final : public QWidget {
public:
    struct Spec {
        QString videoUrl;     // absolute address
        QString localPath;    // used when not empty and the file exists
        QString thumbnailUrl; // "http…" or a local file; empty: black
        QString title;        // empty: no title capsule
        QString subtitle;
        bool profilePlayer = false; // the player of a profile's media list (see below)
    };
    static constexpr qint64 kJumpMs = 15000;
    static constexpr qint64 kRedrawStepMs = 250;
    static constexpr double kCloseSpeed = 300; // px/s to the right
    static constexpr qint64 kStartDelayMs = 100;
    static constexpr qint64 kSpinnerFrameMs = 33; // the progress indicator's frame rate: about 30 a second

    static VideoPlayerPage *open(QWidget *context, const Spec &spec);
    static VideoPlayerPage *openProfileVideo(QWidget *context, const QString &videoUrl);
    ~VideoPlayerPage() override;

    const Spec &spec() const { return _spec; }
    // What is played: the local copy, the cached copy or the address.
    const QString &source() const { return _source; }

    bool initialized() const { return _initialized; }
    bool isPlaying() const { return _isPlaying; }
    bool isBuffering() const { return _isBuffering; }
    bool controlsShown() const { return _showControls; }
    bool showsCentreControls() const { return _showControls && _initialized; }
    double positionMs() const { return _positionMs; }
    double durationMs() const { return _durationMs; }
    QString elapsedText() const;
    QString remainingText() const; // the profile player: the length
    double sliderValue() const;
    double sliderMaximum() const;

    void toggleControls();
    void togglePlayPause();
    void seekBy(int seconds);
    void sliderDragStart();
    void sliderDragUpdate(double valueMs);
    void sliderDragEnd();
    // A horizontal swipe released at this speed (px/s, rightwards positive).
    void horizontalSwipeEnd(double velocity);

    void showMoreMenu();
    QCoro::Task<void> saveVideo();
    bool isSaving() const { return _isSaving; }

    void close();
    bool isClosing() const { return _closing; }

    QRectF backButtonRect() const;
    QRectF moreButtonRect() const;
    QRectF playButtonRect() const;
    QRectF sliderRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    VideoPlayerPage(const Spec &spec, QWidget *host);
    void initialize();
    void attach(const QString &source);
    void onTick();
    // Starts or stops the progress indicator's timer as it shows or not.
    void followSpinner();
    QRectF spinnerRect() const;
    QCoro::Task<void> loadCover();
    void startWhenLoaded();
    QCoro::Task<void> fallBackToCache(QString url);
    QRectF fittedRect(const QSize &picture) const; // a picture fitted inside, centred

    Spec _spec;
    QString _source;
    std::unique_ptr<platform::MediaPlayer> _player;
    QImage _cover;
    QImage _frame;
    GlassBackdrop _glassBehind;
    bool _initialized = false;
    bool _isPlaying = false;
    bool _isBuffering = false;
    bool _showControls = true;
    double _positionMs = 0;
    double _durationMs = 0;
    bool _isSeeking = false;
    bool _isSaving = false;
    bool _closing = false;
    bool _streaming = false;
    struct Press;
    std::unique_ptr<Press> _press;
    TimerHandle _startTimer; // the start after loading; goes with the page
    TimerHandle _spinnerTimer; // turns the progress indicator while it shows
    Lifetime _lifetime;
};

} // namespace lirune
