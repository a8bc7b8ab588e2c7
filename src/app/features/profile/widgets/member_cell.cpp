#include "features/profile/widgets/member_cell.h"

#include "core/async/scheduler.h"
#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/profile/utils/counted_text.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {
namespace {
const QColor kMemberGreen(0x34, 0xC7, 0x59);
const QColor kMemberGrey(0x8E, 0x8E, 0x93);
const QColor kMemberLightRed(0xFF, 0x6B, 0x6B);
constexpr int kMemberAvatar = 44;
constexpr int kMemberTextLeft = 16 + kMemberAvatar + 12;
constexpr qint64 kMemberUsPerMinute = qint64(60) * 1000 * 1000;
constexpr qint64 kMemberUsPerHour = 60 * kMemberUsPerMinute;
constexpr qint64 kMemberUsPerDay = 24 * kMemberUsPerHour;

// The member's mute text in the language of the moment, against the clock now.
QString memberMuteTextNow(const ChatMember &member) {
    return MemberCell::muteStatusText(member, scheduler().now(), i18n::currentTexts());
}

// A speaker with a stroke across it.
void paintMutedSpeaker(QPainter &p, const QRectF &box, const QColor &color) {
    const double s = box.width() / 24.0;
    p.save();
    p.translate(box.topLeft());
    p.scale(s, s);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF speaker;
    speaker << QPointF(4, 9) << QPointF(8, 9) << QPointF(13, 5) << QPointF(13, 19) << QPointF(8, 15) << QPointF(4, 15);
    p.drawPolygon(speaker);
    p.drawLine(QPointF(16, 9), QPointF(21, 15));
    p.drawLine(QPointF(21, 9), QPointF(16, 15));
    p.restore();
}
} // namespace

MemberCell::MemberCell(ChatMember member, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _member(std::move(member)), _onTap(std::move(onTap)) {
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    AvatarSpec spec;
    spec.name = _member.displayName();
    spec.imageUrl = _member.avatar.value_or(QString());
    spec.colorId = _member.userId;
    spec.nicknameColor = _member.nicknameColor.value_or(QString());
    spec.size = kMemberAvatar;
    auto *avatar = new AvatarWidget(spec, this);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->move(16, (kHeight - kMemberAvatar) / 2);

    ColoredNameWidget::Params name;
    name.name = _member.displayName();
    name.nicknameColor = _member.nicknameColor.value_or(QString());
    name.fontSize = 16;
    name.fontWeight = QFont::Medium;
    name.maxLines = 1;
    auto *nameView = new ColoredNameWidget(name, this);
    nameView->setObjectName(QStringLiteral("memberName"));
    nameView->setAttribute(Qt::WA_TransparentForMouseEvents);
    nameView->move(kMemberTextLeft, 11);
    nameView->adjustSize();
    if (_member.emojiAvatar && !_member.emojiAvatar->isEmpty()) {
        auto *emoji = new EmojiStatusWidget(*_member.emojiAvatar, 18, this);
        emoji->setAttribute(Qt::WA_TransparentForMouseEvents);
        emoji->move(nameView->geometry().right() + 5, 13);
    }
}

QString MemberCell::roleTag() const {
    if (_member.role == 3) return i18n::currentTexts().get(u"role_creator");
    if (_member.role >= 2) return i18n::currentTexts().get(u"role_admin");
    return {};
}

QString MemberCell::statusLine() const {
    QString line = i18n::currentTexts().get(_member.isOnline ? u"online" : u"offline");
    if (_member.isMuted) line += QLatin1Char(' ') + memberMuteTextNow(_member);
    return line;
}

QString MemberCell::muteStatusText(const ChatMember &member, Timestamp now, const i18n::AppLocalizations &texts) {
    if (!member.isMuted) return QString();
    if (!member.muteEndTime) return texts.get(u"member_mute_status_forever");
    const qint64 remaining = *member.muteEndTime - now;
    if (remaining < 0) return QString();
    if (const qint64 days = remaining / kMemberUsPerDay; days >= 1)
        return countedText(texts, QStringLiteral("member_mute_status_days"), days);
    if (const qint64 hours = remaining / kMemberUsPerHour; hours >= 1)
        return countedText(texts, QStringLiteral("member_mute_status_hours"), hours);
    return countedText(texts, QStringLiteral("member_mute_status_minutes"), remaining / kMemberUsPerMinute);
}

void MemberCell::tap() {
    if (_onTap) _onTap();
}

void MemberCell::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int avatarTop = (kHeight - kMemberAvatar) / 2;
    if (_member.isOnline) {
        const QRectF dot(16 + kMemberAvatar - 12, avatarTop + kMemberAvatar - 12, 12, 12);
        p.setPen(QPen(profileSectionBackground(), 2));
        p.setBrush(kMemberGreen);
        p.drawEllipse(dot);
    }
    // The role tag after the name (and its emoji status).
    int x = kMemberTextLeft;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->y() < 30 && child->x() >= kMemberTextLeft) x = std::max(x, child->geometry().right() + 6);
    const QString tag = roleTag();
    if (!tag.isEmpty()) {
        const QColor color = _member.role == 3 ? QColor::fromRgba(theme::kAccent) : kMemberGreen;
        p.setFont(theme::appFont(11, QFont::Medium));
        const int w = p.fontMetrics().horizontalAdvance(tag) + 10;
        const QRectF pill(x, 14, w, 18);
        QColor fill = color;
        fill.setAlpha(36);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(pill, 4, 4);
        p.setPen(color);
        p.drawText(pill, Qt::AlignCenter, tag);
    }
    p.setFont(theme::appFont(13));
    const QString presence = i18n::currentTexts().get(_member.isOnline ? u"online" : u"offline");
    p.setPen(_member.isOnline ? kMemberGreen : kMemberGrey);
    const QRect second(kMemberTextLeft, 36, width() - kMemberTextLeft - 40, 18);
    p.drawText(second, Qt::AlignLeft | Qt::AlignVCenter, presence);
    if (_member.isMuted) {
        const int after = kMemberTextLeft + p.fontMetrics().horizontalAdvance(presence) + 8;
        paintMutedSpeaker(p, QRectF(after, 37, 16, 16), kMemberLightRed);
        p.setPen(kMemberLightRed);
        p.drawText(QRect(after + 20, 36, width() - after - 60, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   memberMuteTextNow(_member));
    }
    LineIcons::paint(p, LineIcon::chevronRight, QRectF(width() - 34, (kHeight - 20) / 2.0, 20, 20), kMemberGrey);
}

void MemberCell::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

} // namespace lirune
