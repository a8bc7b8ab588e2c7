#include "features/profile/pages/group_profile_page.h"

#include "core/i18n/language_notifier.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/system_settings_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "features/chat/providers/chat_by_id_provider.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/chat_profile_parts.h"
#include "features/profile/widgets/member_cell.h"
#include "features/profile/widgets/profile_action_button.h"
#include "features/profile/widgets/profile_cell.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/official_badge.h"
#include "shared/widgets/progress_ring.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace lirune {
namespace {

const QColor kGroupGrey(0x8E, 0x8E, 0x93);
const QColor kGroupOrange(0xFF, 0x95, 0x00);

// A thin full-width line between the rows of the members box.
QWidget *groupDivider() {
    auto *line = new QWidget();
    line->setFixedHeight(1);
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
    void add(QWidget *w, Qt::Alignment a = {}) { static_cast<QVBoxLayout *>(layout())->addWidget(w, 0, a); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(profileSectionBackground());
        p.drawRoundedRect(rect(), ProfileSection::kRadius, ProfileSection::kRadius);
    }
};

} // namespace

GroupProfilePage::GroupProfilePage(QString groupId, std::optional<QString> name, std::optional<QString> avatar,
                                   bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(AppContainer::current()), _groupId(std::move(groupId)), _name(std::move(name)),
      _avatar(std::move(avatar)), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("groupProfilePage"));
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("groupProfileScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    _scroll->viewport()->setAutoFillBackground(false);
    if (_container) {
        QPointer<GroupProfilePage> self(this);
        _detail = _container->watch(chatDetailProvider, _groupId);
        _members = _container->watch(chatMembersProvider, _groupId);
        _row = _container->watch(chatByIdProvider, _groupId);
        _detailSubscription = _detail->onChanged([self] { if (self) self->_requestRebuild(); });
        _membersSubscription = _members->onChanged([self] { if (self) self->_requestRebuild(); });
        _connections << connect(_row.get(), &ChatById::changed, this, [this] { _requestRebuild(); });
        auto language = _container->read(i18n::languageProvider);
        _connections << connect(language.get(), &i18n::LanguageNotifier::stateChanged, this, [this] { _requestRebuild(); });
        auto settings = _container->read(systemSettingsServiceProvider);
        [](QPointer<GroupProfilePage> self, std::shared_ptr<SystemSettingsService> settings) -> QCoro::Task<void> {
            auto chats = settings->officialChats();
            std::optional<QSet<QString>> official = co_await chats;
            if (!self) co_return;
            self->_officialChats = official.value_or(QSet<QString>());
            self->_requestRebuild();
        }(self, settings);
        (void)_loadMediaCounts(self);
    }
    _rebuild();
}

GroupProfilePage::~GroupProfilePage() {
    for (const auto &c : _connections) disconnect(c);
}

QString GroupProfilePage::shownName() const { return _name ? *_name : QStringLiteral("群组"); }

std::optional<Chat> GroupProfilePage::chat() const {
    if (!_detail || _detail->isLoading() || !_detail->value()) return std::nullopt;
    return *_detail->value();
}

bool GroupProfilePage::detailsLoading() const { return _detail && _detail->isLoading(); }

int GroupProfilePage::myRole() const {
    const auto c = chat();
    return c ? int(c->myRole) : member_role::kNone;
}

bool GroupProfilePage::_muted() const { return _row && _row->value() && _row->value()->isMuted; }

QCoro::Task<void> GroupProfilePage::_loadMediaCounts(QPointer<GroupProfilePage> self) {
    auto chats = self->_container->read(chatServiceProvider);
    try {
        auto request = chats->getChatMediaCounts(self->_groupId);
        const ApiResponse<ChatMediaCounts> r = co_await request;
        if (!self || r.code != 0 || !r.data) co_return;
        self->_mediaCounts = *r.data;
        self->_requestRebuild();
    } catch (const std::exception &) {
    }
}

