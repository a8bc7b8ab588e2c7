/*
 * Shows the pending requests to join a group or channel as cards that can be approved or declined.
 * The page's state is three values: a loading flag, an optional error text and the list of
 * requests. loadRequests changes them, and _rebuild replaces the whole body under the top bar to
 * match. The first load, the retry button, a pull on the list and an accepted review all go
 * through loadRequests. Its coroutines can outlast the page, so they test a QPointer after each
 * wait before touching it.
 */
#include "features/profile/pages/join_requests_page.h"

#include "core/async/scheduler.h"
#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/json/json.h"
#include "core/services/api/chat_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/ui/pull_indicator.h"
#include "core/ui/pull_to_refresh.h"
#include "features/profile/utils/member_roles.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lirune {
namespace {

// A round icon button of a request card: a cross on red, a check on green.
class JoinReviewButton final : public QWidget {
public:
    // The callback may be empty; a tap then does nothing.
    JoinReviewButton(LineIcon icon, QColor color, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _icon(icon), _color(color), _onTap(std::move(onTap)) {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = _color;
        // An alpha of 36 out of 255 is about 14 percent, a pale disc in the icon's own colour.
        tint.setAlpha(36);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        // The inset of 1 px leaves room for the smoothed edge: the disc is 38 px wide in the 40 px
        // widget. The 22 px icon starts at 9, which centres it, as 9 + 22 + 9 = 40.
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        LineIcons::paint(p, _icon, QRectF(9, 9, 22, 22), _color);
    }
    // Acts on release, not on press, so moving the pointer off the button before letting go
    // cancels the tap.
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }

private:
    LineIcon _icon;
    QColor _color;
    std::function<void()> _onTap;
};

QLabel *joinRequestLabel(const QString &text, int size, const QString &color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // Names and server messages are shown as typed. Without this, QLabel would guess the format
    // and could render markup in a nickname such as "<b>Ann</b>".
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::appFont(size));
    if (!color.isEmpty()) l->setStyleSheet(QStringLiteral("color:") + color + QLatin1Char(';'));
    return l;
}

} // namespace

