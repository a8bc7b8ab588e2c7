#pragma once

#include "shared/widgets/glass_backdrop.h"
#include "features/chat/widgets/message_bubble/paged_viewer.h"
#include "features/moments/widgets/moment_hero.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

namespace lirune {

namespace ui {
class Animator;
}

// The full-window pager over the pictures of one moment, on the window's
// overlay layer over an 87 % black barrier, fading in and out. Pictures are
// fitted whole inside the window, zoom 0.5 … 4 with the wheel and pan by
// dragging while zoomed; a drag sideways (or the arrow keys) turns the page,
// a tap on a picture, Escape or the close button closes it. A touchpad
// pinch, a touchscreen pinch and the wheel zoom about the point under them;
// the pan keeps the zoomed page over the whole window. Only the shown
// page and its neighbours load; a spinner stands in while a picture loads,
// a broken-image glyph when it fails.
//
// Two forms share it:
// - viewer (the search results' picture taps): a top bar on a dark gradient
//   with a close glyph at the left, the position "i / n" in the middle (two
//   or more pictures) and an inert three-dot glyph at the right; position
//   dots above the bottom edge (the current one 20 × 8 and bright, the
//   others 8 × 8 and faint); given the opener's pictures (HeroSource), the
//   tapped picture flies from its place into the viewer over the opening
//   fade, and the picture shown flies back to its place over the closing one;
// - preview (the detail page's pictures): a round close button at the top
//   right and the counter "i / n" centred near the bottom.
class MomentImagePager final : public PagedViewer {
public:
    enum class Form { viewer, preview };
    static constexpr int kBarrierAlpha = 222; // 87 % of 255
    static constexpr qint64 kFadeMs = 250;
    static constexpr qint64 kSettleMs = 250;
    static constexpr double kMinZoom = 0.5, kMaxZoom = 4;

    // Opens the pager over the window of `context` on `index` (clamped to
    // the pictures); `paths` are the moment's media paths, resolved here.
    // nullptr when the window has no overlay layer or there are no pictures.
    static MomentImagePager *open(QWidget *context, const QStringList &paths, int index, const QString &momentId,
                                  Form form, HeroSource hero = {});
    ~MomentImagePager() override;

    Form form() const { return _form; }
    const QStringList &urls() const { return _urls; }
    int count() const { return int(_urls.size()); }
    int currentIndex() const { return _current; }
    // The hero tag of a page's picture: "media_" + moment id + "_" + index.
    QString heroTag(int index) const;
    // The position text ("2 / 3"); empty with one picture.
    QString positionText() const;
    bool showsDots() const { return _form == Form::viewer && count() > 1; }
    QRectF dotRect(int index) const;

    // Turns to a page (clamped), animating from where the pager stands.
    void goTo(int index);
    void next() { goTo(_current + 1); }
    void previous() { goTo(_current - 1); }
    // Zooms about the middle, or about `focus`: the point of the picture
    // under it stays there.
    void zoomBy(double factor);
    void zoomAt(double factor, QPointF focus);
    QPointF pan() const { return _pan; }

    // The picture in flight between the opener and the viewer: its page,
    // where it is now, and the flight's progress (0 at the opener's spot,
    // 1 in the viewer). No rectangle while nothing flies.
    int heroIndex() const { return _flight ? _flightIndex : -1; }
    std::optional<QRectF> heroFlightRect() const;
    double heroProgress() const;
    double transition() const { return transitionValue(); }

    bool isLoaded(int index) const { return _images.contains(index); }
    bool hasFailed(int index) const { return _failed.contains(index); }
    bool isLoading(int index) const { return _loading.contains(index); }

    QRectF closeRect() const;
    QRectF moreRect() const; // viewer form only
    QRectF pictureRect(int index) const;

protected:
    void turnPage(int step) override { goTo(_current + step); }
    void aboutToClose() override;
    void openingDone() override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    MomentImagePager(QStringList urls, int index, QString momentId, Form form, QWidget *host);
    void _loadAround(int index);
    void _load(int index);
    void _settleTo(int index);
    void _paintChrome(QPainter &p);
    QRectF _fitted(int index, QSizeF picture) const;
    QPointF _boundedPan(QPointF pan) const;
    // Lifts the picture of a page from the opener's spot into flight; false
    // when the opener does not show it (then nothing flies).
    bool _flyWith(int index);
    QRectF _heroInViewer() const;
    const QImage &_closeGlassBehind(); // the preview's close button blurs what lies under it

    Form _form;
    QStringList _urls;
    QString _momentId;
    double _offset = 0;      // pages, fractional while dragging or settling
    double _settleFrom = 0;
    int _settleTarget = 0;
    double _pressOffset = 0; // where the press found the pager
    QHash<int, QImage> _images;
    QSet<int> _failed;
    QSet<int> _loading;
    std::unique_ptr<ui::Animator> _settle;
    GlassBackdrop _glassBehind;
    HeroSource _hero;
    std::optional<HeroSpot> _flight; // in this widget's coordinates
    int _flightIndex = -1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune
