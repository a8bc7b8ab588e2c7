#include "features/profile/widgets/chat_profile_parts.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/profile/widgets/profile_action_button.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/official_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

ProfileTopIconButton::ProfileTopIconButton(ProfileIconPainter icon, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
}

void ProfileTopIconButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    _icon(p, QRectF(8, 8, 24, 24), theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black));
}

void ProfileTopIconButton::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
}

QLabel *profileLabel(const QString &text, int size, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::appFont(size));
    l->setStyleSheet(QStringLiteral("color:") + color.name(QColor::HexArgb) + QLatin1Char(';'));
    return l;
}

QWidget *chatProfileHeader(const ChatProfileHeaderSpec &spec) {
    auto *header = new QWidget();
    header->setObjectName(QStringLiteral("chatProfileHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    AvatarSpec avatarSpec;
    avatarSpec.name = spec.name;
    avatarSpec.imageUrl = spec.avatarUrl;
    avatarSpec.colorId = spec.colorId;
    avatarSpec.nicknameColor = spec.nicknameColor;
    avatarSpec.size = 96;
    avatarSpec.borderRadius = 24;
    auto *avatar = new AvatarWidget(avatarSpec, header);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    column->addWidget(avatar, 0, Qt::AlignHCenter);

    auto *nameRow = new QWidget(header);
    auto *row = new QHBoxLayout(nameRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    auto *name = profileLabel(spec.name, 22, theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black), nameRow);
    name->setObjectName(QStringLiteral("profileName"));
    name->setFont(theme::appFont(22, QFont::Bold));
    row->addWidget(name);
    if (spec.official) {
        auto *badge = new OfficialBadge(nameRow);
        badge->setObjectName(QStringLiteral("profileOfficialBadge"));
        row->addWidget(badge);
    }
    row->addStretch(1);
    column->addWidget(nameRow);
    auto *subtitle = profileLabel(spec.subtitle, 14, QColor(0x8E, 0x8E, 0x93), header);
    subtitle->setObjectName(QStringLiteral("profileSubtitle"));
    subtitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(subtitle);
    return header;
}

QWidget *chatProfileButtons(bool muted, std::function<void()> onMute, std::function<void()> onSearch) {
    auto *buttons = new QWidget();
    buttons->setObjectName(QStringLiteral("profileActionButtons"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *mute = new ProfileActionButton(ProfileVariant::groupOrChannel,
                                         muted ? profileIcon(LineIcon::bell) : profileBellOffIcon(),
                                         i18n::currentTexts().get(muted ? u"unmute" : u"mute"), std::move(onMute),
                                         false, muted, buttons);
    mute->setObjectName(QStringLiteral("profileMuteButton"));
    auto *search = new ProfileActionButton(ProfileVariant::groupOrChannel, profileIcon(LineIcon::search),
                                           i18n::currentTexts().get(u"search"), std::move(onSearch), false, false, buttons);
    search->setObjectName(QStringLiteral("profileSearchButton"));
    row->addStretch(1);
    row->addWidget(mute);
    row->addStretch(1);
    row->addWidget(search);
    row->addStretch(1);
    return buttons;
}

QWidget *chatProfileInfoSection(const QString &description, const std::optional<QString> &handle,
                                const QString &handleLabel, std::function<void()> onCopy) {
    auto *about = new ProfileInfoCell(ProfileVariant::groupOrChannel, description,
                                      i18n::currentTexts().get(u"about_label"));
    about->setObjectName(QStringLiteral("profileDescriptionCell"));
    QWidget *handleRow = nullptr;
    if (handle) {
        auto *cell = new ProfileInfoCell(ProfileVariant::groupOrChannel, *handle, handleLabel,
                                         QColor::fromRgba(theme::kAccent), std::move(onCopy));
        cell->setObjectName(QStringLiteral("profileHandleCell"));
        handleRow = cell;
    } else {
        handleRow = ProfileSection::emptyBox();
    }
    return new ProfileSection(ProfileVariant::groupOrChannel, profileSectionBackground(), profileDividerColor(),
                              {about, handleRow});
}

QWidget *chatProfileMediaSection(const ChatMediaCounts &counts, std::function<void(QString, QString)> open) {
    struct ChatProfileMediaRow {
        ProfileIconPainter icon;
        QString titleKey;
        qint64 count;
        QString type;
    };
    const ChatProfileMediaRow rows[] = {
        {profileIcon(LineIcon::photoLibrary), QStringLiteral("photos_and_videos"), counts.media, QStringLiteral("media")},
        {profileFileIcon(), QStringLiteral("files"), counts.file, QStringLiteral("file")},
        {profileLinkIcon(), QStringLiteral("links"), counts.link, QStringLiteral("link")},
        {profileMicIcon(), QStringLiteral("voice_messages"), counts.voice, QStringLiteral("voice")},
    };
    const QColor accent = QColor::fromRgba(theme::kAccent);
    QList<QWidget *> media;
    for (const ChatProfileMediaRow &m : rows) {
        const QString titleKey = m.titleKey;
        const QString title = i18n::currentTexts().get(titleKey);
        const QString type = m.type;
        auto *cell = new ProfileCell(ProfileVariant::groupOrChannel,
                                     {m.icon, accent, title, std::nullopt, std::nullopt,
                                      new CountTrailing(QString::number(m.count)), [open, titleKey, type] { open(titleKey, type); }});
        cell->setObjectName(QStringLiteral("profileMediaCell_") + m.type);
        media << cell;
    }
    return new ProfileSection(ProfileVariant::groupOrChannel, profileSectionBackground(), profileDividerColor(), media);
}

} // namespace lirune