// Sets up the parts that outlast a rebuild, namely the bar, the pull handling and the language
// listener, then builds the body and starts the first load.
JoinRequestsPage::JoinRequestsPage(QString chatId, Form form, QWidget *parent)
    : QWidget(parent), _container(AppContainer::current()), _chatId(std::move(chatId)), _form(form) {
    setObjectName(QStringLiteral("joinRequestsPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::AppTheme::active().pageBackground);
    setPalette(pal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _bar = new PageTopBar(LineIcon::back, this);
    _bar->setTitle(title());
    _bar->onLeading = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
    };
    column->addWidget(_bar);
    QPointer<JoinRequestsPage> self(this);
    // The first function runs the refresh. The second keeps the indicator in place; it tests
    // _indicator because the loading, error and empty states have none.
    _pull = std::make_unique<ui::PullToRefresh>(
        [self]() -> QCoro::Task<void> {
            if (self) co_await self->loadRequests();
        },
        [self] {
            if (!self || !self->_indicator) return;
            // Centres the indicator over the list: 48 px wide in a viewport of 360 px, it stands
            // at x = 156.
            self->_indicator->move((self->_indicator->parentWidget()->width() - self->_indicator->width()) / 2, 0);
            self->_indicator->raise();
            self->_indicator->update();
        });
    // Built from *_pull, so the pull object has to exist first.
    _pullGestures = std::make_unique<ui::PullGestureFilter>(*_pull);
    // A change of language redraws the page from the values it already holds, without a new
    // request. The bar's title is set separately because it lies outside the rebuilt body.
    i18n::LiveTexts::of(this)->onChange([this] {
        _bar->setTitle(title());
        _rebuild();
    });
    // loadRequests returns at once when there is no container, so this call makes sure that the
    // page has a body in that case too.
    _rebuild();
    (void)loadRequests();
}

JoinRequestsPage::~JoinRequestsPage() = default;

QString JoinRequestsPage::title() const {
    return i18n::currentTexts().get(_form == Form::group ? u"group_join_requests" : u"channel_join_requests");
}

// Shows the ring, asks the server and then shows the list or the error. The earlier requests stay
// in _requests during the load but are not drawn while the flag is set.
QCoro::Task<void> JoinRequestsPage::loadRequests() {
    if (!_container) co_return;
    QPointer<JoinRequestsPage> self(this);
    _isLoading = true;
    _errorText.reset();
    _rebuild();
    auto chats = _container->read(chatServiceProvider);
    try {
        auto request = chats->getJoinRequests(_chatId);
        ApiResponse<QList<JoinRequest>> r = co_await request;
        if (!self) co_return;
        // Code 0 without data also counts as a failure and shows the server's message. The list is
        // replaced only on success, and the data can be moved out because r is this coroutine's
        // own.
        if (r.code == 0 && r.data) self->_requests = std::move(*r.data);
        else self->_errorText = r.message;
    } catch (const std::exception &) {
        if (!self) co_return;
        self->_errorText = QString(); // shown as the load failure in the language of the moment
    }
    // Reached after an answer and after an exception alike, so the ring does not stay up once the
    // request has ended.
    self->_isLoading = false;
    self->_rebuild();
}

// Sends one decision and reloads on success. The request is taken by value, because a rebuild
// during the wait destroys the card it came from.
QCoro::Task<void> JoinRequestsPage::reviewRequest(JoinRequest request, bool approve) {
    if (!_container) co_return;
    QPointer<JoinRequestsPage> self(this);
    auto chats = _container->read(chatServiceProvider);
    // Declared outside the try so that the checks below can read it; the answer overwrites this
    // starting value.
    ApiResponse<Json> r(-1, QString());
    try {
        auto call = chats->reviewJoinRequest(_chatId, request.id, approve);
        r = co_await call;
    } catch (const std::exception &) {
        co_return; // nothing to show: the list stays and can be reviewed again
    }
    if (!self) co_return;
    // A refusal shows the server's text and leaves the list as it is.
    if (r.code != 0) {
        ui::MessageBar::show(self, r.message);
        co_return;
    }
    ui::MessageBar::show(self, i18n::currentTexts().get(approve ? u"request_approved" : u"request_declined"));
    // The card is not removed by hand. It goes when the reload brings a list without the request.
    co_await self->loadRequests();
}

// Draws exactly one state, tested in this order: loading, error, empty, list. Loading wins over an
// old error or list, and an error wins over requests kept from an earlier load.
void JoinRequestsPage::_rebuild() {
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (_body) {
        // A pull's release reloads from inside the list's own mouse event:
        // the old body leaves the page now and is deleted once that is done.
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    // Both belonged to the old body. They are cleared now because the pull callback can run before
    // a new list exists, or when none follows.
    _scroll = nullptr;
    _indicator = nullptr;
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("joinRequestsBody"));
    // The stretch gives the body all the height below the bar. The cast relies on the QVBoxLayout
    // installed by the constructor.
    static_cast<QVBoxLayout *>(layout())->addWidget(_body, 1);
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    // Equal stretches above and below keep the widgets together in the middle of the body.
    const auto centred = [&](QList<QWidget *> widgets) {
        column->addStretch(1);
        for (QWidget *w : widgets) column->addWidget(w, 0, Qt::AlignHCenter);
        column->addStretch(1);
    };
    if (_isLoading) {
        auto *ring = new ProgressRing(32, {}, 3, _body);
        ring->setObjectName(QStringLiteral("joinRequestsLoading"));
        centred({ring});
        return;
    }
    if (_errorText) {
        auto *icon = new QLabel(_body);
        QPixmap pm(48, 48);
        pm.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the label; a pixmap
            // should not be copied while it is still being painted on.
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            LineIcons::paint(p, LineIcon::error, QRectF(0, 0, 48, 48), QColor(0x8E, 0x8E, 0x93));
        }
        icon->setPixmap(pm);
        // An empty but present text stands for an exception, or for a refusal without a message,
        // and is shown as the general load failure.
        auto *text = joinRequestLabel(_errorText->isEmpty() ? texts.get(u"loading_failed") : *_errorText, 15, QStringLiteral("#8E8E93"), _body);
        text->setObjectName(QStringLiteral("joinRequestsError"));
        auto *retry = new QPushButton(texts.get(u"retry"), _body);
        retry->setObjectName(QStringLiteral("joinRequestsRetry"));
        retry->setFlat(true);
        retry->setCursor(Qt::PointingHandCursor);
        retry->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;font-size:15px;}")
                                 .arg(QColor::fromRgba(theme::kAccent).name()));
        QPointer<JoinRequestsPage> self(this);
        // The click leads to _rebuild, which takes this very button off the page. The deferred
        // deletion there keeps it alive until its signal has returned.
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self) (void)self->loadRequests();
        });
        centred({icon, text, retry});
        return;
    }
    if (_requests.isEmpty()) {
        auto *icon = new QLabel(_body);
        QPixmap pm(56, 56);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            LineIcons::paint(p, LineIcon::checkCircle, QRectF(0, 0, 56, 56), QColor(0x8E, 0x8E, 0x93));
        }
        icon->setPixmap(pm);
        auto *text = joinRequestLabel(texts.get(u"no_pending_requests"), 15, QStringLiteral("#8E8E93"), _body);
        text->setObjectName(QStringLiteral("joinRequestsEmpty"));
        centred({icon, text});
        return;
    }
    // Reached only with at least one request, after loading has ended without an error.
    _scroll = new QScrollArea(_body);
    _scroll->setObjectName(QStringLiteral("joinRequestsList"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the viewport's width, so that the cards stretch with the page.
    _scroll->setWidgetResizable(true);
    // Each list is watched while it lives; the filter forgets it when it goes.
    _pullGestures->watch(_scroll->viewport(), [scroll = _scroll] { return scroll->verticalScrollBar()->value() == 0; });
    // A child of the viewport and in no layout, so it floats over the rows; the callback from the
    // constructor positions it.
    _indicator = new ui::PullIndicator(
        _pull, QSize(48, 96), 40, [] { return QColor::fromRgba(theme::kAccent); }, [] { return profileSectionBackground(); },
        _scroll->viewport());
    auto *list = new QWidget();
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 12, 16, 16);
    rows->setSpacing(10);
    for (int i = 0; i < _requests.size(); ++i) rows->addWidget(_buildRequestCard(_requests[i], i));
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    rows->addStretch(1);
    // The list gets its layout and rows before this call, which hands its ownership to the scroll
    // area.
    _scroll->setWidget(list);
    column->addWidget(_scroll, 1);
}

