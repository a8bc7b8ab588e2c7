#pragma once

#include <QObject>

namespace lirune {

// Tells the live red-packet and transfer bubbles on screen to fetch their
// status again (a wallet system notice arrived). One process-wide instance;
// bubbles connect to refreshRequested while they are shown.
class WalletBubbleRefreshNotifier : public QObject {
    Q_OBJECT
public:
    static WalletBubbleRefreshNotifier &_instance();

    // Tells every listener (no argument).
    void notifyListeners() { Q_EMIT refreshRequested(); }

Q_SIGNALS:
    void refreshRequested();

private:
    WalletBubbleRefreshNotifier() = default;
};

} // namespace lirune
