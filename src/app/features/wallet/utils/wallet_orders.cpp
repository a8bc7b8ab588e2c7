/*
 * Keeps the recharge orders of the latest load, less the dismissed ids, and turns them into cards
 * on request. The constructor reads the dismissed ids first, setOrders filters each fresh list
 * against them, and dismiss adds to the set, drops the order from the list and writes the set
 * back. Card texts are looked up on each cards() call, so they follow the current language.
 */
#include "features/wallet/utils/wallet_orders.h"

#include "core/i18n/current_texts.h"
#include "core/json/json.h"
#include "core/services/storage/preferences.h"

#include <QHash>
#include <QRandomGenerator>

namespace lirune {

WalletOrders::WalletOrders(Preferences *prefs) : _prefs(prefs) {
    if (!_prefs) return;
    const QStringList stored = _prefs->getStringList(QString::fromLatin1(kDismissedKey)).value_or(QStringList());
    _dismissed = QSet<QString>(stored.begin(), stored.end());
}

QString WalletOrders::idOf(const Json &order) const {
    auto it = order.is_object() ? order.find("id") : order.end();
    // A string id is used without its quotes and a number as its JSON text, so 42 and "42" give
    // the same id; a null id counts as absent.
    if (it != order.end() && !it->is_null()) return it->is_string() ? fromStd(it->get<std::string>()) : fromStd(it->dump());
    // No id: a hash of the object that holds for this load only.
    return QString::number(qHash(QByteArray::fromStdString(order.dump()), size_t(_loadSeed)));
}

void WalletOrders::setOrders(const QList<Json> &orders) {
    // Set before the idOf calls below, since they mix it into the hash of orders without an id.
    _loadSeed = QRandomGenerator::global()->generate64();
    _orders.clear();
    for (const Json &o : orders) {
        const QString id = idOf(o);
        if (!_dismissed.contains(id)) _orders.append({id, o});
    }
}

QList<WalletOrders::Card> WalletOrders::cards() const {
    QList<Card> out;
    for (const auto &[id, o] : _orders) {
        // Counts finished cards, not orders: with the statuses unknown, pending, approved and
        // rejected in a row, the last three are all shown.
        if (out.size() >= kShown) break;
        auto text = [&o](const char *key) -> QString {
            auto it = o.is_object() ? o.find(key) : o.end();
            return it != o.end() && it->is_string() ? fromStd(it->get<std::string>()) : QString();
        };
        const QString status = text("status");
        const i18n::AppLocalizations l = i18n::currentTexts();
        Card c;
        c.id = id;
        if (status == QLatin1String("pending")) {
            c.chip = l.get(u"wallet_order_pending");
            c.line = l.get(u"wallet_order_pending_line");
            c.color = QColor::fromRgba(0xFFE6A23C);
            c.icon = Icon::clock;
        } else if (status == QLatin1String("approved")) {
            c.chip = l.get(u"wallet_order_approved");
            c.line = l.get(u"wallet_recharge_succeeded");
            c.color = QColor::fromRgba(0xFF67C23A);
            c.icon = Icon::check;
        } else if (status == QLatin1String("rejected")) {
            c.chip = l.get(u"wallet_order_rejected");
            const QString remark = text("remark");
            c.line = remark.isEmpty() ? l.get(u"wallet_recharge_rejected") : remark;
            c.color = QColor::fromRgba(0xFFF56C6C);
            c.icon = Icon::cross;
        } else {
            continue;
        }
        Money amount;
        // Calling find needs an object, and o is one here: for anything else the status is empty
        // and the loop has already moved on.
        if (auto it = o.find("amount"); it != o.end() && it->is_number())
            amount = Money::fromYuan(it->get<double>()).value_or(Money{});
        const QString method = text("method_name");
        c.title = (method.isEmpty() ? l.get(u"wallet_recharge") : method) + QStringLiteral(" · ") + amount.yuanText();
        out.append(c);
    }
    return out;
}

void WalletOrders::dismiss(const QString &id) {
    _dismissed.insert(id);
    // Removes every match, as identical orders without an id share one hash and so one id.
    _orders.removeIf([&id](const std::pair<QString, Json> &e) { return e.first == id; });
    if (!_prefs) return;
    QStringList all(_dismissed.begin(), _dismissed.end());
    // QSet has no fixed order; sorting gives the same stored list for the same ids.
    all.sort();
    _prefs->setStringList(QString::fromLatin1(kDismissedKey), all);
}

} // namespace lirune
