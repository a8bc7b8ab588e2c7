/*
 * Builds the group-specific part of a profile page: the header's subtitle, the info sections, the
 * members box and the join cell. The constructor watches the member list, and a change of it asks
 * for a rebuild, which creates the widgets anew from the current values. Two sources feed them:
 * the group's details, which give the viewer's role and the member count, and the member list,
 * which gives the rows. They load separately, so the code handles each one's loading and error
 * state on its own. Taps on rows lead to the page's operations.
 */
#include "features/profile/pages/group_profile_page.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/profile/utils/counted_text.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/chat_profile_parts.h"
#include "features/profile/widgets/member_cell.h"
#include "features/profile/widgets/profile_action_button.h"
#include "features/profile/widgets/profile_cell.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/official_badge.h"
#include "shared/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {
namespace {

const QColor kGroupGrey(0x8E, 0x8E, 0x93);
const QColor kGroupOrange(0xFF, 0x95, 0x00);

// A thin full-width line between the rows of the members box.
QWidget *groupDivider() {
    auto *line = new QWidget();
    line->setFixedHeight(1);
    // A plain QWidget does not paint its palette's window colour unless this is set; without it
    // the line would be invisible.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, profileDividerColor());
    line->setPalette(pal);
    return line;
}

// Rounded box in the section colour that stacks its rows as they are.
class GroupMembersBox final : public QWidget {
public:
    explicit GroupMembersBox(QWidget *parent = nullptr) : QWidget(parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    // The cast relies on the constructor having installed a QVBoxLayout. With no alignment a row
    // fills the box's width; with one, such as AlignHCenter, it keeps its own size.
    void add(QWidget *w, Qt::Alignment a = {}) { static_cast<QVBoxLayout *>(layout())->addWidget(w, 0, a); }

protected:
    // Paints the background alone; the rows are child widgets and draw themselves on top of it.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(profileSectionBackground());
        p.drawRoundedRect(rect(), ProfileSection::kRadius, ProfileSection::kRadius);
    }
};

} // namespace

// The base class gets the ids and text keys, then the member list is attached before the first
// build.
GroupProfilePage::GroupProfilePage(QString groupId, std::optional<QString> name, std::optional<QString> avatar,
                                   bool isDesktop, QWidget *parent)
    : ChatProfilePageBase(std::move(groupId), std::move(name), std::move(avatar), isDesktop,
                          {QStringLiteral("group_word"), QStringLiteral("group"), QStringLiteral("group")}, parent) {
    if (_container) {
        QPointer<GroupProfilePage> self(this);
        // Watched before _rebuild runs, so that the first build already sees the list's state, be
        // it loading or a value held from before.
        _members = _container->watch(chatMembersProvider, _chatId);
        _membersSubscription = _members->onChanged([self] { if (self) self->_requestRebuild(); });
    }
    // By now the object is a complete GroupProfilePage, so virtual calls made during the build
    // reach its own overrides.
    _rebuild();
}

// Loading comes first, then failure, which leaves just the word for a group, and then the count
// from the details. Missing details count as 0 members.
QString GroupProfilePage::_headerSubtitle() const {
    const auto loaded = chat();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (detailsLoading()) return texts.get(u"loading");
    if (detailsFailed()) return texts.get(u"group_word");
    return countedText(texts, QStringLiteral("group_member_count"), loaded ? loaded->memberCount : 0);
}

