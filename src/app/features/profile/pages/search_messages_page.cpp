#include "features/profile/pages/search_messages_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/services/api/api_config.h"
#include "core/services/api/chat_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/list_avatar_pictures.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {
namespace {
const QColor kSearchGrey(0x8E, 0x8E, 0x93);

QString searchRowText(const SearchMessageItem &item) {
    try {
        return item.text();
    } catch (const std::exception &) {
        return {};
    }
}
} // namespace

SearchMessagesPage::SearchMessagesPage(Form form, QString id, QString name, QWidget *parent)
    : QWidget(parent), _container(AppContainer::current()), _form(form), _id(std::move(id)), _name(std::move(name)),
      _field(new QLineEdit(this)), _list(new ui::VirtualListView(this)), _ring(new ProgressRing(32, {}, 3, this)),
      _empty(new QWidget(this)), _emptyText(new QLabel(_empty)) {
    setObjectName(QStringLiteral("searchMessagesPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::AppTheme::active().pageBackground);
    setPalette(pal);
    if (_form != Form::user) _chatId = _id;
    _pictures = std::make_unique<ListAvatarPictures>([this] { _list->viewport()->update(); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    auto *bar = new PageTopBar(LineIcon::back, this);
    texts->bindTo(bar, QStringLiteral("search_messages"), &PageTopBar::setTitle);
    bar->onLeading = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
    };
    column->addWidget(bar);
    _field->setObjectName(QStringLiteral("searchMessagesField"));
    _field->setPlaceholderText(hint());
    _field->setClearButtonEnabled(true);
    _field->addAction(LineIcons::icon(LineIcon::search, 18, kSearchGrey), QLineEdit::LeadingPosition);
    _field->setFixedHeight(40);
    auto *fieldRow = new QVBoxLayout();
    fieldRow->setContentsMargins(16, 8, 16, 8);
    fieldRow->addWidget(_field);
    column->addLayout(fieldRow);
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) { search(text); });
    _list->setObjectName(QStringLiteral("searchMessagesList"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setAdapter(this);
    _clicks = _list->onRowClicked([this](int row, QPoint) { tapRow(row); });
    column->addWidget(_list, 1);
    column->addWidget(_ring, 1, Qt::AlignCenter);
    auto *emptyColumn = new QVBoxLayout(_empty);
    auto *icon = new QLabel(_empty);
    icon->setPixmap(LineIcons::pixmap(LineIcon::search, 64, kSearchGrey, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    _emptyText->setObjectName(QStringLiteral("searchMessagesEmpty"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setStyleSheet(QStringLiteral("color:#8E8E93;font-size:15px;"));
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(icon);
    emptyColumn->addWidget(_emptyText);
    emptyColumn->addStretch(1);
    column->addWidget(_empty, 1);
    texts->onChange([this] {
        _field->setPlaceholderText(hint());
        _refresh();
    });
    _refresh();
    if (_form == Form::user) (void)_findPrivateChat();
}

SearchMessagesPage::~SearchMessagesPage() { _list->setAdapter(nullptr); }

void SearchMessagesPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_form == Form::user) _field->setFocus();
}

QString SearchMessagesPage::hint() const {
    return i18n::currentTexts().get(_form == Form::user ? u"search_in_user_chat" : u"search_in_chat").arg(_name);
}

QString SearchMessagesPage::emptyText() const { return _empty->isHidden() ? QString() : _emptyText->text(); }

QString SearchMessagesPage::formatDate(Timestamp time, Timestamp now) {
    const QDateTime t = time.toLocal();
    const QDateTime n = now.toLocal();
    if (t.date() == n.date()) return t.toString(QStringLiteral("HH:mm"));
    if (t.date().year() == n.date().year()) return t.toString(QStringLiteral("MM-dd HH:mm"));
    return t.toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<void> SearchMessagesPage::_findPrivateChat() {
    if (!_container) co_return;
    QPointer<SearchMessagesPage> self(this);
    CreateChatOptions options;
    options.memberIds = QStringList{_id};
    auto chats = _container->read(chatServiceProvider);
    try {
        auto request = chats->createChat(ChatType::private_, options);
        const ApiResponse<Chat> r = co_await request;
        if (!self || r.code != 0 || !r.data || r.data->uuid.isEmpty()) co_return;
        self->_chatId = r.data->uuid;
    } catch (const std::exception &) {
    }
}

void SearchMessagesPage::search(const QString &query) {
    _lastQuery = query;
    _quiet.cancel();
    if (query.isEmpty()) {
        _results.clear();
        _isSearching = false;
        _refresh();
        return;
    }
    if (_form == Form::user) {
        if (!_chatId) {
            _results.clear();
            _refresh();
            return;
        }
        (void)_run(query);
        return;
    }
    QPointer<SearchMessagesPage> self(this);
    _quiet = scheduler().singleShot(kQuietMs, [self, query] {
        if (self && self->_lastQuery == query) (void)self->_run(query);
    });
}

QCoro::Task<void> SearchMessagesPage::_run(QString query) {
    if (!_container || !_chatId) co_return;
    QPointer<SearchMessagesPage> self(this);
    _isSearching = true;
    _refresh();
    auto chats = _container->read(chatServiceProvider);
    QList<SearchMessageItem> found;
    try {
        auto request = chats->searchMessages(*_chatId, query);
        const ApiResponse<SearchMessageResult> r = co_await request;
        if (!self) co_return;
        if (r.code == 0 && r.data) found = r.data->list;
    } catch (const std::exception &) {
        if (!self) co_return;
    }
    // An answer for a text no longer in the field changes nothing.
    if (self->_lastQuery != query) co_return;
    self->_isSearching = false;
    self->_results = found;
    self->_refresh();
}

void SearchMessagesPage::_refresh() {
    _list->reset(); // the list learns the new rows before it is laid out again
    _ring->setVisible(_isSearching);
    const bool none = !_isSearching && _results.isEmpty();
    _emptyText->setText(i18n::currentTexts().get(_field->text().isEmpty() ? u"search_messages_hint" : u"no_messages_found"));
    _empty->setVisible(none);
    _list->setVisible(!_isSearching && !_results.isEmpty());
}

void SearchMessagesPage::tapRow(int) {
    // Rows answer a tap with nothing: no action is defined for a hit.
}

quint64 SearchMessagesPage::rowKey(int row) const { return qHash(_results[row].id); }

int SearchMessagesPage::measureRow(int, int) const { return _form == Form::user ? 72 : 88; }

void SearchMessagesPage::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    const SearchMessageItem &item = _results[row];
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect).adjusted(16, 4, -16, -4);
    QPainterPath path;
    path.addRoundedRect(card, ProfileSection::kRadius, ProfileSection::kRadius);
    p.fillPath(path, profileSectionBackground());
    const QColor text = theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black);
    const QString time = formatDate(item.createdAt, scheduler().now());
    if (_form == Form::user) {
        const int left = int(card.left()) + 16;
        const int width = int(card.width()) - 32;
        p.setPen(text);
        p.setFont(theme::appFont(15));
        p.drawText(QRect(left, int(card.top()) + 10, width, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(searchRowText(item), Qt::ElideRight, width));
        p.setPen(kSearchGrey);
        p.setFont(theme::appFont(12));
        p.drawText(QRect(left, int(card.top()) + 36, width, 18), Qt::AlignLeft | Qt::AlignVCenter, time);
        return;
    }
    AvatarSpec spec;
    spec.name = item.senderName.value_or(QString());
    spec.imageUrl = item.senderAvatar ? ApiConfig::getMediaUrl(*item.senderAvatar) : QString();
    spec.colorId = item.senderId;
    spec.size = 40;
    AvatarPainter::paint(p, QRectF(card.left() + 12, card.top() + 12, 40, 40), spec, _pictures->picture(spec));
    p.setFont(theme::appFont(12));
    const int timeWidth = p.fontMetrics().horizontalAdvance(time) + 4;
    const int left = int(card.left()) + 64;
    const int width = int(card.right()) - 12 - left;
    p.setPen(kSearchGrey);
    p.drawText(QRect(int(card.right()) - 12 - timeWidth, int(card.top()) + 12, timeWidth, 20),
               Qt::AlignRight | Qt::AlignVCenter, time);
    p.setPen(text);
    p.setFont(theme::appFont(15, QFont::Medium));
    const QString sender = item.senderName && !item.senderName->isEmpty() ? *item.senderName : i18n::currentTexts().get(u"unknown_user");
    p.drawText(QRect(left, int(card.top()) + 10, width - timeWidth - 8, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(sender, Qt::ElideRight, width - timeWidth - 8));
    p.setFont(theme::appFont(14));
    p.setPen(kSearchGrey.darker(theme::AppTheme::isDark() ? 70 : 140));
    // At most two lines, cut with an ellipsis.
    const QFontMetrics fm = p.fontMetrics();
    const QString body = searchRowText(item).simplified().left(400);
    int fit = 0;
    while (fit < body.size() && fm.horizontalAdvance(body.left(fit + 1)) <= width) ++fit;
    const QString line1 = body.left(fit);
    const QString line2 = fm.elidedText(body.mid(fit), Qt::ElideRight, width);
    p.drawText(QRect(left, int(card.top()) + 34, width, 20), Qt::AlignLeft | Qt::AlignVCenter, line1);
    if (!line2.isEmpty())
        p.drawText(QRect(left, int(card.top()) + 54, width, 20), Qt::AlignLeft | Qt::AlignVCenter, line2);
}

} // namespace lirune
