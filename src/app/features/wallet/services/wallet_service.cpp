#include "features/wallet/services/wallet_service.h"

#include "core/json/json_reader.h"
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service.h"
#include "core/utils/path_segment.h"

namespace lirune {

const Provider<WalletService> walletServiceProvider{
    "walletServiceProvider", [](AppContainer &c) { return std::make_shared<WalletService>(c.read(apiClientProvider)); }};

namespace {

constexpr RequestOptions kWalletPaymentOnce{true};

// "/wallet/<kind>/" + the id as one segment + suffix; nothing for an id that
// cannot be one segment.
std::optional<QString> walletItemPath(const char *kind, const QString &id, const char *suffix = "") {
    const auto segment = encodePathSegment(id);
    if (!segment) return std::nullopt;
    return QStringLiteral("/wallet/%1/").arg(QLatin1String(kind)) + *segment + QLatin1String(suffix);
}

template <class T>
ApiResponse<T> walletRefusedId() {
    return ApiResponse<T>(-1, ChatService::invalidIdMessage());
}

template <class T>
QList<T> walletElements(const Json &list) {
    if (!list.is_array()) throw JsonReadError("data: expected a list");
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const Json &e : list) out.append(T::fromJson(e));
    return out;
}

QList<Transaction> walletTransactionPage(const Json &data) {
    if (data.is_array()) return walletElements<Transaction>(data);
    const JsonReader r(data);
    const Json *list = r.array("list");
    return list ? walletElements<Transaction>(*list) : QList<Transaction>();
}

QList<Json> walletObjects(const Json &data) {
    if (!data.is_array()) throw JsonReadError("data: expected a list");
    QList<Json> out;
    for (const Json &e : data) {
        if (!e.is_object()) throw JsonReadError("data: expected objects");
        out.append(e);
    }
    return out;
}

} // namespace

WalletService::WalletService(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

// Every operation keeps its own reference to the client, so a call in flight
// ends normally when the service goes away meanwhile.

QCoro::Task<ApiResponse<WalletInfo>> WalletService::getWallet() {
    const auto client = _client;
    co_return co_await client->get<WalletInfo>(QStringLiteral("/wallet"), {}, &WalletInfo::fromJson);
}

QCoro::Task<ApiResponse<WalletSettings>> WalletService::getWalletSettings() {
    const auto client = _client;
    co_return co_await client->get<WalletSettings>(QStringLiteral("/wallet/settings"), {}, &WalletSettings::fromJson);
}

QCoro::Task<ApiResponse<QList<Transaction>>> WalletService::getTransactions(qint64 page) {
    const auto client = _client;
    QueryParameters query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("page_size"), QStringLiteral("20")}};
    co_return co_await client->get<QList<Transaction>>(QStringLiteral("/wallet/transactions"), std::move(query),
                                                       &walletTransactionPage);
}

QCoro::Task<ApiResponse<Json>> WalletService::recharge(Money amount) {
    const auto client = _client;
    Json body = Json::object();
    body["amount"] = amount.toYuan();
    co_return co_await client->post(QStringLiteral("/wallet/recharge"), std::move(body), kWalletPaymentOnce);
}

QCoro::Task<ApiResponse<QList<RechargeMethod>>> WalletService::getRechargeMethods() {
    const auto client = _client;
    co_return co_await client->get<QList<RechargeMethod>>(QStringLiteral("/wallet/recharge-methods"), {},
                                                          &walletElements<RechargeMethod>);
}

QCoro::Task<ApiResponse<QList<Json>>> WalletService::getRechargeOrders() {
    const auto client = _client;
    co_return co_await client->get<QList<Json>>(QStringLiteral("/wallet/recharge-orders"), {}, &walletObjects);
}

QCoro::Task<ApiResponse<QList<WithdrawMethod>>> WalletService::getWithdrawMethods() {
    const auto client = _client;
    co_return co_await client->get<QList<WithdrawMethod>>(QStringLiteral("/wallet/withdraw/methods"), {},
                                                          &walletElements<WithdrawMethod>);
}

QCoro::Task<ApiResponse<Json>> WalletService::createRechargeOrder(qint64 methodId, Money amount,
                                                                  std::optional<QString> proofImage, QString remark) {
    const auto client = _client;
    Json body = Json::object();
    body["method_id"] = methodId;
    body["amount"] = amount.toYuan();
    if (proofImage) body["proof_image"] = toStd(*proofImage);
    if (!remark.isEmpty()) body["remark"] = toStd(remark);
    co_return co_await client->post(QStringLiteral("/wallet/recharge-order"), std::move(body), kWalletPaymentOnce);
}

