#include "features/profile/pages/subscriber_list_page.h"

#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/router/app_navigation.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/list_avatar_pictures.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lirune {
namespace {
constexpr int kSubscriberStateIconSize = 48;
} // namespace

SubscriberListPage::SubscriberListPage(QString channelId, QWidget *parent)
    : QWidget(parent), _channelId(std::move(channelId)), _search(new QLineEdit(this)),
      _list(new ui::VirtualListView(this)), _ring(new ProgressRing(32, {}, 3, this)), _emptyBox(new QWidget(this)), _emptyIcon(new QLabel(_emptyBox)),
      _empty(new QLabel(_emptyBox)) {
    setObjectName(QStringLiteral("subscriberListPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::AppTheme::active().pageBackground);
    setPalette(pal);
    _pictures = std::make_unique<ListAvatarPictures>([this] { _list->viewport()->update(); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    auto *bar = new PageTopBar(LineIcon::back, this);
    texts->bindTo(bar, QStringLiteral("subscribers"), &PageTopBar::setTitle);
    bar->onLeading = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
    };
    column->addWidget(bar);
    _search->setObjectName(QStringLiteral("subscriberSearchField"));
    texts->bindTo(_search, QStringLiteral("search_subscribers"), &QLineEdit::setPlaceholderText);
    texts->onChange([this] {
        _refresh();
        _list->viewport()->update();
    });
    _search->addAction(LineIcons::icon(LineIcon::search, 18, QColor(0x8E, 0x8E, 0x93)), QLineEdit::LeadingPosition);
    _search->setFixedHeight(40);
    auto *searchRow = new QVBoxLayout();
    searchRow->setContentsMargins(16, 8, 16, 8);
    searchRow->addWidget(_search);
    column->addLayout(searchRow);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text.toLower();
        _refresh();
    });
    _list->setObjectName(QStringLiteral("subscriberList"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setAdapter(this);
    _clicks = _list->onRowClicked([this](int row, QPoint) { openSubscriber(row); });
    column->addWidget(_list, 1);
    column->addWidget(_ring, 1, Qt::AlignCenter);
    _empty->setObjectName(QStringLiteral("subscriberListEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setTextFormat(Qt::PlainText);
    _empty->setStyleSheet(QStringLiteral("color:#8E8E93;font-size:15px;"));
    _emptyIcon->setObjectName(QStringLiteral("subscriberListIcon"));
    auto *emptyColumn = new QVBoxLayout(_emptyBox);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(_empty, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    column->addWidget(_emptyBox, 1);
    if (AppContainer *c = AppContainer::current()) {
        _members = c->watch(chatMembersProvider, _channelId);
        _membersSubscription = _members->onChanged([this] { _refresh(); });
    }
    _refresh();
}

SubscriberListPage::~SubscriberListPage() { _list->setAdapter(nullptr); }

QList<ChatMember> SubscriberListPage::filter(const QList<ChatMember> &members, const QString &query) {
    if (query.isEmpty()) return members;
    QList<ChatMember> out;
    for (const ChatMember &m : members)
        if (m.nickname.toLower().contains(query) || m.username.toLower().contains(query)) out << m;
    return out;
}

QString SubscriberListPage::roleTag(int role) {
    if (role == 3) return i18n::currentTexts().get(u"role_creator");
    if (role >= 2) return i18n::currentTexts().get(u"role_admin");
    return {};
}

QString SubscriberListPage::emptyText() const { return _emptyBox->isHidden() ? QString() : _empty->text(); }

void SubscriberListPage::_refresh() {
    const bool failed = _members && !_members->isLoading() && _members->hasError();
    const bool loading = !failed && (!_members || _members->isLoading() || !_members->value());
    _shown = loading || failed ? QList<ChatMember>{} : filter(*_members->value(), _query);
    _list->reset(); // the list learns the new rows before it is laid out again
    _ring->setVisible(loading);
    const bool empty = !loading && !failed && _shown.isEmpty();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    _empty->setText(failed  ? texts.get(u"loading_failed")
                    : empty ? texts.get(_query.isEmpty() ? u"no_subscribers" : u"no_matching_subscribers")
                            : QString());
    if (empty || failed)
        _emptyIcon->setPixmap(LineIcons::pixmap(failed ? LineIcon::error : LineIcon::people, kSubscriberStateIconSize,
                                                QColor(0x8E, 0x8E, 0x93), devicePixelRatioF()));
    _emptyBox->setVisible(empty || failed);
    _list->setVisible(!loading && !empty && !failed);
}

quint64 SubscriberListPage::rowKey(int row) const { return qHash(_shown[row].userId); }

void SubscriberListPage::openSubscriber(int index) {
    if (index < 0 || index >= _shown.size()) return;
    const ChatMember m = _shown[index];
    router::AppNavigation::openUserProfile(this, m.userId, m.nickname);
}

void SubscriberListPage::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    const ChatMember &m = _shown[row];
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect).adjusted(16, 4, -16, -4);
    QPainterPath path;
    path.addRoundedRect(card, ProfileSection::kRadius, ProfileSection::kRadius);
    p.fillPath(path, profileSectionBackground());
    AvatarSpec spec;
    spec.name = m.nickname;
    spec.imageUrl = m.avatar.value_or(QString());
    spec.colorId = m.userId;
    spec.nicknameColor = m.nicknameColor.value_or(QString());
    spec.size = 44;
    const QRectF avatar(card.left() + 12, card.top() + (card.height() - 44) / 2, 44, 44);
    AvatarPainter::paint(p, avatar, spec, _pictures->picture(spec));
    const QString tag = roleTag(m.role);
    const int textLeft = int(avatar.right()) + 12;
    int textRight = int(card.right()) - 12;
    if (!tag.isEmpty()) {
        p.setFont(theme::appFont(12, QFont::Medium));
        const int w = p.fontMetrics().horizontalAdvance(tag) + 12;
        const QRectF pill(textRight - w, card.center().y() - 10, w, 20);
        QColor fill = QColor::fromRgba(theme::kAccent);
        fill.setAlpha(36);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(pill, 5, 5);
        p.setPen(QColor::fromRgba(theme::kAccent));
        p.drawText(pill, Qt::AlignCenter, tag);
        textRight = int(pill.left()) - 8;
    }
    const int textWidth = std::max(0, textRight - textLeft);
    p.setFont(theme::appFont(16, QFont::Medium));
    p.setPen(ColoredNameWidget::colorFor(m.nicknameColor.value_or(QString()), std::nullopt, theme::AppTheme::isDark()));
    p.drawText(QRect(textLeft, int(card.top()) + 12, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m.nickname, Qt::ElideRight, textWidth));
    p.setFont(theme::appFont(13));
    p.setPen(QColor(0x8E, 0x8E, 0x93));
    p.drawText(QRect(textLeft, int(card.top()) + 36, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(QStringLiteral("@") + m.username, Qt::ElideRight, textWidth));
}

} // namespace lirune