void GroupProfilePage::_showMessage(const QString &text, std::optional<QColor> color, int durationMs) {
    ui::MessageBarOptions options;
    options.durationMs = durationMs;
    if (color) options.background = *color;
    ui::MessageBar::show(this, text, options);
}

// ---------------------------------------------------------------------------
// Screen

void GroupProfilePage::_requestRebuild() {
    if (_rebuildPending) return;
    _rebuildPending = true;
    QPointer<GroupProfilePage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_rebuildPending) self->_rebuild();
    });
}

void GroupProfilePage::_rebuild() {
    _rebuildPending = false;
    const int scrolled = _scroll->verticalScrollBar()->value();
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("groupProfileContent"));
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(content);
    body->setObjectName(QStringLiteral("groupProfileBody"));
    if (!_isDesktop) body->setMaximumWidth(kMaxBodyWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 56, 16, 32);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    column->addSpacing(20);
    column->addWidget(_buildButtons());
    column->addSpacing(24);
    column->addWidget(_buildSections());
    // The heading over the members box with the number of loaded members.
    auto *heading = new QWidget(body);
    auto *headRow = new QHBoxLayout(heading);
    headRow->setContentsMargins(16, 20, 16, 8);
    headRow->addWidget(profileLabel(QStringLiteral("成员"), 13, kGroupGrey, heading));
    headRow->addStretch(1);
    if (_members && !_members->isLoading() && _members->value()) {
        auto *count = profileLabel(QString::number(_members->value()->size()), 13, kGroupGrey, heading);
        count->setObjectName(QStringLiteral("groupMembersCount"));
        headRow->addWidget(count);
    }
    column->addWidget(heading);
    column->addWidget(_buildMembersBox());
    const auto loaded = chat();
    if (loaded && loaded->myRole < member_role::kMember) {
        QPointer<GroupProfilePage> self(this);
        auto *join = new ProfileCell(ProfileVariant::groupOrChannel,
                                     {{}, std::nullopt, QStringLiteral("加入群组"), std::nullopt,
                                      QColor::fromRgba(theme::kAccent), nullptr, [self] {
                                          if (self) (void)self->joinGroup();
                                      }});
        join->setObjectName(QStringLiteral("groupJoinCell"));
        column->addSpacing(16);
        column->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, profileSectionBackground(),
                                             profileDividerColor(), {join}));
    }
    column->addStretch(1);
    outer->addStretch(_isDesktop ? 0 : 1);
    outer->addWidget(body, _isDesktop ? 1 : 100);
    outer->addStretch(_isDesktop ? 0 : 1);
    delete _scroll->takeWidget();
    _scroll->setWidget(content);
    content->setAutoFillBackground(false);
    // The list always scrolls, also when its content is shorter than the view.
    content->setMinimumHeight(_scroll->viewport()->height() + 1);
    _scroll->verticalScrollBar()->setValue(scrolled);

    delete _topBar;
    _topBar = new QWidget(this);
    _topBar->setObjectName(QStringLiteral("groupProfileTopBar"));
    auto *bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(8, 4, 8, 4);
    auto *back = new ProfileTopIconButton(profileIcon(LineIcon::back), [this] { close(); }, _topBar);
    back->setObjectName(QStringLiteral("profileBackButton"));
    bar->addWidget(back);
    bar->addStretch(1);
    if (loaded && loaded->myRole >= member_role::kMember) {
        auto *more = new ProfileTopIconButton(profileIcon(LineIcon::moreHoriz), [this] { showMoreMenu(); }, _topBar);
        more->setObjectName(QStringLiteral("profileMoreButton"));
        bar->addWidget(more);
    }
    _topBar->setGeometry(0, 0, width(), 48);
    _topBar->show();
    update();
}

QWidget *GroupProfilePage::_buildHeader() {
    const auto loaded = chat();
    ChatProfileHeaderSpec spec;
    spec.name = shownName();
    spec.avatarUrl = _avatar.value_or(QString());
    spec.colorId = _groupId;
    if (loaded) spec.nicknameColor = loaded->nicknameColor.value_or(QString());
    spec.official = _officialChats.contains(_groupId);
    spec.subtitle = detailsLoading() ? QStringLiteral("加载中...")
                                     : QString::number(loaded ? loaded->memberCount : 0) + QStringLiteral(" 位成员");
    return chatProfileHeader(spec);
}

