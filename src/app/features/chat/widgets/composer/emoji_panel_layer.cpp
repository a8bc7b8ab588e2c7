#include "features/chat/widgets/composer/emoji_panel_layer.h"

#include "core/theme/app_theme.h"
#include "features/chat/widgets/composer/panel_emoji_picker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

namespace {

// The panel's card: rounded corners that clip the picker, and a shadow.
class EmojiPanelCard final : public QWidget {
public:
    explicit EmojiPanelCard(QWidget *parent) : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

} // namespace

EmojiPanelLayer::EmojiPanelLayer(QRect anchor, QWidget *parent) : QWidget(parent), _anchor(anchor) {
    setObjectName(QStringLiteral("emojiPanelLayer"));
    _frame = new EmojiPanelCard(this);
    auto *layout = new QVBoxLayout(_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    _picker = new PanelEmojiPicker(_frame);
    _picker->setFixedHeight(kHeight);
    layout->addWidget(_picker);
    _picker->onSelected = [this](const QString &emoji, bool isAnimated) {
        if (onSelected) onSelected(emoji, isAnimated);
    };
    if (parent) setGeometry(parent->rect());
}

QRect EmojiPanelLayer::panelRect(const QRect &anchor, const QSize &window) {
    int left = anchor.x() + anchor.width() + 20 - kWidth;
    if (left < 10) left = 10;
    if (left + kWidth > window.width() - 10) left = window.width() - kWidth - 10;
    const int bottomDistance = window.height() - anchor.y() + 10;
    const int top = window.height() - bottomDistance - kHeight;
    return {left, top, kWidth, kHeight};
}

QRect EmojiPanelLayer::panelGeometry() const { return _frame->geometry(); }

void EmojiPanelLayer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _frame->setGeometry(panelRect(_anchor, size()));
}

void EmojiPanelLayer::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (_frame->geometry().contains(event->position().toPoint())) return;
    if (onDismiss) onDismiss();
}

void EmojiPanelLayer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = _frame->geometry();
    for (int i = 1; i <= 6; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, theme::AppTheme::isDark() ? 14 : 8));
        p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), 16 + i, 16 + i);
    }
}

} // namespace lirune