void GroupProfilePage::_addBody(QVBoxLayout *column) {
    QWidget *body = column->parentWidget();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    column->addWidget(_infoSections(texts.get(u"group_id_label"), texts.get(u"group_id_copied")));
    // The heading over the members box with the number of loaded members.
    auto *heading = new QWidget(body);
    auto *headRow = new QHBoxLayout(heading);
    headRow->setContentsMargins(16, 20, 16, 8);
    headRow->addWidget(profileLabel(texts.get(u"members"), 13, kGroupGrey, heading));
    headRow->addStretch(1);
    // The number appears once a list is there, and a loaded empty list shows 0. It is the size of
    // that list, while the header's count comes from the details, so the two can differ for a
    // while.
    if (_members && !_members->isLoading() && _members->value()) {
        auto *count = profileLabel(QString::number(_members->value()->size()), 13, kGroupGrey, heading);
        count->setObjectName(QStringLiteral("groupMembersCount"));
        headRow->addWidget(count);
    }
    column->addWidget(heading);
    column->addWidget(_buildMembersBox());
    const auto loaded = chat();
    // A role below kMember marks a visitor. Without loaded details the role is unknown and no join
    // cell is offered.
    if (loaded && loaded->myRole < member_role::kMember) {
        QPointer<GroupProfilePage> self(this);
        auto *join = new ProfileCell(ProfileVariant::groupOrChannel,
                                     {{}, std::nullopt, texts.get(u"join_group"), std::nullopt,
                                      QColor::fromRgba(theme::kAccent), nullptr, [self] {
                                          if (self) (void)self->joinGroup();
                                      }});
        join->setObjectName(QStringLiteral("groupJoinCell"));
        column->addSpacing(16);
        column->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, profileSectionBackground(),
                                             profileDividerColor(), {join}));
    }
}

// Stacks the administrator's rows first, then exactly one of these: the failure text, nothing, the
// progress ring or the member rows. The early returns make this choice, so their order matters.
QWidget *GroupProfilePage::_buildMembersBox() {
    auto *box = new GroupMembersBox();
    box->setObjectName(QStringLiteral("groupMembersBox"));
    const auto loaded = chat();
    const QColor accent = QColor::fromRgba(theme::kAccent);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    // Adding members is offered from kAdmin upwards, once the details have given the role.
    if (loaded && loaded->myRole >= member_role::kAdmin) {
        auto *add = new ProfileCell(ProfileVariant::groupOrChannel,
                                    {profileIcon(LineIcon::add), accent, texts.get(u"add_members"), std::nullopt, accent,
                                     nullptr, [this] { showAddMemberSheet(); }});
        add->setObjectName(QStringLiteral("groupAddMemberCell"));
        box->add(add);
    }
    box->add(groupDivider());
    // The row for join requests needs the group's approval setting as well as the role; without
    // approval no one has to wait for a review.
    if (loaded && loaded->myRole >= member_role::kAdmin && loaded->joinApproval) {
        auto *requests = new ProfileCell(ProfileVariant::groupOrChannel,
                                         {profileIcon(LineIcon::person), kGroupOrange, texts.get(u"group_join_requests"),
                                          std::nullopt, std::nullopt, nullptr, [this] { showJoinRequests(); }});
        requests->setObjectName(QStringLiteral("groupJoinRequestsCell"));
        box->add(requests);
        box->add(groupDivider());
    }
    // Loading is ruled out first, so a reload after an error does not keep showing the old
    // failure.
    if (_members && !_members->isLoading() && _members->hasError()) {
        auto *failed = profileLabel(texts.get(u"loading_failed"), 14, kGroupGrey, box);
        failed->setObjectName(QStringLiteral("groupMembersFailed"));
        box->add(failed, Qt::AlignHCenter);
        return box;
    }
    // No member rows while the details are in their error state.
    if (detailsFailed()) return box;
    if (!_members || _members->isLoading() || !_members->value()) {
        auto *ring = new ProgressRing(28, {}, 3, box);
        ring->setObjectName(QStringLiteral("groupMembersLoading"));
        box->add(ring, Qt::AlignHCenter);
        return box;
    }
    // The reference serves just this build; each cell and its callback get their own copy of the
    // member, because a reload can replace the list behind it.
    const QList<ChatMember> &members = *_members->value();
    for (int i = 0; i < members.size(); ++i) {
        const ChatMember member = members[i];
        auto *cell = new MemberCell(member, [this, member] { tapMember(member); });
        cell->setObjectName(QStringLiteral("groupMemberCell_%1").arg(i));
        box->add(cell);
        // Dividers stand between rows and not after the last: three members get two.
        if (i + 1 < members.size()) box->add(groupDivider());
    }
    return box;
}

} // namespace lirune
