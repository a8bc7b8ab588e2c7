#pragma once

#include "core/async/lifetime.h"
#include "core/async/shared_future.h"
#include "features/chat/widgets/message_bubble/live_wallet_status.h"
#include "features/wallet/models/transfer_info.h"

#include <QColor>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace lirune {

// The sheet a transfer card opens: the amount, from or to whom, the state,
// remark, time and number; the receiver takes the money ("确认收款") or sends
// it back ("退还") while it is pending. It fetches the transfer on opening; a
// detail answer asked for before the latest action is dropped, and an
// accepted or returned transfer never turns pending again in the sheet.
// Nothing is written to the status cache: the card asks again on closing.
class TransferDetailSheet final : public QWidget {
public:
    struct Row {
        QString label;
        QString value;
        QColor color; // invalid: the ordinary text colour
    };

    // On the window's overlay layer, 65 % of its height; answers when closed.
    static SharedFuture<QVariant> show(QWidget *context, const TransferInfo &given, bool isMine, WalletBubbleEnv env);

    TransferDetailSheet(TransferInfo given, bool isMine, WalletBubbleEnv env, QWidget *parent = nullptr);

    QString amountText() const;
    QString partyLine() const;
    QList<Row> rows() const;
    bool showsActions() const; // "退还" and "确认收款"
    bool showsAcceptedBar() const;
    bool accepted() const { return _accepted; }
    bool rejected() const { return _rejected; }
    bool processing() const { return _processing; }
    // A fetch of the transfer has gone out and not come back.
    bool fetching() const { return _fetches > 0; }
    std::optional<QString> error() const { return _error; }
    QRect rejectButtonRect() const;
    QRect acceptButtonRect() const;
    QRect closeButtonRect() const;

    // The number as shown: the first 16 characters and "..." for a longer one.
    static QString shortTransferId(const QString &id);

    void _acceptTransfer();
    void _rejectTransfer();
    void markClosed() { _open = false; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> fetchDetail();
    QCoro::Task<void> act(bool accept);
    const TransferInfo &current() const { return _detail ? *_detail : _given; }
    bool actionable() const;

    TransferInfo _given;
    bool _isMine;
    WalletBubbleEnv _env;
    std::optional<TransferInfo> _detail;
    bool _accepted = false;
    bool _rejected = false;
    bool _processing = false;
    int _fetches = 0;
    std::optional<QString> _error;
    quint64 _actions = 0; // actions started; a detail asked for before the latest one is stale
    bool _open = true;
    Lifetime _life;
};

} // namespace lirune
