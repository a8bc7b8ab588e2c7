#pragma once

#include "features/wallet/models/red_packet_info.h"
#include "features/wallet/models/transfer_info.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace lirune {

// The cards of red-packet and transfer messages: an upper part with the
// picture, the greeting or amount and a status label, and a footer strip
// across the whole width. Both cards have this size.
inline constexpr QSizeF kWalletCardSize(232, 96);
inline constexpr double kWalletCardFooter = 26;
inline constexpr double kWalletCardRadius = 8;

// What a red-packet card says and in which colours.
struct RedPacketCardLook {
    QString label;                 // "已领取", "领取红包", "已领完" or "已过期"
    QColor top, bottom, footer;    // gradient of the upper part, footer strip
    std::optional<QString> amount; // "¥1.50": the own share, when claimed and known
};
RedPacketCardLook redPacketCardLook(const RedPacketInfo &info);

// What a transfer card says, for its sender or its receiver.
struct TransferCardLook {
    QString amount; // "¥0.50"
    QString label;  // "待对方收款", "请收款", "已被收款", "已收款", "已退还", "已过期退还", "已过期"
    QColor top, bottom, footer;
    std::optional<QString> remark; // only a remark that is not empty
};
TransferCardLook transferCardLook(const TransferInfo &info, bool isSender);

void paintRedPacketCard(QPainter &p, const QRectF &box, const RedPacketInfo &info);
void paintTransferCard(QPainter &p, const QRectF &box, const TransferInfo &info, bool isSender);

} // namespace lirune
