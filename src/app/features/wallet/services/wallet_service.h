#pragma once

#include "core/di/app_container.h"
#include "core/services/api/api_response.h"
#include "features/wallet/models/money.h"
#include "features/wallet/models/red_packet_info.h"
#include "features/wallet/models/transaction.h"
#include "features/wallet/models/transfer_info.h"
#include "features/wallet/models/wallet_info.h"
#include "features/wallet/models/wallet_methods.h"

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

namespace lirune {

class ApiClient;

// The client of every wallet endpoint, on one REST client; it keeps nothing
// between calls. Bodies carry their keys in the contract's order, amounts as
// yuan numbers. Every payment request (recharge, recharge order, withdraw,
// pay password, red packet send and claim, transfer send, accept and
// reject) goes out once: the client never repeats it, since the server
// cannot tell a repeat from a second payment.
//
// Failures come back as the REST client's envelope; data that cannot be read
// into the records answers (-1, "发生未知错误"). An id that cannot be one
// path segment is refused without a request.
class WalletService {
public:
    explicit WalletService(std::shared_ptr<ApiClient> client);

    QCoro::Task<ApiResponse<WalletInfo>> getWallet();
    QCoro::Task<ApiResponse<WalletSettings>> getWalletSettings();
    // Page of 20; the data is {"list": [...]} (a missing or null list is
    // empty) or the array itself.
    QCoro::Task<ApiResponse<QList<Transaction>>> getTransactions(qint64 page);
    QCoro::Task<ApiResponse<Json>> recharge(Money amount);
    // These three read a bare array only.
    QCoro::Task<ApiResponse<QList<RechargeMethod>>> getRechargeMethods();
    QCoro::Task<ApiResponse<QList<Json>>> getRechargeOrders();
    QCoro::Task<ApiResponse<QList<WithdrawMethod>>> getWithdrawMethods();
    // "proof_image" only when given (an empty text is sent), "remark" only when not empty.
    QCoro::Task<ApiResponse<Json>> createRechargeOrder(qint64 methodId, Money amount,
                                                       std::optional<QString> proofImage, QString remark);
    QCoro::Task<ApiResponse<Json>> createWithdrawRequest(qint64 methodId, Money amount, QString formData,
                                                         QString payPassword);
    // "old_password" only when changing an existing password.
    QCoro::Task<ApiResponse<Json>> setPayPassword(QString password, std::optional<QString> oldPassword);
    // The server's code and message; data false unless the code is 0 and the
    // answer's object holds "valid": true. Throws JsonReadError when "valid"
    // is there and not a boolean.
    QCoro::Task<ApiResponse<bool>> verifyPayPassword(QString password);
    // `totalAmount` is the whole sum of all shares.
    QCoro::Task<ApiResponse<RedPacketInfo>> sendRedPacket(QString chatId, RedPacketType type, Money totalAmount,
                                                          qint64 totalCount, QString message, QString payPassword);
    QCoro::Task<ApiResponse<RedPacketInfo>> getRedPacket(QString redPacketId);
    // Data: the claim's object as answered (it carries "amount").
    QCoro::Task<ApiResponse<Json>> claimRedPacket(QString redPacketId);
    // `receiverId` is written as given; "remark" only when given (an empty text is sent).
    QCoro::Task<ApiResponse<TransferInfo>> transfer(QString receiverId, Money amount, std::optional<QString> remark,
                                                    QString payPassword);
    QCoro::Task<ApiResponse<TransferInfo>> getTransfer(QString transferId);
    QCoro::Task<ApiResponse<Json>> acceptTransfer(QString transferId);
    QCoro::Task<ApiResponse<Json>> rejectTransfer(QString transferId);

private:
    std::shared_ptr<ApiClient> _client;
};

// The container's wallet service, on the shared REST client.
extern const Provider<WalletService> walletServiceProvider;

} // namespace lirune
