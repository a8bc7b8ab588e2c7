/*
 * Lays out a chat's header bar with an optional back button, a centred title block over a
 * subtitle, and the avatar, on a frosted glass background. One content value is stored and spread
 * over the child widgets, and a theme change applies it again because the plain title's colour
 * depends on the theme. Clicks on the title block or avatar are recognised by the bar itself from
 * their geometry. The blurred background is a cached image; a null image means that the next paint
 * has to rebuild it, and resizing, theme changes and a new backdrop all clear it.
 */
#include "features/chat/widgets/chat_top_bar.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/widgets/chat_background_widget.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/official_badge.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lirune {

// The chevron with the badge of unread messages elsewhere.
class ChatTopBar::BackButton final : public QAbstractButton {
public:
    explicit BackButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("chatBackButton"));
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setMinimumSize(44, 44);
    }
    void setBadge(const QString &badge) {
        if (badge == _badge) return;
        _badge = badge;
        // The size hint depends on the badge, so the layout has to ask for it again.
        updateGeometry();
        update();
    }
    QString badge() const { return _badge; }
    QSize sizeHint() const override {
        int w = 36;
        // The pill starts at x = 30. With the smallest badge of 20 the button asks for 36 + 20 + 2
        // = 58 px, which leaves 8 px to the right of the pill.
        if (!_badge.isEmpty()) w += badgeWidth() + 2;
        return QSize(std::max(44, w), 44);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = QColor::fromRgba(theme::kAccent);
        p.setPen(QPen(accent, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double cy = height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(22, cy - 9);
        chevron.lineTo(13, cy);
        chevron.lineTo(22, cy + 9);
        p.drawPath(chevron);
        if (_badge.isEmpty()) return;
        const QRectF pill(30, cy - 10, badgeWidth(), 20);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(pill, 10, 10);
        p.setFont(theme::appFont(12, QFont::DemiBold));
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, _badge);
    }

private:
    double badgeWidth() const {
        // The minimum equals the pill's height, so a short number gets a circle. Text 14 px wide
        // gives 14 + 12 = 26. The font has to be the one paintEvent uses, or the text won't fit
        // the pill.
        return std::max(20.0, QFontMetricsF(theme::appFont(12, QFont::DemiBold)).horizontalAdvance(_badge) + 12);
    }
    QString _badge;
};

// The subtitle: runs of grey and accent text on one centred line.
class ChatTopBar::SubtitleLine final : public QWidget {
public:
    explicit SubtitleLine(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chatSubtitle"));
        setFixedHeight(17);
        // Mouse events fall through to the title block and, as a plain widget ignores them, on to
        // the bar.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setRuns(const QList<ChatTopBarContent::Run> &runs) {
        if (runs == _runs) return;
        _runs = runs;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (_runs.isEmpty()) return;
        QPainter p(this);
        const QFont f = theme::appFont(13);
        const QFontMetricsF fm(f);
        double total = 0;
        for (const auto &r : _runs) total += fm.horizontalAdvance(r.text);
        // All runs are measured first so that they can be centred as one line: 120 px of text in
        // 200 px starts at 40. Text wider than the line starts at 0 and is cut at the right.
        double x = std::max(0.0, (width() - total) / 2);
        p.setFont(f);
        for (const auto &r : _runs) {
            const double w = fm.horizontalAdvance(r.text);
            p.setPen(QColor::fromRgba(r.accent ? theme::kAccent : theme::kGrey));
            // Each run may use only what is left of the line. With runs of 150 and 100 px in 200
            // px, the second is elided to 50. The extra pixel of width keeps rounding from
            // clipping the last glyph.
            p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(r.text, Qt::ElideRight, std::max(0.0, width() - x)));
            x += w;
        }
    }

private:
    QList<ChatTopBarContent::Run> _runs;
};

