#pragma once

#include "core/async/lifetime.h"
#include "core/async/shared_future.h"
#include "features/chat/widgets/message_bubble/live_wallet_status.h"
#include "features/wallet/models/red_packet_info.h"

#include <QVariant>
#include <QWidget>
#include <optional>

namespace lirune {

class AvatarWidget;

// The sheet a red-packet card opens: the sender, the greeting, then the
// amount received, the amount sent, "红包已被领完", "红包已过期" or the open
// button that claims a share; a panel repeats the total and the count. It
// fetches the red packet on opening. A detail answer asked for before the
// latest claim is dropped, and a share once seen is never taken back.
// Nothing is written to the status cache: the card asks again on closing.
class RedPacketDetailSheet final : public QWidget {
public:
    enum class MainArea { claimedAmount, sentAmount, finished, expired, openButton };

    // On the window's overlay layer, 70 % of its height; answers when closed.
    static SharedFuture<QVariant> show(QWidget *context, const RedPacketInfo &given, bool isMine,
                                       std::optional<QString> messageAvatar, WalletBubbleEnv env);

    RedPacketDetailSheet(RedPacketInfo given, bool isMine, std::optional<QString> messageAvatar, WalletBubbleEnv env,
                         QWidget *parent = nullptr);

    MainArea mainArea() const;
    QString title() const;
    // The letter of the circle without a picture, or empty when it has one.
    QString avatarLetter() const;
    QString amountText() const; // "¥1.50" for the received or sent amount
    QString amountNote() const; // "已存入余额" or "已发出"
    std::optional<QString> error() const { return _error; }
    bool claiming() const { return _claiming; }
    QString panelAmount() const;
    QString panelCount() const;
    QRect openButtonRect() const;
    QRect closeButtonRect() const;

    void _claimRedPacket();
    // The sheet was closed: answers still on the way are dropped.
    void markClosed() { _open = false; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> fetchDetail();
    QCoro::Task<void> claim();
    const RedPacketInfo &current() const { return _detail ? *_detail : _given; }

    RedPacketInfo _given;
    bool _isMine;
    QString _avatarUrl;
    WalletBubbleEnv _env;
    std::optional<RedPacketInfo> _detail;
    bool _claimed = false;
    bool _claiming = false;
    Money _claimedAmount;
    std::optional<QString> _error;
    quint64 _actions = 0; // claims started; a detail asked for before the latest one is stale
    bool _open = true;
    AvatarWidget *_avatar = nullptr;
    Lifetime _life;
};

} // namespace lirune