QCoro::Task<ApiResponse<Json>> WalletService::createWithdrawRequest(qint64 methodId, Money amount, QString formData,
                                                                    QString payPassword) {
    const auto client = _client;
    Json body = Json::object();
    body["method_id"] = methodId;
    body["amount"] = amount.toYuan();
    body["form_data"] = toStd(formData);
    body["pay_password"] = toStd(payPassword);
    co_return co_await client->post(QStringLiteral("/wallet/withdraw"), std::move(body), kWalletPaymentOnce);
}

QCoro::Task<ApiResponse<Json>> WalletService::setPayPassword(QString password, std::optional<QString> oldPassword) {
    const auto client = _client;
    Json body = Json::object();
    body["password"] = toStd(password);
    if (oldPassword) body["old_password"] = toStd(*oldPassword);
    co_return co_await client->post(QStringLiteral("/wallet/pay-password"), std::move(body), kWalletPaymentOnce);
}

QCoro::Task<ApiResponse<bool>> WalletService::verifyPayPassword(QString password) {
    const auto client = _client;
    Json body = Json::object();
    body["password"] = toStd(password);
    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/wallet/verify-password"), std::move(body));
    bool valid = false;
    if (r.code == 0 && r.data && r.data->is_object()) {
        const auto it = r.data->find("valid");
        if (it != r.data->end() && !it->is_null()) {
            if (!it->is_boolean()) throw JsonReadError("key 'valid': expected boolean");
            valid = it->get<bool>();
        }
    }
    co_return ApiResponse<bool>(r.code, r.message, valid);
}

QCoro::Task<ApiResponse<RedPacketInfo>> WalletService::sendRedPacket(QString chatId, RedPacketType type,
                                                                     Money totalAmount, qint64 totalCount,
                                                                     QString message, QString payPassword) {
    const auto client = _client;
    Json body = Json::object();
    body["chat_id"] = toStd(chatId);
    body["type"] = redPacketTypeWire(type);
    body["total_amount"] = totalAmount.toYuan();
    body["total_count"] = totalCount;
    body["message"] = toStd(message);
    body["pay_password"] = toStd(payPassword);
    co_return co_await client->post<RedPacketInfo>(QStringLiteral("/wallet/red-packet/send"), std::move(body),
                                                   &RedPacketInfo::fromJson, kWalletPaymentOnce);
}

QCoro::Task<ApiResponse<RedPacketInfo>> WalletService::getRedPacket(QString redPacketId) {
    const auto client = _client;
    const auto path = walletItemPath("red-packet", redPacketId);
    if (!path) co_return walletRefusedId<RedPacketInfo>();
    co_return co_await client->get<RedPacketInfo>(*path, {}, &RedPacketInfo::fromJson);
}

QCoro::Task<ApiResponse<Json>> WalletService::claimRedPacket(QString redPacketId) {
    const auto client = _client;
    const auto path = walletItemPath("red-packet", redPacketId, "/claim");
    if (!path) co_return walletRefusedId<Json>();
    co_return co_await client->post(*path, std::nullopt, kWalletPaymentOnce);
}

QCoro::Task<ApiResponse<TransferInfo>> WalletService::transfer(QString receiverId, Money amount,
                                                               std::optional<QString> remark, QString payPassword) {
    const auto client = _client;
    Json body = Json::object();
    body["receiver_id"] = toStd(receiverId);
    body["amount"] = amount.toYuan();
    if (remark) body["remark"] = toStd(*remark);
    body["pay_password"] = toStd(payPassword);
    co_return co_await client->post<TransferInfo>(QStringLiteral("/wallet/transfer/send"), std::move(body),
                                                  &TransferInfo::fromJson, kWalletPaymentOnce);
}

QCoro::Task<ApiResponse<TransferInfo>> WalletService::getTransfer(QString transferId) {
    const auto client = _client;
    const auto path = walletItemPath("transfer", transferId);
    if (!path) co_return walletRefusedId<TransferInfo>();
    co_return co_await client->get<TransferInfo>(*path, {}, &TransferInfo::fromJson);
}

QCoro::Task<ApiResponse<Json>> WalletService::acceptTransfer(QString transferId) {
    const auto client = _client;
    const auto path = walletItemPath("transfer", transferId, "/accept");
    if (!path) co_return walletRefusedId<Json>();
    co_return co_await client->post(*path, std::nullopt, kWalletPaymentOnce);
}

QCoro::Task<ApiResponse<Json>> WalletService::rejectTransfer(QString transferId) {
    const auto client = _client;
    const auto path = walletItemPath("transfer", transferId, "/reject");
    if (!path) co_return walletRefusedId<Json>();
    co_return co_await client->post(*path, std::nullopt, kWalletPaymentOnce);
}

} // namespace lirune
