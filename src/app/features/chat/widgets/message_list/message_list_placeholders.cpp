/*
 * Draws what stands in for the message list while it has no rows: a shimmering skeleton, or a
 * picture with two lines of text. Both widgets tie their animation to show and hide events, so a
 * hidden one costs no frames. The skeleton computes its bars and light anew at each paint from the
 * widget size and the scheduler's clock, and the setters only store a value and ask for a repaint.
 */
#include "features/chat/widgets/message_list/message_list_placeholders.h"

#include "core/async/scheduler.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/utils/chat_texts.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

namespace {
// Both tables are read with the same index, bar 0 being the lowest, so they must keep equal
// lengths.
constexpr int kSkeletonWidths[8] = {180, 110, 230, 150, 90, 200, 130, 170};
constexpr bool kSkeletonRight[8] = {false, true, false, false, true, false, true, false};
constexpr int kSkeletonGap = 12;
constexpr int kSkeletonSide = 16;
} // namespace

MessageListSkeleton::MessageListSkeleton(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("messageListSkeleton"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MessageListSkeleton::setDark(bool dark) {
    _dark = dark;
    update();
}

void MessageListSkeleton::setBottomPadding(int px) {
    _bottomPadding = px;
    update();
}

QList<QRect> MessageListSkeleton::bars() const {
    QList<QRect> out;
    // At 400 x 600 with no padding, bottom starts at 588: bar 0 lies at (16, 552), and bar 1, 110
    // wide and on the right, at (274, 504). The stack needs 384 px above the padding; in a shorter
    // view the top bars get a negative y and are clipped.
    int bottom = height() - _bottomPadding - 12;
    for (int i = 0; i < 8; ++i) {
        const int w = kSkeletonWidths[i];
        const int x = kSkeletonRight[i] ? width() - kSkeletonSide - w : kSkeletonSide;
        out.append(QRect(x, bottom - kBarHeight, w, kBarHeight));
        bottom -= kBarHeight + kSkeletonGap;
    }
    return out;
}

void MessageListSkeleton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = _dark ? QColor(0x2A, 0x2A, 0x2E) : QColor(0xE6, 0xE8, 0xEB);
    const QColor shine = _dark ? QColor(0x3A, 0x3A, 0x40) : QColor(0xF6, 0xF7, 0xF8);
    // The sweep: a band of light crossing the whole width once per period.
    const double t = double(scheduler().nowMs() % kSweepMs) / kSweepMs;
    const double band = std::max(120.0, width() * 0.4);
    // The band starts and ends outside the widget, so its jump back is not seen. At width 400 it
    // is 160 wide and x runs from -160 to 560, passing 200 at half the period.
    const double x = -band + t * (width() + 2 * band);
    QLinearGradient g(x, 0, x + band, 0);
    g.setColorAt(0, base);
    g.setColorAt(0.5, shine);
    g.setColorAt(1, base);
    g.setSpread(QGradient::PadSpread);
    p.setPen(Qt::NoPen);
    // One gradient in widget coordinates fills all the bars, so the light crosses them as a single
    // front.
    p.setBrush(g);
    for (const QRect &r : bars()) p.drawRoundedRect(r, kBarHeight / 2.0, kBarHeight / 2.0);
}

void MessageListSkeleton::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Guards against a tick that arrives after the widget is gone.
    QPointer<MessageListSkeleton> self(this);
    _ticker = ui::FrameTicker::shared().subscribe([self] {
        if (self) self->update();
    });
}

void MessageListSkeleton::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Dropping the subscription ends the repaints until the next show.
    _ticker.reset();
}

EmptyChatView::EmptyChatView(ChatType type, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyChatView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(8);
    col->addStretch(1);
    _picture = new QLabel(this);
    _picture->setFixedSize(110, 110);
    _movie = new QMovie(QStringLiteral(":/assets/icons/chat/wink_3bcb645d.gif"), QByteArray(), this);
    // Frames are decoded in device pixels, and scaled contents fit them back into the label: at a
    // ratio of 2, 220 x 220 pixels fill the 110 x 110 box. The ratio is read once, here.
    _movie->setScaledSize(QSize(110, 110) * devicePixelRatioF());
    _picture->setMovie(_movie);
    _picture->setScaledContents(true);
    col->addWidget(_picture, 0, Qt::AlignHCenter);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("emptyChatTitle"));
    _title->setFont(theme::appFont(17, QFont::DemiBold));
    _title->setAlignment(Qt::AlignCenter);
    col->addWidget(_title);
    _hint = new QLabel(this);
    _hint->setObjectName(QStringLiteral("emptyChatHint"));
    _hint->setFont(theme::appFont(14));
    _hint->setAlignment(Qt::AlignCenter);
    col->addWidget(_hint);
    col->addStretch(1);
    // The labels get their text only in this callback, which captures the chat type because the
    // widget does not store it.
    chat_texts::follow(this, [this, type] {
        _title->setText(chat_texts::text(u"no_messages"));
        _hint->setText(hintFor(type));
    });
    setDark(theme::AppTheme::isDark());
}

QString EmptyChatView::hintFor(ChatType type) {
    switch (type) {
    case ChatType::group: return chat_texts::text(u"chat_empty_group_hint");
    case ChatType::channel: return chat_texts::text(u"chat_empty_channel_hint");
    // Leaves the switch for the shared return, which also serves a value outside the enum. Without
    // a default label, a compiler can warn when a chat type is added.
    case ChatType::private_: break;
    }
    return chat_texts::text(u"chat_empty_private_hint");
}

QString EmptyChatView::hint() const { return _hint->text(); }

void EmptyChatView::setDark(bool dark) {
    _title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(dark ? "#FFFFFF" : "#1F1F1F"));
    // The hint keeps the same grey in both themes.
    _hint->setStyleSheet(QStringLiteral("color:#8A8A8A;background:transparent;"));
}

void EmptyChatView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _movie->start();
}

void EmptyChatView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    _movie->stop();
}

} // namespace lirune
