#include "features/wallet/pages/wallet_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/pull_indicator.h"
#include "core/ui/pull_to_refresh.h"
#include "core/services/api/api_client.h"
#include "core/services/upload_service.h"
#include "features/wallet/pages/recharge_page.h"
#include "features/wallet/pages/set_pay_password_page.h"
#include "features/wallet/pages/transaction_list_page.h"
#include "features/wallet/pages/withdraw_page.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/providers/wallet_provider.h"
#include "features/wallet/services/wallet_service.h"
#include "features/wallet/utils/wallet_orders.h"
#include "features/wallet/widgets/payment_form_widgets.h"
#include "features/wallet/widgets/payment_request_parts.h"
#include "features/wallet/widgets/wallet_balance_card.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "features/wallet/widgets/wallet_order_card.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lirune {

namespace {

QColor walletPageSurface() { return theme::AppTheme::isDark() ? QColor(0xFF1C1C1E) : QColor(Qt::white); }

// A white rounded surface for the notice and the security card.
class WalletSurface final : public QWidget {
public:
    explicit WalletSurface(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(walletPageSurface());
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

// A row of the security card: glyph, title, status text and a chevron.
class WalletSettingTile final : public QAbstractButton {
public:
    enum class Glyph { lock, info };
    WalletSettingTile(Glyph glyph, const QString &title, QWidget *parent) : QAbstractButton(parent), _glyph(glyph) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
    }
    void setStatus(const QString &text, const QColor &color) {
        _status = text;
        _statusColor = color;
        update();
    }
    QString status() const { return _status; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = QColor::fromRgba(theme::kAccent);
        const QRectF icon(16, height() / 2.0 - 11, 22, 22);
        if (_glyph == Glyph::lock) {
            LineIcons::paint(p, LineIcon::lock, icon, accent);
        } else {
            QPen pen(accent, 2);
            p.setPen(pen);
            p.drawEllipse(icon.adjusted(2, 2, -2, -2));
            p.drawLine(QPointF(icon.center().x(), icon.center().y() - 1), QPointF(icon.center().x(), icon.bottom() - 6));
            p.drawPoint(QPointF(icon.center().x(), icon.top() + 6.5));
        }
        p.setPen(paymentInk());
        p.setFont(theme::appFont(16));
        p.drawText(QRectF(52, 0, width() - 160, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        LineIcons::paint(p, LineIcon::chevronRight, QRectF(width() - 34, height() / 2.0 - 9, 18, 18),
                         QColor::fromRgba(theme::kGrey));
        if (!_status.isEmpty()) {
            p.setPen(_statusColor);
            p.setFont(theme::appFont(14));
            p.drawText(QRectF(width() - 140, 0, 100, height()), Qt::AlignVCenter | Qt::AlignRight, _status);
        }
    }

private:
    Glyph _glyph;
    QString _status;
    QColor _statusColor;
};

} // namespace

WalletPage::WalletPage(bool isDesktop, std::shared_ptr<WalletNotifier> wallet, std::shared_ptr<WalletService> service,
                       Preferences *prefs, QWidget *parent)
    : QWidget(parent), _isDesktop(isDesktop), _wallet(std::move(wallet)), _service(std::move(service)),
      _orders(std::make_unique<WalletOrders>(prefs)) {
    setObjectName(QStringLiteral("walletPage"));
    auto *texts = new i18n::LiveTexts(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!_isDesktop) {
        _header = new PaymentHeaderBar(QColor::fromRgba(theme::kAccent), QString(), this);
        texts->bindTo(_header, QStringLiteral("wallet"), &PaymentHeaderBar::setTitle);
        _header->onBack = [this] {
            if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) nav->pop();
        };
        col->addWidget(_header);
    }
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 24);
    body->setSpacing(12);

