#include "features/wallet/pages/transaction_list_page.h"

#include "core/i18n/current_texts.h"
#include "core/di/app_container.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "core/ui/pull_indicator.h"
#include "core/ui/pull_to_refresh.h"
#include "core/ui/virtual_list.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/providers/wallet_provider.h"
#include "features/wallet/widgets/transaction_rows.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/progress_ring.h"

#include <QPainterPath>
#include <QPainter>

namespace lirune {
namespace {

// The empty bill: a large receipt over "暂无交易记录".
class TransactionEmptyView final : public QWidget {
public:
    explicit TransactionEmptyView(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("transactionsEmpty"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor grey = theme::AppTheme::isDark() ? QColor(0xFF636366) : QColor(0xFFC7C7CC);
        const QPointF c(width() / 2.0, height() / 2.0 - 30);
        // A receipt: a sheet with a zig-zag foot and three lines.
        QPainterPath sheet;
        const double w = 56, h = 68, top = c.y() - h / 2, left = c.x() - w / 2;
        sheet.moveTo(left, top);
        sheet.lineTo(left + w, top);
        sheet.lineTo(left + w, top + h);
        for (int i = 0; i < 4; ++i) {
            const double x = left + w - (i + 0.5) * w / 4;
            sheet.lineTo(x, top + h - 6);
            sheet.lineTo(left + w - (i + 1) * w / 4, top + h);
        }
        sheet.closeSubpath();
        p.setPen(QPen(grey, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(sheet);
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(left + 12, top + 16 + i * 13), QPointF(left + w - (i == 2 ? 26 : 12), top + 16 + i * 13));
        p.setFont(theme::appFont(15));
        p.setPen(QColor(0xFF8E8E93));
        p.drawText(QRectF(0, c.y() + h / 2 + 14, width(), 24), Qt::AlignCenter, i18n::currentTexts().get(u"wallet_no_transactions"));
    }
};

} // namespace

TransactionListPage::TransactionListPage(std::shared_ptr<WalletNotifier> wallet, QWidget *parent)
    : QWidget(parent), _wallet(std::move(wallet)) {
    setObjectName(QStringLiteral("transactionListPage"));
    _back = new IconButton(LineIcon::back, this);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setCursor(Qt::PointingHandCursor);
    connect(_back, &QAbstractButton::clicked, this, [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) nav->pop();
    });
    _view = new ui::VirtualListView(this);
    {
        QPalette palette = _view->viewport()->palette();
        palette.setColor(QPalette::Base, theme::AppTheme::active().pageBackground);
        _view->viewport()->setPalette(palette);
    }
    _rows = std::make_unique<TransactionRows>(_view);
    _view->setAdapter(_rows.get());
    _centreSpinner = new ProgressRing(32, QColor::fromRgba(theme::kAccent), 3, this);
    _centreSpinner->setObjectName(QStringLiteral("transactionsSpinner"));
    _centreSpinner->hide();
    _footSpinner = new ProgressRing(22, QColor::fromRgba(theme::kAccent), 2.5, _view->viewport());
    _footSpinner->setObjectName(QStringLiteral("transactionsMoreSpinner"));
    _footSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _footSpinner->hide();
    _empty = new TransactionEmptyView(this);
    _empty->hide();

    _pull = std::make_unique<ui::PullToRefresh>(
        [this]() -> QCoro::Task<void> {
            std::shared_ptr<WalletNotifier> w = _wallet;
            if (!w) co_return;
            auto loading = w->loadTransactions();
            co_await std::move(loading);
        },
        [this] {
            if (_pullIndicator) _pullIndicator->update();
        });
    _pullIndicator = new ui::PullIndicator(
        _pull, QSize(48, 48), 16, [] { return QColor::fromRgba(theme::kAccent); },
        [] { return theme::AppTheme::isDark() ? QColor(0xFF1C1C1E) : QColor(Qt::white); }, _view);
    _pullGestures = std::make_unique<ui::PullGestureFilter>(*_pull);
    _pullGestures->watch(_view->viewport(), [view = _view] { return view->scrollValue() == 0; });

    _scrolled = _view->onScrolled([this] { _onScroll(); });
    _laidOut = _view->onLaidOut([this] {
        if (!_rows->hasSpinnerRow()) {
            _footSpinner->hide();
            return;
        }
        const QRect r = _view->rowRect(_rows->rowCount() - 1);
        _footSpinner->setVisible(!r.isEmpty());
        if (!r.isEmpty()) _footSpinner->move(r.center() - QPoint(11, 11));
    });
    if (_wallet) connect(_wallet.get(), &WalletNotifier::stateChanged, this, [this] { onState(); });
    onState();
}

TransactionListPage::~TransactionListPage() { _view->setAdapter(nullptr); }

TransactionListPage *TransactionListPage::create() {
    AppContainer *c = AppContainer::current();
    return new TransactionListPage(c ? c->read(walletProvider) : nullptr);
}

bool TransactionListPage::showsEmpty() const { return !_empty->isHidden(); }
bool TransactionListPage::showsSpinner() const { return !_centreSpinner->isHidden(); }

void TransactionListPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_started) return;
    _started = true;
    if (_wallet) (void)_wallet->loadTransactions();
}

void TransactionListPage::onState() {
    const WalletState state = _wallet ? _wallet->state() : WalletState{};
    const bool empty = state.transactions.isEmpty();
    _centreSpinner->setVisible(empty && state.isTransactionsLoading);
    _empty->setVisible(empty && !state.isTransactionsLoading);
    _view->setVisible(!empty);
    _rows->setEntries(state.transactions, state.isTransactionsLoading);
    if (!_rows->hasSpinnerRow()) _footSpinner->hide();
}

void TransactionListPage::_onScroll() {
    if (!_wallet) return;
    const WalletState &state = _wallet->state();
    if (_view->scrollValue() < _view->scrollMaximum() - kLoadMoreDistance) return;
    if (state.isTransactionsLoading || !state.hasMoreTransactions) return;
    (void)_wallet->loadTransactions(true);
}

void TransactionListPage::resizeEvent(QResizeEvent *) { place(); }

void TransactionListPage::place() {
    _back->setGeometry(8, (kBarHeight - 36) / 2, 36, 36);
    const QRect body(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
    _view->setGeometry(body);
    _empty->setGeometry(body);
    _centreSpinner->move(body.center() - QPoint(16, 16));
    _pullIndicator->move((body.width() - _pullIndicator->width()) / 2, 0);
}

void TransactionListPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const auto &t = theme::AppTheme::active();
    p.fillRect(rect(), t.pageBackground);
    p.fillRect(QRect(0, 0, width(), kBarHeight), t.colors.surface);
    p.setFont(theme::appFont(17, QFont::DemiBold));
    p.setPen(t.colors.onSurface);
    p.drawText(QRect(0, 0, width(), kBarHeight), Qt::AlignCenter, i18n::currentTexts().get(u"wallet_transactions"));
    p.fillRect(QRectF(0, kBarHeight, width(), 0.5), t.divider.color);
}

} // namespace lirune
