#include "features/chat/widgets/composer/chat_input_area.h"

#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_member.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/utils/chat_texts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

std::optional<QString> ChatInputArea::muteRemainingText(qint64 endMs, qint64 nowMs) {
    const qint64 remaining = endMs - nowMs;
    if (remaining < 0) return std::nullopt;
    const qint64 minutes = remaining / 60000;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (days > 0) return chat_texts::count(u"chat_muted_days_left", days);
    if (hours > 0) return chat_texts::count(u"chat_muted_hours_left", hours);
    return chat_texts::count(u"chat_muted_minutes_left", minutes);
}

ChatInputArea ChatInputArea::decide(const Inputs &in) {
    using K = Kind;
    if (in.type == ChatType::private_) return {};
    const bool channel = in.type == ChatType::channel;
    const Chat *chat = in.detail == Detail::loaded ? in.chat : nullptr;
    if (chat && chat->status == 2)
        return {K::dissolved, chat_texts::text(channel ? u"chat_channel_dissolved" : u"chat_group_dissolved")};
    const ChatInputArea join{K::join, chat_texts::text(channel ? u"chat_join_channel" : u"chat_join_group")};
    if (in.detail == Detail::failed) return join;
    if (in.detail == Detail::loaded) {
        if (!chat) return join;
        if (chat->myRole == 0)
            return chat->pendingRequest ? ChatInputArea{K::pendingRequest, chat_texts::text(u"chat_request_pending")} : join;
    }
    // The mute check.
    if (!in.hasUserUuid) return {};
    if (chat) {
        if (channel && chat->myRole < 2) return {K::muted, chat_texts::text(u"chat_channel_admins_only")};
        if (!channel && !chat->canSendMessage && chat->myRole < 2)
            return {K::muted, chat_texts::text(u"chat_group_all_muted")};
    }
    if (!in.muteLoaded || !in.mute || !in.mute->isMuted) return {};
    if (!in.mute->muteEndTime) return {K::muted, chat_texts::text(u"chat_you_are_muted")};
    if (auto text = muteRemainingText(in.mute->muteEndTime->millis(), in.nowMs)) return {K::muted, *text};
    return {};
}

ChatInputStateBar::ChatInputStateBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatInputStateBar"));
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _dark = theme::AppTheme::isDark();
}

void ChatInputStateBar::setArea(const ChatInputArea &area) {
    _area = area;
    setCursor(area.kind == ChatInputArea::Kind::join ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ChatInputStateBar::setDark(bool dark) {
    _dark = dark;
    update();
}

void ChatInputStateBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), _dark ? QColor(0x1C, 0x1C, 0x1E, 235) : QColor(0xF7, 0xF7, 0xF7, 235));
    p.fillRect(QRectF(0, 0, width(), 0.5), _dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 40));
    const QColor grey = QColor::fromRgba(theme::kGrey);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    QFont font = theme::appFont(15, _area.kind == ChatInputArea::Kind::join ? QFont::DemiBold : QFont::Normal);
    p.setFont(font);
    const QRectF box = QRectF(rect()).adjusted(16, 8, -16, -8);
    if (_area.kind == ChatInputArea::Kind::join) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(box, 10, 10);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, _area.text);
        return;
    }
    const QFontMetricsF fm(font);
    const qreal textWidth = fm.horizontalAdvance(_area.text);
    const bool icon = _area.kind == ChatInputArea::Kind::muted;
    const qreal total = textWidth + (icon ? 24 : 0);
    qreal x = box.center().x() - total / 2;
    p.setPen(grey);
    if (icon) {
        // A speaker with a stroke through it.
        const qreal cy = box.center().y();
        QPainterPath speaker;
        speaker.moveTo(x, cy - 3);
        speaker.lineTo(x + 4, cy - 3);
        speaker.lineTo(x + 9, cy - 7);
        speaker.lineTo(x + 9, cy + 7);
        speaker.lineTo(x + 4, cy + 3);
        speaker.lineTo(x, cy + 3);
        speaker.closeSubpath();
        p.setPen(QPen(grey, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(speaker);
        p.drawLine(QPointF(x + 12, cy - 4), QPointF(x + 18, cy + 4));
        p.drawLine(QPointF(x + 18, cy - 4), QPointF(x + 12, cy + 4));
        x += 24;
    }
    p.setPen(grey);
    p.drawText(QRectF(x, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft, _area.text);
}

void ChatInputStateBar::mouseReleaseEvent(QMouseEvent *event) {
    if (_area.kind == ChatInputArea::Kind::join && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onJoin)
        onJoin();
}

} // namespace lirune
