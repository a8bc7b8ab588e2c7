#include "features/wallet/widgets/transaction_rows.h"

#include "core/async/scheduler.h"
#include "core/i18n/counted_text.h"
#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace lirune {
namespace {

constexpr qint64 kTransactionDayUs = 24LL * 3600 * 1000 * 1000;

QString transactionTwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Plus or minus in a circle, a cross in a circle, or the replay arrow.
void paintTransactionGlyph(QPainter &p, TransactionType type, const QRectF &box, const QColor &color) {
    switch (type) {
    case TransactionType::transferOut: paintWalletIcon(p, WalletIcon::arrowOut, box, color); return;
    case TransactionType::transferIn: paintWalletIcon(p, WalletIcon::arrowIn, box, color); return;
    case TransactionType::redPacketSend:
    case TransactionType::redPacketReceive: paintWalletIcon(p, WalletIcon::gift, box, color); return;
    case TransactionType::refund: LineIcons::paint(p, LineIcon::refresh, box, color); return;
    default: break;
    }
    p.save();
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring = box.adjusted(box.width() * 0.1, box.height() * 0.1, -box.width() * 0.1, -box.height() * 0.1);
    p.drawEllipse(ring);
    const QPointF c = ring.center();
    const double arm = ring.width() * 0.25;
    if (type == TransactionType::rechargeRejected) {
        p.drawLine(QPointF(c.x() - arm, c.y() - arm), QPointF(c.x() + arm, c.y() + arm));
        p.drawLine(QPointF(c.x() + arm, c.y() - arm), QPointF(c.x() - arm, c.y() + arm));
    } else {
        p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        const bool plus = type == TransactionType::recharge || type == TransactionType::adminRecharge;
        if (plus) p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    }
    p.restore();
}

} // namespace

TransactionRows::TransactionRows(ui::VirtualListView *view)
    : _view(view), _now([] { return scheduler().now(); }) {}

void TransactionRows::setEntries(QList<Transaction> entries, bool loadingMore) {
    const ui::VirtualListView::Anchor anchor = _view->captureAnchor();
    _entries = std::move(entries);
    _spinnerRow = loadingMore && !_entries.isEmpty();
    _view->reload(anchor);
}

QString TransactionRows::label(TransactionType type) {
    const auto key = [type]() -> const char16_t * {
        switch (type) {
        case TransactionType::recharge: return u"wallet_recharge";
        case TransactionType::withdraw: return u"wallet_withdraw";
        case TransactionType::transferOut: return u"wallet_tx_transfer_out";
        case TransactionType::transferIn: return u"wallet_tx_transfer_in";
        case TransactionType::redPacketSend: return u"wallet_tx_red_packet_sent";
        case TransactionType::redPacketReceive: return u"wallet_tx_red_packet_received";
        case TransactionType::refund: return u"wallet_tx_refund";
        case TransactionType::adminRecharge: return u"wallet_tx_admin_recharge";
        case TransactionType::adminDeduct: return u"wallet_tx_admin_deduct";
        case TransactionType::rechargeRejected: return u"wallet_recharge_rejected";
        }
        return u"wallet_recharge";
    }();
    return i18n::currentTexts().get(key);
}

QColor TransactionRows::color(TransactionType type) {
    switch (type) {
    case TransactionType::recharge:
    case TransactionType::adminRecharge: return QColor(0xFF07C160);
    case TransactionType::withdraw:
    case TransactionType::adminDeduct: return QColor(0xFF4A90D9);
    case TransactionType::transferOut:
    case TransactionType::transferIn: return QColor(0xFFFFA940);
    case TransactionType::redPacketSend:
    case TransactionType::redPacketReceive: return QColor(0xFFE84C3D);
    case TransactionType::refund: return QColor(0xFF8E8E93);
    case TransactionType::rechargeRejected: return QColor(0xFFF44336);
    }
    return QColor(0xFF07C160);
}

