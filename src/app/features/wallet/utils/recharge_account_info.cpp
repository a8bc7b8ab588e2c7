#include "features/wallet/utils/recharge_account_info.h"

#include "core/json/json.h"

namespace lirune {

QString RechargeAccountInfo::labelFor(const QString &key) {
    static const QList<std::pair<QString, QString>> known{
        {QStringLiteral("bank"), QStringLiteral("开户银行")},   {QStringLiteral("account"), QStringLiteral("收款账号")},
        {QStringLiteral("name"), QStringLiteral("收款人")},     {QStringLiteral("address"), QStringLiteral("钱包地址")},
        {QStringLiteral("network"), QStringLiteral("转账网络")}, {QStringLiteral("chain"), QStringLiteral("链")},
        {QStringLiteral("remark"), QStringLiteral("备注")},     {QStringLiteral("branch"), QStringLiteral("支行")},
    };
    for (const auto &[k, label] : known)
        if (k == key) return label;
    return key;
}

QList<RechargeAccountInfo::Row> RechargeAccountInfo::rows(const QString &accountInfo) {
    const std::optional<Json> json = parseJson(accountInfo);
    if (!json || !json->is_object())
        return {Row{QString(), accountInfo, QStringLiteral("信息")}};
    QList<Row> out;
    for (auto it = json->begin(); it != json->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const QString value = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                              : QString::fromStdString(it->dump());
        const QString label = labelFor(key);
        out.push_back(Row{label, value, label});
    }
    return out;
}

} // namespace lirune
