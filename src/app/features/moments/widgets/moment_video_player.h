#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

namespace lirune {

namespace platform {
class MediaPlayer;
}

// The inline player of a video moment on the detail page. While the video
// opens it shows a black box 200 high with the still picture (cropped to
// fill, decoded at 400 × 400; a veil and spinner while that loads, a video
// glyph when it fails) under a spinner. Once open, the video at its own
// aspect ratio with a round play/pause button in the middle (shown with the
// controls, and always while paused) and, with the controls, a bar at the
// bottom: position "m:ss", a slider that seeks while dragged, duration. A
// tap elsewhere on the video shows or hides the controls. It never starts
// by itself and does not loop. A video that cannot be opened shows
// "视频加载失败" for good.
class MomentVideoPlayer final : public QWidget {
public:
    static constexpr int kBoxHeight = 200;
    static constexpr int kPlayButton = 56;
    static constexpr int kBarHeight = 44;

    MomentVideoPlayer(QString videoUrl, std::optional<QString> thumbnailUrl, QWidget *parent = nullptr);
    ~MomentVideoPlayer() override;

    const QString &videoUrl() const { return _videoUrl; }
    bool isInitialized() const { return _isInitialized; }
    bool hasError() const { return _hasError; }
    bool isPlaying() const { return _isPlaying; }
    bool controlsShown() const { return _showControls; }
    bool showsPlayButton() const { return _isInitialized && (_showControls || !_isPlaying); }
    bool showsBar() const { return _isInitialized && _showControls; }
    double aspectRatio() const;

    // The progress bar: maximum = the duration in whole ms (1 when none),
    // value = the position limited to 0..maximum, times as "m:ss".
    qint64 sliderMaximum() const;
    qint64 sliderValue() const;
    QString positionText() const;
    QString durationText() const;

    void togglePlay();
    void toggleControls();
    // A slider change while dragging: seeks to that millisecond at once.
    void seekTo(double ms);

    QRect playButtonRect() const;
    QRect sliderRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _initializePlayer();
    void _onPlayerStateChanged();
    void _fail(const QString &error);
    void _loadThumbnail();
    double _sliderValueAt(double x) const;

    QString _videoUrl;
    std::optional<QString> _thumbnailUrl;
    std::unique_ptr<platform::MediaPlayer> _controller;
    bool _isInitialized = false;
    bool _isPlaying = false;
    bool _showControls = true;
    bool _hasError = false;
    bool _draggingSlider = false;
    QImage _frame;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune
