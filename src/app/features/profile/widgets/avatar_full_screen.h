#pragma once

#include "shared/widgets/avatar_painter.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace lirune {

class AvatarWidget;
namespace ui {
class Animator;
}

// A user's avatar shown large on the window's overlay layer, over a barrier
// of 87 % black. It flies from the avatar that was tapped to the middle of the
// window while growing to 280 px, and flies back when closed; the tapped
// avatar stays hidden until it has landed again. A tap anywhere closes it.
class AvatarFullScreen final : public QWidget {
public:
    static constexpr int kAvatarSize = 280;
    static constexpr int kBarrierAlpha = 222; // 87 % of 255
    static constexpr qint64 kTransitionMs = 300;

    // The avatar the big one flies from and back to; asked again on closing,
    // since the page may have rebuilt it meanwhile (nullptr: fade in place).
    using SourceFinder = std::function<AvatarWidget *()>;

    // Opens over the window holding `context`; nullptr when it has no overlay layer.
    static AvatarFullScreen *open(QWidget *context, const AvatarSpec &spec, SourceFinder source);

    void close();
    bool isClosing() const { return _closing; }
    // Where the avatar is drawn now, in this widget's coordinates.
    QRectF avatarRect() const;
    // The resting avatar (hidden while flying).
    AvatarWidget *avatar() const { return _avatar; }

    AvatarFullScreen(const AvatarSpec &spec, SourceFinder source, QWidget *host);
    ~AvatarFullScreen() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF restingRect() const;
    QRectF sourceRect() const;
    void landed(bool forward);

    AvatarSpec _spec;
    SourceFinder _findSource;
    QPointer<AvatarWidget> _source;
    AvatarWidget *_avatar = nullptr;
    std::unique_ptr<ui::Animator> _flight;
    QRectF _from; // the tapped avatar's place when the flight started
    bool _closing = false;
    bool _pressed = false;
};

} // namespace lirune
