#include "features/wallet/providers/wallet_notifier.h"

#include "core/i18n/current_texts.h"
#include "core/log/log.h"
#include "features/wallet/services/wallet_service.h"

#include <exception>

namespace lirune {

namespace {
QString walletErrorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

WalletNotifier::WalletNotifier(std::shared_ptr<WalletService> service) : _service(std::move(service)) {}

WalletNotifier::~WalletNotifier() { _lifetime.end(); }

void WalletNotifier::dispose() {
    _disposed = true;
    _lifetime.end();
}

void WalletNotifier::setState(const WalletStateChanges &changes) {
    if (_disposed) return;
    _state = _state.copyWith(changes);
    Q_EMIT stateChanged();
}

std::optional<QString> WalletNotifier::_checkOperability() const {
    if (_busy) return i18n::currentTexts().get(u"wallet_busy_wait");
    if (_state.wallet && _state.wallet->isLocked) return i18n::currentTexts().get(u"wallet_locked");
    return std::nullopt;
}

QCoro::Task<void> WalletNotifier::loadWallet(bool silent) {
    if (_disposed || _state.isLoading) co_return;
    const auto alive = _lifetime.guard();
    const auto service = _service;
    if (!silent) setState({.isLoading = true});
    try {
        const ApiResponse<WalletInfo> r = co_await service->getWallet();
        if (!alive) co_return;
        if (r.code != 0 || !r.data) {
            setState({.isLoading = false, .error = r.message});
            co_return;
        }
        setState({.wallet = *r.data, .isLoading = false});
    } catch (const std::exception &e) {
        if (!alive) co_return;
        LOG_LINE("Wallet", QStringLiteral("Load wallet error: ") + walletErrorText(e));
        setState({.isLoading = false, .error = i18n::currentTexts().get(u"wallet_load_failed")});
    }
}

QCoro::Task<void> WalletNotifier::refresh() {
    if (_disposed) co_return;
    const auto alive = _lifetime.guard();
    // A bill load still running belongs to the list being thrown away: its
    // answer is dropped, and it no longer keeps the first page from loading.
    ++_billGeneration;
    setState({.transactions = QList<Transaction>(), .isTransactionsLoading = false, .transactionPage = 1,
              .hasMoreTransactions = true});
    co_await loadWallet(true);
    if (!alive) co_return;
    co_await loadTransactions(false);
}

QCoro::Task<void> WalletNotifier::loadTransactions(bool loadMore) {
    if (_disposed || _state.isTransactionsLoading || (loadMore && !_state.hasMoreTransactions)) co_return;
    const auto alive = _lifetime.guard();
    const auto service = _service;
    const qint64 generation = _billGeneration;
    setState({.isTransactionsLoading = true});
    const qint64 page = loadMore ? _state.transactionPage + 1 : 1;
    try {
        const ApiResponse<QList<Transaction>> r = co_await service->getTransactions(page);
        if (!alive || generation != _billGeneration) co_return;
        if (r.code != 0 || !r.data) {
            setState({.isTransactionsLoading = false, .error = r.message});
            co_return;
        }
        QList<Transaction> list = loadMore ? _state.transactions : QList<Transaction>();
        list.append(*r.data);
        setState({.transactions = std::move(list), .isTransactionsLoading = false, .transactionPage = page,
                  .hasMoreTransactions = r.data->size() >= kPageSize});
    } catch (const std::exception &e) {
        if (!alive || generation != _billGeneration) co_return;
        LOG_LINE("Wallet", QStringLiteral("Load transactions error: ") + walletErrorText(e));
        setState({.isTransactionsLoading = false, .error = i18n::currentTexts().get(u"wallet_load_transactions_failed")});
    }
}

QCoro::Task<bool> WalletNotifier::settlePlain(qint64 code, QString message) {
    if (code != 0) {
        setState({.error = message});
        co_return false;
    }
    co_await loadWallet();
    co_return true;
}

QCoro::Task<bool> WalletNotifier::recharge(Money amount) {
    const auto alive = _lifetime.guard();
    const auto service = _service;
    try {
        const ApiResponse<Json> r = co_await service->recharge(amount);
        if (!alive) co_return r.code == 0;
        co_return co_await settlePlain(r.code, r.message);
    } catch (const std::exception &e) {
        if (!alive) co_return false;
        LOG_LINE("Wallet", QStringLiteral("Recharge error: ") + walletErrorText(e));
        setState({.error = i18n::currentTexts().get(u"wallet_recharge_failed")});
        co_return false;
    }
}

QCoro::Task<bool> WalletNotifier::createWithdrawRequest(qint64 methodId, Money amount, QString formData,
                                                        QString payPassword) {
    const auto alive = _lifetime.guard();
    const auto service = _service;
    try {
        const ApiResponse<Json> r =
            co_await service->createWithdrawRequest(methodId, amount, std::move(formData), std::move(payPassword));
        if (!alive) co_return r.code == 0;
        co_return co_await settlePlain(r.code, r.message);
    } catch (const std::exception &e) {
        if (!alive) co_return false;
        LOG_LINE("Wallet", QStringLiteral("Create withdraw request error: ") + walletErrorText(e));
        setState({.error = i18n::currentTexts().get(u"wallet_withdraw_failed")});
        co_return false;
    }
}

QCoro::Task<bool> WalletNotifier::setPayPassword(QString password, std::optional<QString> oldPassword) {
    const auto alive = _lifetime.guard();
    const auto service = _service;
    try {
        const ApiResponse<Json> r = co_await service->setPayPassword(std::move(password), std::move(oldPassword));
        if (!alive) co_return r.code == 0;
        co_return co_await settlePlain(r.code, r.message);
    } catch (const std::exception &e) {
        if (!alive) co_return false;
        LOG_LINE("Wallet", QStringLiteral("Set pay password error: ") + walletErrorText(e));
        setState({.error = i18n::currentTexts().get(u"wallet_set_pay_password_failed")});
        co_return false;
    }
}

QCoro::Task<bool> WalletNotifier::verifyPayPassword(QString password) {
    const auto service = _service;
    try {
        const ApiResponse<bool> r = co_await service->verifyPayPassword(std::move(password));
        co_return r.code == 0 && r.data.value_or(false);
    } catch (const std::exception &e) {
        LOG_LINE("Wallet", QStringLiteral("Verify pay password error: ") + walletErrorText(e));
        co_return false;
    }
}

template <class T>
QCoro::Task<std::optional<T>> WalletNotifier::pay(std::function<QCoro::Task<ApiResponse<T>>(WalletService &)> send,
                                                  QString what, QString failure) {
    if (const auto reason = _checkOperability()) {
        setState({.error = *reason});
        co_return std::nullopt;
    }
    const auto alive = _lifetime.guard();
    const auto service = _service;
    _busy = true;
    try {
        const ApiResponse<T> r = co_await send(*service);
        if (!alive) co_return r.code == 0 ? r.data : std::nullopt;
        if (r.code == 0 && r.data) {
            co_await loadWallet();
            if (alive) _busy = false;
            co_return r.data;
        }
        setState({.error = r.message});
    } catch (const std::exception &e) {
        if (!alive) co_return std::nullopt;
        LOG_LINE("Wallet", what + QStringLiteral(" error: ") + walletErrorText(e));
        setState({.error = failure});
    }
    _busy = false;
    co_return std::nullopt;
}

QCoro::Task<std::optional<RedPacketInfo>> WalletNotifier::sendRedPacket(QString chatId, RedPacketType type,
                                                                        Money totalAmount, qint64 totalCount,
                                                                        QString message, QString payPassword) {
    return pay<RedPacketInfo>(
        [chatId = std::move(chatId), type, totalAmount, totalCount, message = std::move(message),
         payPassword = std::move(payPassword)](WalletService &service) mutable {
            return service.sendRedPacket(std::move(chatId), type, totalAmount, totalCount, std::move(message),
                                         std::move(payPassword));
        },
        QStringLiteral("Send red packet"), i18n::currentTexts().get(u"wallet_send_red_packet_failed"));
}

QCoro::Task<std::optional<TransferInfo>> WalletNotifier::transfer(QString receiverId, Money amount,
                                                                  std::optional<QString> remark, QString payPassword) {
    return pay<TransferInfo>(
        [receiverId = std::move(receiverId), amount, remark = std::move(remark),
         payPassword = std::move(payPassword)](WalletService &service) mutable {
            return service.transfer(std::move(receiverId), amount, std::move(remark), std::move(payPassword));
        },
        QStringLiteral("Transfer"), i18n::currentTexts().get(u"wallet_transfer_failed"));
}

} // namespace lirune