// Lays out one request as avatar, text lines and the two review buttons; the index serves the
// object name alone.
QWidget *JoinRequestsPage::_buildRequestCard(const JoinRequest &request, int index) {
    auto *card = new QWidget();
    card->setObjectName(QStringLiteral("joinRequestCard_%1").arg(index));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    AvatarSpec spec;
    spec.name = request.nickname;
    spec.imageUrl = request.avatar.value_or(QString());
    // The colour is keyed to the user's id, so it does not depend on the nickname.
    spec.colorId = request.userId;
    spec.size = 48;
    row->addWidget(new AvatarWidget(spec, card));
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *name = joinRequestLabel(request.nickname, 16, {}, card);
    name->setObjectName(QStringLiteral("joinRequestName"));
    texts->addWidget(name);
    // The handle line is left out when there is no username; "ann" is shown as "@ann".
    if (request.username && !request.username->isEmpty()) {
        auto *handle = joinRequestLabel(QStringLiteral("@") + *request.username, 13,
                                        QColor::fromRgba(theme::kAccent).name(), card);
        handle->setObjectName(QStringLiteral("joinRequestHandle"));
        texts->addWidget(handle);
    }
    // Worked out once when the card is built, so the age moves on with the next rebuild and not by
    // itself.
    auto *age = joinRequestLabel(joinRequestAge(request.createdAt, scheduler().now()), 12, QStringLiteral("#8E8E93"), card);
    age->setObjectName(QStringLiteral("joinRequestAge"));
    texts->addWidget(age);
    // The text column takes the spare width and pushes the buttons to the right edge.
    row->addLayout(texts, 1);
    QPointer<JoinRequestsPage> self(this);
    // Each button holds its own copy of the request, independent of _requests, which a reload
    // replaces.
    auto *reject = new JoinReviewButton(LineIcon::close, QColor(0xFF, 0x3B, 0x30), [self, request] {
        if (self) (void)self->reviewRequest(request, false);
    }, card);
    reject->setObjectName(QStringLiteral("joinRequestReject"));
    auto *approve = new JoinReviewButton(LineIcon::check, QColor(0x34, 0xC7, 0x59), [self, request] {
        if (self) (void)self->reviewRequest(request, true);
    }, card);
    approve->setObjectName(QStringLiteral("joinRequestApprove"));
    row->addWidget(reject);
    row->addWidget(approve);
    return new ProfileSection(ProfileVariant::groupOrChannel, profileSectionBackground(), profileDividerColor(), {card});
}

} // namespace lirune