ChatTopBar::ChatTopBar(bool showBackButton, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatTopBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(showBackButton ? 4 : 12, 0, 12, 0);
    row->setSpacing(8);
    if (showBackButton) {
        // Without a back button _back has to stay null, which setContent checks before passing on
        // the badge.
        _back = new BackButton(this);
        QObject::connect(_back, &QAbstractButton::clicked, this, [this] {
            if (onBack) onBack();
        });
        row->addWidget(_back);
    }
    _titleBlock = new QWidget(this);
    _titleBlock->setObjectName(QStringLiteral("chatTitleBlock"));
    _titleBlock->setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(_titleBlock);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    ColoredNameWidget::Params params;
    params.fontSize = 17;
    params.fontWeight = QFont::DemiBold;
    params.maxLines = 1;
    params.overflow = Qt::ElideRight;
    _title = new ColoredNameWidget(params, _titleBlock);
    _title->setObjectName(QStringLiteral("chatTitle"));
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _emoji = new EmojiStatusWidget(QString(), 16, _titleBlock);
    _emoji->setAttribute(Qt::WA_TransparentForMouseEvents);
    _badge = new OfficialBadgeStatic(_titleBlock);
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    _badge->hide();
    // The equal stretches on both sides keep name, emoji and badge centred as a group.
    titleRow->addStretch(1);
    titleRow->addWidget(_title, 0, Qt::AlignVCenter);
    titleRow->addWidget(_emoji, 0, Qt::AlignVCenter);
    titleRow->addWidget(_badge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    _subtitle = new SubtitleLine(_titleBlock);
    column->addWidget(_subtitle);
    // The stretch factor gives the title block all the width that the back button and avatar
    // leave, so that whole area reacts to clicks.
    row->addWidget(_titleBlock, 1);
    _avatar = new AvatarWidget(AvatarSpec{}, this);
    _avatar->setObjectName(QStringLiteral("chatTopBarAvatar"));
    _avatar->setCursor(Qt::PointingHandCursor);
    row->addWidget(_avatar, 0, Qt::AlignVCenter);
}

QWidget *ChatTopBar::backButton() const { return _back; }

void ChatTopBar::setContent(const ChatTopBarContent &c) {
    // The copy is what setDark applies again.
    _content = c;
    if (_back) static_cast<BackButton *>(_back)->setBadge(c.badge);
    ColoredNameWidget::Params params = _title->params();
    params.name = c.title;
    params.nicknameColor = c.styledTitle ? c.titleStyle : QString();
    // A styled title leaves the colour unset and passes its style on instead; a plain one gets
    // black or white to suit the theme.
    params.color = c.styledTitle ? std::nullopt : std::optional<QColor>(_dark ? Qt::white : Qt::black);
    _title->setParams(params);
    _emoji->setEmoji(c.emojiStatus, 16);
    _emoji->setVisible(!c.emojiStatus.isEmpty());
    _badge->setVisible(c.official);
    _subtitle->setRuns(c.subtitle);
    // An avatar whose spec hasn't changed is left alone, since the content may be set again just
    // for a new subtitle or theme.
    if (!(_avatar->spec() == c.avatar)) _avatar->setSpec(c.avatar);
}

void ChatTopBar::setDark(bool dark) {
    if (_dark == dark) return;
    _dark = dark;
    // _dark must already hold the new value here, because setContent picks the title colour from
    // it.
    setContent(_content);
    invalidateBackdrop();
}

void ChatTopBar::setBackdrop(ChatBackgroundWidget *backdrop) {
    _backdrop = backdrop;
    invalidateBackdrop();
}

void ChatTopBar::invalidateBackdrop() {
    _glass = QImage();
    update();
}

void ChatTopBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The cached image is drawn unscaled, so it only fits the size it was made for.
    _glass = QImage();
}

// Accepting the press stops it from reaching the parent, and the matching release then comes to
// the bar.
void ChatTopBar::mousePressEvent(QMouseEvent *event) { event->accept(); }

void ChatTopBar::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton &&
        (_titleBlock->geometry().contains(pos) || _avatar->geometry().contains(pos))) {
        if (onInfo) onInfo();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ChatTopBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Frosted glass: what lies behind, strongly blurred (a small copy scaled
    // up smoothly), under a translucent film of the page colour.
    if (_glass.isNull() && _backdrop && width() > 0) {
        // Rendering and blurring run only when the cache is empty; other repaints reuse the image.
        QImage behind(size(), QImage::Format_ARGB32_Premultiplied);
        behind.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is read for scaling.
            QPainter bp(&behind);
            // The position is mapped by way of the window because the backdrop need not be an
            // ancestor of the bar. Both must be in the same window.
            const QPoint at = _backdrop->mapFrom(window(), mapTo(window(), QPoint(0, 0)));
            _backdrop->paintArea(bp, QRect(at, size()));
        }
        // A bar 440 px wide shrinks to 20, and the detail lost here is the blur. The lower limit
        // of 1 matters for a bar under 22 px, where the division gives 0 and scaling would return
        // a null image.
        const QImage small = behind.scaled(std::max(1, width() / 22), std::max(1, height() / 22), Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
        _glass = small.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (!_glass.isNull()) p.drawImage(0, 0, _glass);
    // The film is painted even without a backdrop image, so the bar keeps its tint.
    p.fillRect(rect(), _dark ? QColor(28, 28, 30, 200) : QColor(255, 255, 255, 190));
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), _dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 40));
}

} // namespace lirune
