#include "features/profile/pages/common_groups_page.h"

#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/router/app_router.h"
#include "core/router/location.h"
#include "core/services/api/api_config.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "core/utils/path_segment.h"
#include "features/profile/utils/counted_text.h"
#include "features/profile/widgets/profile_cell.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/page_top_bar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirune {
namespace {

QString groupTextOf(const Json &group, const char *key) {
    const auto it = group.find(key);
    if (it == group.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    return {};
}

// One group: avatar, name, "N 位成员" and a chevron; a tap opens the chat.
class CommonGroupCard final : public QWidget {
public:
    CommonGroupCard(const Json &group, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _onTap(std::move(onTap)) {
        setFixedHeight(72);
        setCursor(Qt::PointingHandCursor);
        _name = CommonGroupsPage::groupName(group);
        const auto count = group.find("member_count");
        _memberCount = count != group.end() && count->is_number_integer() ? count->get<qint64>() : 0;
        AvatarSpec spec;
        spec.name = _name;
        spec.imageUrl = CommonGroupsPage::avatarUrl(group);
        const QString id = groupTextOf(group, "id");
        spec.colorId = id.isEmpty() ? groupTextOf(group, "uuid") : id;
        spec.nicknameColor = groupTextOf(group, "nickname_color");
        spec.size = 48;
        auto *avatar = new AvatarWidget(spec, this);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar->move(16, 12);
    }
    QString name() const { return _name; }
    // Written when asked, so it follows a language change.
    QString members() const {
        return countedText(i18n::currentTexts(), QStringLiteral("group_member_count"), _memberCount);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(theme::appFont(16, QFont::Medium));
        p.setPen(theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black));
        const QRect text(76, 14, width() - 76 - 44, 22);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(_name, Qt::ElideRight, text.width()));
        p.setFont(theme::appFont(13));
        p.setPen(QColor(0x8E, 0x8E, 0x93));
        p.drawText(QRect(76, 38, text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, members());
        LineIcons::paint(p, LineIcon::chevronRight, QRectF(width() - 36, 25, 22, 22), QColor(0x8E, 0x8E, 0x93));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
    QString _name;
    qint64 _memberCount = 0;
};

} // namespace

QString CommonGroupsPage::groupName(const Json &group) {
    const auto it = group.find("name");
    if (it != group.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QStringLiteral("群组");
}

QString CommonGroupsPage::avatarUrl(const Json &group) {
    const QString avatar = groupTextOf(group, "avatar");
    if (avatar.isEmpty()) return {};
    const QString origin = ApiConfig::mediaOrigin();
    if (avatar.startsWith(QLatin1String("/uploads"))) return origin + avatar;
    if (!avatar.startsWith(QLatin1String("http"))) return origin + QLatin1Char('/') + avatar;
    return avatar;
}

QString CommonGroupsPage::chatLocation(const Json &group) {
    // The id goes in as one path segment, so an id holding "/", "?" or "&"
    // cannot reach another page or change the query.
    const auto segment = encodePathSegment(groupTextOf(group, "id"));
    if (!segment) return {};
    return router::buildLocation(QStringLiteral("/chat/") + *segment,
                                 {{QStringLiteral("name"), groupName(group)}, {QStringLiteral("type"), QStringLiteral("group")}});
}

CommonGroupsPage::CommonGroupsPage(QList<std::shared_ptr<const Json>> groups, QString userName, QWidget *parent)
    : QWidget(parent), _groups(std::move(groups)), _userName(std::move(userName)) {
    setObjectName(QStringLiteral("commonGroupsPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::AppTheme::active().pageBackground);
    setPalette(pal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    auto *bar = new PageTopBar(LineIcon::back, this);
    texts->bind(bar, QStringLiteral("common_groups_title"),
               [bar, name = _userName](const QString &title) { bar->setTitle(title.arg(name)); });
    texts->onChange([this] {
        for (QWidget *w : findChildren<QWidget *>()) w->update();
    });
    bar->onLeading = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
    };
    column->addWidget(bar);
    if (_groups.isEmpty()) {
        auto *empty = new QLabel(this);
        texts->bindTo(empty, QStringLiteral("no_common_groups"), &QLabel::setText);
        empty->setObjectName(QStringLiteral("commonGroupsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFont(theme::appFont(15));
        empty->setStyleSheet(QStringLiteral("color:#8E8E93;"));
        column->addWidget(empty, 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget();
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(16, 12, 16, 16);
    list->setSpacing(10);
    for (int i = 0; i < _groups.size(); ++i) {
        auto *card = new CommonGroupCard(*_groups[i], [this, i] { openGroup(i); }, nullptr);
        card->setObjectName(QStringLiteral("commonGroupCard_%1").arg(i));
        list->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, profileSectionBackground(),
                                           profileDividerColor(), {card}));
    }
    list->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

void CommonGroupsPage::openGroup(int index) {
    if (index < 0 || index >= _groups.size()) return;
    const QString location = chatLocation(*_groups[index]);
    router::AppRouter *router = router::AppRouter::of(this);
    if (location.isEmpty() || !router) return;
    (void)router->push(location);
}

} // namespace lirune