QString TransactionRows::amountText(const Transaction &t) {
    return t.isIncome() ? QStringLiteral("+") + t.amount.text() : t.amount.text();
}

QString TransactionRows::timeText(const WalletTime &time, Timestamp now) {
    // Whole 24-hour periods, the remainder dropped (toward zero).
    const qint64 days = (now - time.at) / kTransactionDayUs;
    const QDateTime f = time.shownLocal();
    const QString clock = transactionTwoDigits(f.time().hour()) + QLatin1Char(':') + transactionTwoDigits(f.time().minute());
    if (days == 0) return clock;
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (days == 1) return texts.get(u"wallet_yesterday_at").arg(clock);
    if (days >= 2 && days <= 6) return i18n::countedText(texts, u"time_days_ago", days);
    // A week or more ago, and times more than a day ahead: the date.
    return QString::number(f.date().month()) + QLatin1Char('/') + QString::number(f.date().day());
}

quint64 TransactionRows::rowKey(int row) const {
    if (row >= int(_entries.size())) return 1; // the spinner row
    return (quint64(_entries[row].id) << 1) | 0x2u;
}

int TransactionRows::measureRow(int row, int) const {
    return row >= int(_entries.size()) ? kSpinnerRowHeight : kRowHeight;
}

void TransactionRows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    if (row >= int(_entries.size())) return; // the page's spinner sits here
    const bool dark = theme::AppTheme::isDark();
    const Transaction &t = _entries[row];
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, dark ? QColor(0xFF1C1C1E) : QColor(Qt::white));
    const QColor tint = color(t.type);
    QColor tile = tint;
    tile.setAlphaF(0.12);
    const QRectF icon(rect.left() + 16, rect.center().y() - 22 + 1, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(icon, 12, 12);
    paintTransactionGlyph(p, t.type, icon.adjusted(10, 10, -10, -10), tint);

    const QColor ink = dark ? QColor(Qt::white) : QColor(0xFF1D1D1F);
    const QColor grey(0xFF8E8E93);
    const QFont amountFont = theme::appFont(16, QFont::DemiBold);
    const QFont timeFont = theme::appFont(12);
    const QString amount = amountText(t);
    const QString when = timeText(t.createdAt, _now());
    const int rightW = std::max(QFontMetrics(amountFont).horizontalAdvance(amount),
                                QFontMetrics(timeFont).horizontalAdvance(when)) + 2;
    const int right = rect.right() - 16;
    const int textLeft = int(icon.right()) + 12;
    const int textW = std::max(0, right - rightW - 12 - textLeft);
    const bool hasRemark = t.remark && !t.remark->isEmpty();
    const int mid = rect.center().y();

    p.setFont(theme::appFont(15, QFont::Medium));
    p.setPen(ink);
    const QRect titleBox = hasRemark ? QRect(textLeft, mid - 22, textW, 22) : QRect(textLeft, rect.top(), textW, rect.height());
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(label(t.type), Qt::ElideRight, textW));
    if (hasRemark) {
        p.setFont(theme::appFont(12));
        p.setPen(grey);
        p.drawText(QRect(textLeft, mid + 2, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(t.remark->simplified(), Qt::ElideRight, textW));
    }
    p.setFont(amountFont);
    p.setPen(t.isIncome() ? QColor(0xFF07C160) : ink);
    p.drawText(QRect(right - rightW, mid - 22, rightW, 22), Qt::AlignRight | Qt::AlignVCenter, amount);
    p.setFont(timeFont);
    p.setPen(grey);
    p.drawText(QRect(right - rightW, mid + 2, rightW, 18), Qt::AlignRight | Qt::AlignVCenter, when);
    p.fillRect(QRectF(textLeft, rect.bottom() + 0.5, rect.right() - textLeft, 0.5),
               dark ? QColor(0xFF38383A) : QColor(0xFFEEEEEE));
    p.restore();
}

} // namespace lirune