QWidget *GroupProfilePage::_buildButtons() {
    QPointer<GroupProfilePage> self(this);
    return chatProfileButtons(
        _muted(),
        [self] {
            if (!self || !self->_container) return;
            HapticFeedback::medium();
            (void)self->_container->read(chatListProvider)->toggleMute(self->_groupId);
        },
        [self] {
            if (self) self->searchMessages();
        });
}

QWidget *GroupProfilePage::_buildSections() {
    auto *sections = new QWidget();
    auto *column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto loaded = chat();
    QString description = QStringLiteral("暂无简介");
    if (detailsLoading()) description = QStringLiteral("加载中...");
    else if (loaded && loaded->description && !loaded->description->isEmpty()) description = *loaded->description;
    std::optional<QString> handle;
    if (loaded && loaded->username && !loaded->username->isEmpty()) handle = QStringLiteral("@") + *loaded->username;
    QPointer<GroupProfilePage> self(this);
    column->addWidget(chatProfileInfoSection(description, handle, QStringLiteral("群组号"), [self, handle] {
        if (!self || !handle) return;
        QGuiApplication::clipboard()->setText(*handle);
        self->_showMessage(QStringLiteral("群组号已复制"), std::nullopt, 1000);
    }));
    column->addWidget(chatProfileMediaSection(_mediaCounts.value_or(ChatMediaCounts{}), [self](QString title, QString type) {
        if (self) self->showMediaList(title, type);
    }));
    return sections;
}

QWidget *GroupProfilePage::_buildMembersBox() {
    auto *box = new GroupMembersBox();
    box->setObjectName(QStringLiteral("groupMembersBox"));
    const auto loaded = chat();
    const QColor accent = QColor::fromRgba(theme::kAccent);
    if (loaded && loaded->myRole >= member_role::kAdmin) {
        auto *add = new ProfileCell(ProfileVariant::groupOrChannel,
                                    {profileIcon(LineIcon::add), accent, QStringLiteral("添加成员"), std::nullopt, accent,
                                     nullptr, [this] { showAddMemberSheet(); }});
        add->setObjectName(QStringLiteral("groupAddMemberCell"));
        box->add(add);
    }
    box->add(groupDivider());
    if (loaded && loaded->myRole >= member_role::kAdmin && loaded->joinApproval) {
        auto *requests = new ProfileCell(ProfileVariant::groupOrChannel,
                                         {profileIcon(LineIcon::person), kGroupOrange, QStringLiteral("加入请求"),
                                          std::nullopt, std::nullopt, nullptr, [this] { showJoinRequests(); }});
        requests->setObjectName(QStringLiteral("groupJoinRequestsCell"));
        box->add(requests);
        box->add(groupDivider());
    }
    if (!_members || _members->isLoading() || !_members->value()) {
        auto *ring = new ProgressRing(28, {}, 3, box);
        ring->setObjectName(QStringLiteral("groupMembersLoading"));
        box->add(ring, Qt::AlignHCenter);
        return box;
    }
    const QList<ChatMember> &members = *_members->value();
    for (int i = 0; i < members.size(); ++i) {
        const ChatMember member = members[i];
        auto *cell = new MemberCell(member, [this, member] { tapMember(member); });
        cell->setObjectName(QStringLiteral("groupMemberCell_%1").arg(i));
        box->add(cell);
        if (i + 1 < members.size()) box->add(groupDivider());
    }
    return box;
}

void GroupProfilePage::resizeEvent(QResizeEvent *) {
    _scroll->setGeometry(rect());
    if (_topBar) _topBar->setGeometry(0, 0, width(), 48);
    if (QWidget *content = _scroll->widget()) content->setMinimumHeight(_scroll->viewport()->height() + 1);
}

void GroupProfilePage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

} // namespace lirune
