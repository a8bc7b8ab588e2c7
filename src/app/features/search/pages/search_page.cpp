#include "features/search/pages/search_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/router/location.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/chat_list_state.h"
#include "features/search/widgets/search_result_list.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/providers/contact_list_notifier.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/search_input.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace lirune {
namespace {
constexpr int kSearchPageBarH = 56;

ChatType searchPageChatType(int wire) {
    if (wire == 2) return ChatType::group;
    if (wire == 3) return ChatType::channel;
    return ChatType::private_;
}

ChatType searchPageChatType(ChatItemType type) {
    switch (type) {
    case ChatItemType::group: return ChatType::group;
    case ChatItemType::channel: return ChatType::channel;
    case ChatItemType::private_: break;
    }
    return ChatType::private_;
}

QString searchPageTypeName(ChatType type) {
    switch (type) {
    case ChatType::group: return QStringLiteral("group");
    case ChatType::channel: return QStringLiteral("channel");
    case ChatType::private_: break;
    }
    return QStringLiteral("private");
}

class SearchCancelButton final : public QPushButton {
public:
    explicit SearchCancelButton(QWidget *parent) : QPushButton(parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFont(theme::appFont(16));
        setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                          .arg(theme::AppTheme::active().colors.primary.name()));
    }
};

} // namespace

SearchPage::SearchPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("searchPage"));
    _chats = container.read(chatListProvider);
    _contacts = container.read(contactListProvider);
    _texts = i18n::LiveTexts::of(this);
    _field = new SearchInput(QString(), 36, 10, this);
    _texts->bindTo(_field->field(), QStringLiteral("search"), &QLineEdit::setPlaceholderText);
    _field->onCleared = [this] { clearSearch(); };
    QObject::connect(_field->field(), &QLineEdit::textChanged, this, [this](const QString &t) { onSearchChanged(t); });
    _cancel = new SearchCancelButton(this);
    _texts->bindTo(_cancel, QStringLiteral("cancel"), &QAbstractButton::setText);
    QObject::connect(_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    _view = new ui::VirtualListView(this);
    {
        // Below the last row the list shows the page's colour.
        QPalette palette = _view->viewport()->palette();
        palette.setColor(QPalette::Base, theme::AppTheme::active().colors.surface);
        _view->viewport()->setPalette(palette);
    }
    _rows = std::make_unique<SearchResultList>(_view);
    // Headers and the hint under the bar follow a language change where the search stands.
    _texts->onChange([this] { rebuild(); });
    _view->setAdapter(_rows.get());
    _clicks = _view->onRowClicked([this](int row, QPoint) { openRow(row); });
    // Chats and contacts follow the live lists.
    _chatsConnection = QObject::connect(_chats.get(), &ChatListNotifier::stateChanged, this, [this] { rebuild(); });
    _contactsConnection =
        QObject::connect(_contacts.get(), &ContactListNotifier::stateChanged, this, [this] { rebuild(); });
    rebuild();
}

SearchPage::~SearchPage() {
    QObject::disconnect(_chatsConnection);
    QObject::disconnect(_contactsConnection);
    _view->setAdapter(nullptr);
}

void SearchPage::onSearchChanged(const QString &text) {
    _searchQuery = text;
    rebuild();
    searchMessages();
}

void SearchPage::searchMessages() {
    if (_searchQuery.isEmpty()) {
        _messageResults.clear();
        _lastSearchQuery.clear();
        rebuild();
        return;
    }
    if (_searchQuery == _lastSearchQuery) return;
    const QString q = _searchQuery;
    _lastSearchQuery = q;
    [](QPointer<SearchPage> self, QString q, QList<ChatItem> chats) -> QCoro::Task<void> {
        auto task = LocalSearch::searchMessages(q, std::move(chats));
        QList<MessageSearchHit> hits = co_await std::move(task);
        // Only the answer for the text still typed is applied.
        if (!self || self->_searchQuery != q) co_return;
        self->_messageResults = std::move(hits);
        self->rebuild();
    }(QPointer<SearchPage>(this), q, _chats->state().allChats());
}

void SearchPage::clearSearch() {
    _searchQuery.clear();
    _lastSearchQuery.clear();
    _messageResults.clear();
    rebuild();
}

void SearchPage::rebuild() {
    _rows->setTexts(i18n::currentTexts());
    if (_searchQuery.isEmpty()) {
        _rows->setResults({}, {}, {}, QString());
    } else {
        _rows->setResults(LocalSearch::matchChats(_chats->state().allChats(), _searchQuery),
                          LocalSearch::matchContacts(_contacts->state(), _searchQuery), _messageResults, _searchQuery);
    }
    _view->setVisible(_rows->rowCount() > 0);
    update();
}

