/*
 * Turns account info text into labelled rows: a JSON object is walked member by member and each
 * name goes through labelFor, while other text is kept whole in a single row.
 */
#include "features/wallet/utils/recharge_account_info.h"

#include "core/i18n/current_texts.h"
#include "core/json/json.h"

namespace lirune {

// The table is built once but holds text keys, not texts, so a known label is looked up in the
// current language at each call.
QString RechargeAccountInfo::labelFor(const QString &key) {
    // The account field's wire name, and the key of its label.
    static const QList<std::pair<QString, const char16_t *>> known{
        {QStringLiteral("bank"), u"recharge_info_bank"},       {QStringLiteral("account"), u"recharge_info_account"},
        {QStringLiteral("name"), u"recharge_info_name"},       {QStringLiteral("address"), u"recharge_info_address"},
        {QStringLiteral("network"), u"recharge_info_network"}, {QStringLiteral("chain"), u"recharge_info_chain"},
        {QStringLiteral("remark"), u"recharge_info_remark"},   {QStringLiteral("branch"), u"recharge_info_branch"},
    };
    for (const auto &[k, label] : known)
        if (k == key) return i18n::currentTexts().get(label);
    return key;
}

QList<RechargeAccountInfo::Row> RechargeAccountInfo::rows(const QString &accountInfo) {
    const std::optional<Json> json = parseJson(accountInfo);
    if (!json || !json->is_object())
        return {Row{QString(), accountInfo, i18n::currentTexts().get(u"recharge_info_text")}};
    QList<Row> out;
    for (auto it = json->begin(); it != json->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // Values that are not strings are shown as their JSON text, 123 as "123" and null as
        // "null"; reading them as std::string would throw.
        const QString value = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                              : QString::fromStdString(it->dump());
        const QString label = labelFor(key);
        out.push_back(Row{label, value, label});
    }
    return out;
}

} // namespace lirune
