#include "features/chat/widgets/message_bubble/bubble_pieces.h"

#include "core/theme/app_fonts.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/bubble_colors.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "shared/widgets/colored_name_widget.h"

#include <QFontMetricsF>
#include <QPainter>

namespace lirune {

namespace {
const QString kBubbleEditedLabel = QStringLiteral("已编辑 ");
constexpr double kBubbleTimeLineHeight = BubbleTimeRow::kFontSize * 1.2;
constexpr double kSenderEmojiGap = 4;
constexpr double kSenderEmojiSize = 14;

QFont senderLineFont(double size) { return theme::appFont(size, QFont::DemiBold); }
QFont senderEmojiFont() {
    QFont f = theme::appFont(kSenderEmojiSize * 0.85);
    f.setFamilies({QString::fromLatin1(theme::kEmojiFamily), QString::fromLatin1(theme::kFontFamily)});
    return f;
}
} // namespace

QFont BubbleTimeRow::font() { return theme::appFont(kFontSize); }

BubbleTimeRow::Parts BubbleTimeRow::of(const MessageItem &message, bool withEditedLabel) {
    Parts p;
    p.time = bubbleTime(message);
    p.edited = withEditedLabel && message.isEdited;
    p.showStatus = message.isMine;
    p.status = message.status;
    return p;
}

QSizeF BubbleTimeRow::size(const Parts &parts) {
    const QFontMetricsF fm(font());
    double w = 0;
    if (parts.edited) w += fm.horizontalAdvance(kBubbleEditedLabel);
    w += fm.horizontalAdvance(parts.time);
    double h = kBubbleTimeLineHeight;
    if (parts.showStatus) {
        const QSizeF icon = StatusIcon::size(parts.status);
        w += StatusIcon::kGap + icon.width();
        h = std::max(h, icon.height());
    }
    return {w, h};
}

void BubbleTimeRow::paint(QPainter &p, const QPointF &topLeft, const Parts &parts, const QColor &timeColor,
                          const QColor &statusColor) {
    const QSizeF total = size(parts);
    const QFont f = font();
    const QFontMetricsF fm(f);
    p.save();
    p.setFont(f);
    double x = topLeft.x();
    const QRectF textBox(0, topLeft.y() + (total.height() - kBubbleTimeLineHeight) / 2, 0, kBubbleTimeLineHeight);
    if (parts.edited) {
        QColor c = timeColor;
        c.setAlphaF(c.alphaF() * 0.8f);
        p.setPen(c);
        const double w = fm.horizontalAdvance(kBubbleEditedLabel);
        p.drawText(QRectF(x, textBox.y(), w + 1, kBubbleTimeLineHeight), Qt::AlignLeft | Qt::AlignVCenter, kBubbleEditedLabel);
        x += w;
    }
    if (!parts.time.isEmpty()) {
        p.setPen(timeColor);
        const double w = fm.horizontalAdvance(parts.time);
        p.drawText(QRectF(x, textBox.y(), w + 1, kBubbleTimeLineHeight), Qt::AlignLeft | Qt::AlignVCenter, parts.time);
        x += w;
    }
    if (parts.showStatus) {
        const QSizeF icon = StatusIcon::size(parts.status);
        x += StatusIcon::kGap;
        StatusIcon::paint(p, QPointF(x, topLeft.y() + (total.height() - icon.height()) / 2), parts.status,
                          statusColor);
    }
    p.restore();
}

QColor BubbleSenderLine::nameColor(const MessageItem &message, bool dark) {
    const QString style = message.senderNicknameColor.value_or(QString());
    if (!style.isEmpty()) return ColoredNameWidget::colorFor(style, std::nullopt, dark);
    return senderNameColor(message.senderId);
}

QSizeF BubbleSenderLine::size(const MessageItem &message, double fontSize, double maxWidth) {
    const QFontMetricsF fm(senderLineFont(fontSize));
    double w = fm.horizontalAdvance(message.senderName);
    const QString emoji = message.senderEmojiAvatar.value_or(QString());
    if (!emoji.isEmpty()) w += kSenderEmojiGap + QFontMetricsF(senderEmojiFont()).horizontalAdvance(emoji);
    return {std::min(w, maxWidth), fontSize * 1.3};
}

void BubbleSenderLine::paint(QPainter &p, const QPointF &topLeft, const MessageItem &message, double fontSize,
                             double maxWidth, bool dark) {
    const QFont f = senderLineFont(fontSize);
    const QFontMetricsF fm(f);
    const QString emoji = message.senderEmojiAvatar.value_or(QString());
    const double emojiWidth = emoji.isEmpty() ? 0 : kSenderEmojiGap + QFontMetricsF(senderEmojiFont()).horizontalAdvance(emoji);
    const double lineHeight = fontSize * 1.3;
    const QString name = fm.elidedText(message.senderName, Qt::ElideRight, std::max(0.0, maxWidth - emojiWidth));
    p.save();
    p.setFont(f);
    p.setPen(nameColor(message, dark));
    const double nameWidth = fm.horizontalAdvance(name);
    p.drawText(QRectF(topLeft.x(), topLeft.y(), nameWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!emoji.isEmpty()) {
        p.setFont(senderEmojiFont());
        p.drawText(QRectF(topLeft.x() + nameWidth + kSenderEmojiGap, topLeft.y(), emojiWidth, lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, emoji);
    }
    p.restore();
}

} // namespace lirune