QString SearchPage::placeholderText() const {
    if (_searchQuery.isEmpty()) return i18n::currentTexts().get(u"search_chats_contacts_messages");
    if (_rows->rowCount() == 0) return i18n::currentTexts().get(u"no_search_results");
    return {};
}

void SearchPage::openRow(int row) {
    if (row < 0 || row >= _rows->rowCount()) return;
    const SearchResultList::Row r = _rows->rows()[size_t(row)];
    if (const auto *chat = std::get_if<ChatItem>(&r)) {
        const ChatType type = searchPageChatType(chat->type);
        if (_isDesktop) {
            desktop::closePanel(_container);
            desktop::openChat(_container, SelectedChatInfo{chat->id, chat->name, chat->avatar, type});
            return;
        }
        QPointer<SearchPage> self(this);
        leaveForPage();
        if (self) router::AppNavigation::openChat(self, chat->id, chat->name, searchPageTypeName(type));
    } else if (const auto *contact = std::get_if<ContactItem>(&r)) {
        const QString userId = contact->uuid.value_or(contact->id);
        if (_isDesktop) {
            DesktopProfileInfo info{DesktopPanelType::user, userId};
            info.name = contact->name;
            info.avatar = contact->avatar;
            desktop::openPanel(_container, info);
            return;
        }
        router::AppRouter *router = router::AppRouter::of(this);
        const auto target = router::AppNavigation::userProfileTarget(userId, QString(), std::nullopt, std::nullopt);
        leaveForPage();
        if (router && target) (void)router->push(router::buildLocation(target->first, target->second));
    } else if (const auto *hit = std::get_if<MessageSearchHit>(&r)) {
        if (hit->chatId.isEmpty()) return;
        const ChatType type = searchPageChatType(hit->chatType);
        if (_isDesktop) {
            desktop::closePanel(_container);
            const SelectedChatInfo info{hit->chatId, hit->chatName, hit->chatAvatar, type};
            if (hit->messageId.isEmpty()) desktop::openChat(_container, info);
            else desktop::openChatAt(_container, info, hit->messageId);
            return;
        }
        router::AppRouter *router = router::AppRouter::of(this);
        const auto target = router::AppNavigation::chatTarget(hit->chatId, searchPageTypeName(type), std::nullopt,
                                                               hit->chatName);
        leaveForPage();
        if (!router || !target) return;
        router::QueryList query = target->second;
        if (!hit->messageId.isEmpty()) query.emplace_back(QStringLiteral("jump_to"), hit->messageId);
        (void)router->push(router::buildLocation(target->first, query));
    }
}

void SearchPage::leaveForPage() {
    if (auto *router = router::AppRouter::of(this)) router->pop();
}

void SearchPage::cancel() {
    if (_isDesktop) {
        desktop::closePanel(_container);
        return;
    }
    leaveForPage();
}

void SearchPage::resizeEvent(QResizeEvent *) { place(); }

void SearchPage::place() {
    const int cancelW = 56;
    _field->setGeometry(16, (kSearchPageBarH - 36) / 2, std::max(0, width() - 16 - cancelW - 8), 36);
    _cancel->setGeometry(width() - cancelW - 4, (kSearchPageBarH - 36) / 2, cancelW, 36);
    _view->setGeometry(0, kSearchPageBarH, width(), std::max(0, height() - kSearchPageBarH));
}

void SearchPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &t = theme::AppTheme::active();
    p.fillRect(rect(), t.colors.surface);
    p.fillRect(QRectF(0, kSearchPageBarH, width(), 0.5), t.divider.color);
    const QString text = placeholderText();
    if (text.isEmpty()) return;
    const QColor grey = QColor::fromRgba(theme::kGrey);
    const int big = _searchQuery.isEmpty() ? 64 : 56;
    const int top = kSearchPageBarH + std::max(0, (height() - kSearchPageBarH - big - 40) / 2 - 20);
    LineIcons::paint(p, LineIcon::search, QRectF(width() / 2.0 - big / 2.0, top, big, big), grey);
    p.setFont(theme::appFont(15));
    p.setPen(grey);
    p.drawText(QRect(0, top + big + 16, width(), 24), Qt::AlignCenter, text);
}

void SearchPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_focused) return;
    _focused = true;
    _field->setFocus();
}

} // namespace lirune
