#pragma once

#include "core/async/lifetime.h"
#include "shared/widgets/glass_backdrop.h"

#include <QCoroTask>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <memory>

namespace lirune {

namespace ui {
class Animator;
}

// The full-window viewer of an image message, on the window's overlay layer
// above every page: the picture fitted in the window over a dark backdrop,
// zoomable (0.5 … 4 with the wheel) and pannable; a vertical drag shrinks it
// and lightens the backdrop, and closes the viewer when released beyond
// 100 px or flicked faster than 500 px/s, else it snaps back. A tap beside
// the picture, the back button or Escape closes it; the "more" button offers
// "保存到相册", which saves the picture into the user's pictures once. A
// network picture comes through the general network picture cache, not the
// chat bubbles' own.
//
// The viewer of a downloaded picture file (openFile) is simpler: no backdrop
// of its own (the barrier of its opening darkens the window), the picture
// shrinks to half at 250 px of drag and returns at once when released, the
// top bar stays, the title is always shown, and a download button saves the
// file on every tap; an unreadable file says "无法加载图片".
//
// The viewer of a profile's shared picture (openProfileImage) has a close
// button and nothing else: any tap closes it; a vertical drag shrinks the
// picture (1 - |offset| / 500, down to half) and fades the black backdrop
// (1 - |offset| / 300), and on release closes beyond 100 px whatever the
// speed, else everything returns at once.
class ImagePreviewPage final : public QWidget {
public:
    struct Spec {
        QString imageUrl; // a network address, or a file path when isLocal
        bool isLocal = false;
        QString title;    // empty: no title capsule
        QString subtitle;
        bool downloadedFile = false; // the viewer of a downloaded file (see above)
        bool profileViewer = false;  // the viewer of a profile's media list (see below)
    };
    static constexpr double kCloseDistance = 100;
    static constexpr double kCloseSpeed = 500;  // px/s
    static constexpr double kShrinkDistance = 300;
    static constexpr qint64 kSnapBackMs = 200;
    static constexpr qint64 kBarFadeMs = 150;
    static constexpr qint64 kFadeMs = 300;
    static constexpr int kPreviewWidth = 720;      // a network picture shows this small copy first
    static constexpr qint64 kPictureFadeMs = 120;  // then the full picture fades in over it
    static constexpr double kMinZoom = 0.5, kMaxZoom = 4;

    // Opens a viewer over the window of `context`; nullptr when that window
    // has no overlay layer.
    static ImagePreviewPage *open(QWidget *context, const Spec &spec);
    // The viewer of a downloaded picture file, titled with the file's name
    // ("image" when it has none).
    static ImagePreviewPage *openFile(QWidget *context, const QString &filePath, const QString &title);
    static ImagePreviewPage *openProfileImage(QWidget *context, const QString &imageUrl);
    ~ImagePreviewPage() override;

    const Spec &spec() const { return _spec; }

    void onVerticalDragStart();
    void onVerticalDragUpdate(double dy);
    void onVerticalDragEnd(double velocityPxPerSec);
    double dragOffset() const { return _dragOffset; }
    double pictureScale() const { return _scale; }
    double backgroundOpacity() const { return _backgroundOpacity; }
    bool isDragging() const { return _isDragging; }
    double zoom() const { return _zoom; }

    // Fades out and goes away; nothing it started reports afterwards.
    void close();
    bool isClosing() const { return _closing; }

    void showMoreMenu();
    // Saves the picture (see the class comment); a no-op while one runs or
    // after one succeeded.
    QCoro::Task<void> saveImage();
    bool isSaving() const { return _isSaving; }
    bool saved() const { return _saved; }

    bool pictureFailed() const { return _failed; }
    const QImage &picture() const { return _image; }
    // The small copy of a network picture shown while the full one loads.
    const QImage &preview() const { return _preview; }
    // How far the full picture has faded in over the small copy (0 … 1).
    double pictureOpacity() const;
    // Where things are drawn now (tests click them).
    QRectF pictureRect() const;
    QRectF backButtonRect() const;
    QRectF moreButtonRect() const;
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit ImagePreviewPage(const Spec &spec, QWidget *host);
    QCoro::Task<void> load();
    void applyDrag(double offset);
    QSizeF fittedSize() const;
    // Zoomed in past the decoded width: decodes again at the shown width.
    void decodeForZoom();
    // The page's backdrop and picture under the top bar, blurred for its glass.
    const QImage &glassBehind(double barHeight);

    Spec _spec;
    QImage _image;
    QImage _preview;
    QString _file;             // the picture file, once loaded
    int _decodedWidth = 0;     // the width _image was decoded at (never wider than the file)
    int _zoomDecodingWidth = 0; // a decode for the zoom in flight
    bool _failed = false;
    GlassBackdrop _glassBehind;
    double _dragOffset = 0;
    double _scale = 1;
    double _backgroundOpacity = 1;
    bool _isDragging = false;
    bool _isSaving = false;
    bool _saved = false;
    bool _closing = false;
    double _zoom = 1;
    QPointF _pan;
    double _snapFrom = 0;
    std::unique_ptr<ui::Animator> _fade;     // the page's own fade in and out
    std::unique_ptr<ui::Animator> _snapBack; // drag offset back to 0
    std::unique_ptr<ui::Animator> _bar;      // top bar opacity (1 = shown)
    std::unique_ptr<ui::Animator> _pictureFade; // the full picture over the small copy
    struct Press;
    std::unique_ptr<Press> _press;
    Lifetime _lifetime;
};

} // namespace lirune
