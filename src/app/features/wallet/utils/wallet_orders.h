#pragma once

#include "core/json/json_fwd.h"
#include "features/wallet/models/money.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

namespace lirune {

class Preferences;

// The recharge orders the wallet page shows: the server's order objects less
// those the user swiped away (kept in the preferences store across restarts
// and sign-outs), and of those the first three pending, approved or rejected.
class WalletOrders {
public:
    static constexpr const char *kDismissedKey = "wallet_dismissed_order_ids";
    static constexpr int kShown = 3;

    enum class Icon { clock, check, cross };
    struct Card {
        QString id;
        QString title; // method name (else "充值") · ¥amount
        QString line;  // the state's sentence, or a rejection's remark
        QString chip;
        QColor color;
        Icon icon = Icon::clock;
    };

    // Reads the dismissed ids (missing or unreadable: none).
    explicit WalletOrders(Preferences *prefs);

    // Takes a fresh list from the server, leaving out dismissed ids. Orders
    // without an id get one for this load only.
    void setOrders(const QList<Json> &orders);
    QList<Card> cards() const;
    // Hides the order now and remembers its id in the store.
    void dismiss(const QString &id);

    const QSet<QString> &dismissedIds() const { return _dismissed; }
    qsizetype orderCount() const { return _orders.size(); }

private:
    QString idOf(const Json &order) const;

    Preferences *_prefs;
    QSet<QString> _dismissed;
    QList<std::pair<QString, Json>> _orders; // id and object, in the server's order
    quint64 _loadSeed = 0;
};

} // namespace lirune
