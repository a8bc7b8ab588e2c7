#pragma once

// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/async/lifetime.h"
#include "core/services/api/api_response.h"
#include "features/wallet/models/red_packet_info.h"
#include "features/wallet/models/transfer_info.h"
#include "features/wallet/providers/wallet_state.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

class WalletService;

// The observable wallet of the signed-in user. Wraps every money operation of
// the wallet pages around WalletService, reloads the account after each one
// that succeeds, and admits one red packet or transfer at a time. Nothing
// here throws: failures land in `error` (the server's message, else a fixed
// text) and in the operation's answer.
//
// Logout discards the notifier; operations still running on it then end
// without touching any state.
class WalletNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 20;

    explicit WalletNotifier(std::shared_ptr<WalletService> service);
    ~WalletNotifier() override;

    const WalletState &state() const { return _state; }

    // The account; a non-silent load shows isLoading and does not overlap
    // another (a silent one asked meanwhile returns at once too).
    QCoro::Task<void> loadWallet(bool silent = false);
    // Empties the bill, reloads the account silently, then the first page.
    QCoro::Task<void> refresh();
    // The first page of the bill, or the next one with loadMore.
    QCoro::Task<void> loadTransactions(bool loadMore = false);

    QCoro::Task<bool> recharge(Money amount);
    QCoro::Task<bool> createWithdrawRequest(qint64 methodId, Money amount, QString formData, QString payPassword);
    // `oldPassword` only when changing an existing password.
    QCoro::Task<bool> setPayPassword(QString password, std::optional<QString> oldPassword = std::nullopt);
    // Leaves the state alone.
    QCoro::Task<bool> verifyPayPassword(QString password);

    // One at a time, and never from a locked account; the record on success.
    QCoro::Task<std::optional<RedPacketInfo>> sendRedPacket(QString chatId, RedPacketType type, Money totalAmount,
                                                            qint64 totalCount, QString message, QString payPassword);
    QCoro::Task<std::optional<TransferInfo>> transfer(QString receiverId, Money amount, std::optional<QString> remark,
                                                      QString payPassword);

    // Why a payment cannot start now: "操作进行中，请稍候" while one runs,
    // "钱包已锁定" for a loaded account that is locked; none otherwise.
    std::optional<QString> _checkOperability() const;
    bool isBusy() const { return _busy; }

    // Discarded (logout): later results change nothing.
    void dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void stateChanged();

private:
    void setState(const WalletStateChanges &changes);
    // Ends every plain operation (recharge, withdraw, pay password): the
    // server's message on a refusal, else a non-silent account reload.
    QCoro::Task<bool> settlePlain(qint64 code, QString message);
    // One payment (red packet, transfer): refused while another runs or the
    // wallet is locked; `send` asks the server, a success reloads the account;
    // an error is logged as `what` and shown as `failure`.
    template <class T>
    QCoro::Task<std::optional<T>> pay(std::function<QCoro::Task<ApiResponse<T>>(WalletService &)> send, QString what,
                                      QString failure);

    std::shared_ptr<WalletService> _service;
    WalletState _state;
    bool _busy = false;       // a red packet or transfer is under way
    qint64 _billGeneration = 0; // refresh() drops the answers of older bill loads
    bool _disposed = false;
    Lifetime _lifetime;
};

} // namespace lirune