    _balance = new WalletBalanceCard(content);
    _balance->onRecharge = [this] {
        ui::Navigator *nav = ui::Navigator::of(this);
        if (!nav || !_wallet) return;
        AppContainer *c = AppContainer::current();
        auto upload = c ? std::make_shared<UploadService>(c->read(apiClientProvider)) : nullptr;
        (void)nav->push(new RechargePage(_wallet, _service, std::move(upload)), ui::PageKind::slide);
    };
    _balance->onWithdraw = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this); nav && _wallet)
            (void)nav->push(new WithdrawPage(_wallet, _service), ui::PageKind::slide);
    };
    _balance->onTransactions = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this); nav && _wallet)
            (void)nav->push(new TransactionListPage(_wallet), ui::PageKind::slide);
    };
    body->addWidget(_balance);

    _noticeCard = new WalletSurface(content);
    _noticeCard->setObjectName(QStringLiteral("noticeCard"));
    auto *noticeRow = new QHBoxLayout(_noticeCard);
    noticeRow->setContentsMargins(14, 12, 14, 12);
    noticeRow->setSpacing(10);
    auto *horn = new QLabel(_noticeCard);
    horn->setPixmap(LineIcons::pixmap(LineIcon::bell, 20, QColor::fromRgba(theme::kAccent), devicePixelRatioF()));
    noticeRow->addWidget(horn, 0, Qt::AlignTop);
    _noticeText = new QLabel(_noticeCard);
    _noticeText->setObjectName(QStringLiteral("noticeText"));
    _noticeText->setTextFormat(Qt::PlainText);
    _noticeText->setWordWrap(true);
    _noticeText->setFont(theme::appFont(14));
    noticeRow->addWidget(_noticeText, 1);
    _noticeCard->hide();
    body->addWidget(_noticeCard);

    _orderColumn = new QVBoxLayout;
    _orderColumn->setSpacing(10);
    body->addLayout(_orderColumn);

    auto *security = new WalletSurface(content);
    security->setObjectName(QStringLiteral("securityCard"));
    auto *securityCol = new QVBoxLayout(security);
    securityCol->setContentsMargins(0, 0, 0, 0);
    securityCol->setSpacing(0);
    auto *pay = new WalletSettingTile(WalletSettingTile::Glyph::lock, QString(), security);
    texts->bindTo(pay, QStringLiteral("pay_password"), &QAbstractButton::setText);
    pay->setObjectName(QStringLiteral("payPasswordTile"));
    connect(pay, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::light();
        const bool has = _wallet && _wallet->state().wallet && _wallet->state().wallet->hasPayPassword;
        if (ui::Navigator *nav = ui::Navigator::of(this); nav && _wallet)
            (void)nav->push(new SetPayPasswordPage(has, _wallet), ui::PageKind::slide);
    });
    _payTile = pay;
    securityCol->addWidget(pay);
    auto *divider = new QWidget(security);
    divider->setFixedHeight(1);
    divider->setStyleSheet(theme::AppTheme::isDark() ? QStringLiteral("background:#38383A;margin-left:52px;")
                                                     : QStringLiteral("background:#EEEEEE;margin-left:52px;"));
    securityCol->addWidget(divider);
    auto *about = new WalletSettingTile(WalletSettingTile::Glyph::info, QString(), security);
    texts->bindTo(about, QStringLiteral("wallet_about"), &QAbstractButton::setText);
    about->setObjectName(QStringLiteral("aboutTile"));
    connect(about, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::light();
        _showAboutDialog();
    });
    _aboutTile = about;
    securityCol->addWidget(about);
    body->addWidget(security);
    body->addStretch(1);
    _scroll->setWidget(content);
    col->addWidget(_scroll, 1);

    _pull = std::make_unique<ui::PullToRefresh>(
        [this]() -> QCoro::Task<void> {
            std::shared_ptr<WalletNotifier> w = _wallet;
            if (!w) co_return;
            auto refreshing = w->refresh();
            co_await std::move(refreshing);
        },
        [this] {
            if (_pullIndicator) _pullIndicator->update();
        });
    _pullIndicator = new ui::PullIndicator(
        _pull, QSize(48, 48), 16, [] { return QColor::fromRgba(theme::kAccent); }, walletPageSurface, _scroll);
    _pullGestures = std::make_unique<ui::PullGestureFilter>(*_pull);
    _pullGestures->watch(_scroll->viewport(), [scroll = _scroll] { return scroll->verticalScrollBar()->value() == 0; });

    if (_wallet) connect(_wallet.get(), &WalletNotifier::stateChanged, this, [this] { refresh(); });
    texts->onChange([this] { refresh(); });
    refresh();
}

WalletPage::~WalletPage() = default;

WalletPage *WalletPage::create(bool isDesktop) {
    AppContainer *c = AppContainer::current();
    if (!c) return new WalletPage(isDesktop, nullptr, nullptr, nullptr);
    return new WalletPage(isDesktop, c->read(walletProvider), c->read(walletServiceProvider),
                          &Preferences::instance());
}

void WalletPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _pullIndicator->move((_scroll->width() - _pullIndicator->width()) / 2, 0);
    if (_started) return;
    _started = true;
    // Three loads at once; the orders wait only for the dismissed ids.
    if (_wallet) (void)_wallet->loadWallet();
    (void)_loadSettings();
    (void)_loadDismissedThenOrders();
}

void WalletPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::isDark() ? QColor(Qt::black) : QColor(0xFFF5F5F5));
}

