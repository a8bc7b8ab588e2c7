#include "features/settings/pages/blocked_users_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_response.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/utils/path_segment.h"
#include "features/settings/widgets/blocked_users_list.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <tuple>

namespace lirune {

namespace {

i18n::AppLocalizations blockedTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

QLabel *blockedText(const QString &text, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(theme::appFont(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

} // namespace

BlockedUsersPage::BlockedUsersPage(AppContainer &container, QWidget *parent) : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("blockedUsersPage"));
    setAttribute(Qt::WA_StyledBackground);
    auto *texts = i18n::LiveTexts::of(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new PageTopBar(LineIcon::back, this);
    bar->setObjectName(QStringLiteral("blockedUsersTopBar"));
    texts->bind(bar, QStringLiteral("blocked_users"), [bar](const QString &t) { bar->setTitle(t); });
    QPointer<BlockedUsersPage> guard(this);
    bar->onLeading = [guard] {
        if (!guard) return;
        if (ui::Navigator *nav = ui::Navigator::of(guard)) nav->pop();
    };
    col->addWidget(bar);

    _ring = new ProgressRing(28, QColor::fromRgba(theme::kAccent), 3, this);
    col->addWidget(_ring, 1, Qt::AlignCenter);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    _list = new BlockedUsersList(i18n::currentTexts().get(u"unblock"));
    texts->bind(_list, QStringLiteral("unblock"), [list = _list](const QString &t) { list->setUnblockText(t); });
    _list->onUnblock = [this](const BlockedUser &u) { (void)_unblockUser(u); };
    _scroll->setWidget(_list);
    col->addWidget(_scroll, 1);

    _empty = new QWidget(this);
    _empty->setObjectName(QStringLiteral("blockedUsersEmpty"));
    auto *empty = new QVBoxLayout(_empty);
    empty->addStretch(1);
    auto *glyph = new QLabel(_empty);
    glyph->setPixmap(LineIcons::pixmap(LineIcon::block, 72, QColor(0xC7, 0xC7, 0xCC), devicePixelRatioF()));
    glyph->setAlignment(Qt::AlignCenter);
    empty->addWidget(glyph);
    empty->addSpacing(12);
    for (const auto &[key, size, grey] : {std::tuple{"no_blocked_users", 17, QColor(0x8E, 0x8E, 0x93)},
                                          std::tuple{"blocked_users_hint", 14, QColor(0xAE, 0xAE, 0xB2)}}) {
        QLabel *label = blockedText(QString(), size, grey, _empty);
        label->setObjectName(QStringLiteral("blockedUsersEmpty_") + QLatin1String(key));
        texts->bind(label, QString::fromLatin1(key), [label](const QString &t) { label->setText(t); });
        empty->addWidget(label);
    }
    empty->addStretch(2);
    col->addWidget(_empty, 1);

    showState();
    (void)_loadBlockedUsers();
}

BlockedUsersPage::~BlockedUsersPage() = default;

void BlockedUsersPage::showState() {
    _ring->setVisible(_loading);
    _scroll->setVisible(!_loading && !_users.isEmpty());
    _empty->setVisible(!_loading && _users.isEmpty());
    _list->setUsers(_users);
}

QCoro::Task<void> BlockedUsersPage::_loadBlockedUsers() {
    QPointer<BlockedUsersPage> self(this);
    auto api = _container.read(apiClientProvider);
    QList<BlockedUser> loaded;
    try {
        const ApiResponse<Json> r = co_await api->get(QStringLiteral("/user/blocked"));
        if (r.code == 0 && r.data && !r.data->is_null()) {
            const JsonReader data(*r.data);
            if (const Json *list = data.array("list"))
                for (const Json &entry : *list) loaded.push_back(BlockedUser::fromJson(entry));
        }
    } catch (const std::exception &e) {
        loaded.clear();
        LOG_LINE("BlockedUsers", QStringLiteral("Load error: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    _users = loaded;
    _loading = false;
    showState();
}

QCoro::Task<void> BlockedUsersPage::_unblockUser(BlockedUser user) {
    HapticFeedback::medium();
    const std::optional<QString> segment = encodePathSegment(user.userId);
    if (!segment) co_return; // no user id: nothing that could be unblocked
    QPointer<BlockedUsersPage> self(this);
    const i18n::AppLocalizations l = blockedTexts(_container);
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"unblock");
    spec.message = l.get(u"confirm_unblock") + QStringLiteral(" \"") + user.nickname + QStringLiteral("\" ") +
                   l.get(u"unblock_suffix");
    spec.confirmText = i18n::LiveText::key(u"unblock");
    const QVariant answer = co_await ui::showConfirmDialog(this, spec);
    if (!self || !(answer.isValid() && answer.toBool())) co_return;
    auto api = _container.read(apiClientProvider);
    try {
        const ApiResponse<Json> r = co_await api->del(QStringLiteral("/user/blocked/") + *segment);
        if (!self) co_return;
        if (r.code == 0) {
            _users.removeIf([&](const BlockedUser &u) { return u.userId == user.userId; });
            showState();
            const i18n::AppLocalizations now = blockedTexts(_container);
            ui::MessageBar::show(this, now.get(u"unblocked_prefix") + QStringLiteral(" \"") + user.nickname +
                                           QStringLiteral("\" ") + now.get(u"unblocked_suffix"));
        } else {
            ui::MessageBar::show(this, r.message);
        }
    } catch (const std::exception &) {
        if (self) ui::MessageBar::show(this, blockedTexts(_container).get(u"operation_failed_retry"));
    }
}

} // namespace lirune