void WalletPage::refresh() {
    const auto &state = _wallet ? _wallet->state() : WalletState{};
    const Money balance = state.wallet ? state.wallet->balance : Money{};
    _balance->setAmount(balance.yuanText(), state.isLoading && !state.wallet);
    auto *pay = static_cast<WalletSettingTile *>(_payTile);
    const i18n::AppLocalizations l = i18n::currentTexts();
    if (state.wallet && state.wallet->hasPayPassword) pay->setStatus(l.get(u"set"), QColor(0xFF34C759));
    else pay->setStatus(l.get(u"not_set"), QColor(0xFFFF9800));
}

QCoro::Task<void> WalletPage::_loadSettings() {
    std::shared_ptr<WalletService> service = _service;
    if (!service) co_return;
    const Lifetime::Guard alive = _lifetime.guard();
    auto loading = service->getWalletSettings();
    const auto answer = co_await std::move(loading);
    if (!alive || answer.code != 0 || !answer.data) co_return;
    _notice = answer.data->walletNotice;
    rebuildNotice();
}

QCoro::Task<void> WalletPage::_loadDismissedThenOrders() {
    // The dismissed ids were read when the page was made (the store is in memory).
    std::shared_ptr<WalletService> service = _service;
    if (!service) co_return;
    const Lifetime::Guard alive = _lifetime.guard();
    auto loading = service->getRechargeOrders();
    const auto answer = co_await std::move(loading);
    if (!alive || answer.code != 0 || !answer.data) co_return;
    _orders->setOrders(*answer.data);
    rebuildOrders();
}

void WalletPage::_dismissOrder(const QString &orderId) {
    _orders->dismiss(orderId);
    rebuildOrders();
}

void WalletPage::rebuildNotice() {
    _noticeText->setText(_notice);
    _noticeText->setStyleSheet(QStringLiteral("color:%1;").arg(paymentInk().name()));
    _noticeCard->setVisible(!_notice.isEmpty());
}

void WalletPage::rebuildOrders() {
    while (QLayoutItem *item = _orderColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const WalletOrders::Card &c : _orders->cards()) {
        auto *card = new WalletOrderCard(c, _scroll->widget());
        QPointer<WalletPage> self(this);
        card->onDismiss = [self](const QString &id) {
            if (self) self->_dismissOrder(id);
        };
        _orderColumn->addWidget(card);
    }
}

QStringList WalletPage::shownOrderIds() const {
    QStringList out;
    for (int i = 0; i < _orderColumn->count(); ++i)
        if (auto *card = dynamic_cast<WalletOrderCard *>(_orderColumn->itemAt(i)->widget())) out << card->card().id;
    return out;
}

QString WalletPage::payPasswordStatus() const { return static_cast<WalletSettingTile *>(_payTile)->status(); }

void WalletPage::_showAboutDialog() {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("walletAbout"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(10);
    auto *icon = new QLabel(box);
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    QColor tint = QColor::fromRgba(theme::kAccent);
    tint.setAlphaF(0.12);
    icon->setStyleSheet(QStringLiteral("background:rgba(30,154,254,31);border-radius:14px;"));
    QPixmap pic(QSize(28, 28) * devicePixelRatioF());
    pic.setDevicePixelRatio(devicePixelRatioF());
    pic.fill(Qt::transparent);
    {
        QPainter p(&pic);
        p.setRenderHint(QPainter::Antialiasing);
        paintWalletIcon(p, WalletIcon::yuan, QRectF(0, 0, 28, 28), QColor::fromRgba(theme::kAccent));
    }
    icon->setPixmap(pic);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto text = [&](const QString &s, double size, int weight, const QString &color) {
        auto *l = new QLabel(s, box);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setFont(theme::appFont(size, weight));
        l->setStyleSheet(QStringLiteral("color:%1;").arg(color));
        col->addWidget(l);
    };
    const i18n::AppLocalizations l = i18n::currentTexts();
    text(l.get(u"wallet_about_title"), 18, QFont::DemiBold, paymentInk().name());
    text(QStringLiteral("v1.0.0"), 13, QFont::Normal, QColor::fromRgba(theme::kGrey).name());
    text(l.get(u"wallet_about_body"), 14, QFont::Normal,
         paymentInk().name());
    auto *ok = new QPushButton(l.get(u"got_it"), box);
    ok->setObjectName(QStringLiteral("aboutOk"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFixedHeight(44);
    ok->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:10px;background:#1E9AFE;color:#FFFFFF;}"));
    connect(ok, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box); });
    col->addSpacing(6);
    col->addWidget(ok);
    ui::ModalOptions options;
    options.maxWidth = 320;
    (void)ui::showDialog(this, box, options);
}

} // namespace lirune
