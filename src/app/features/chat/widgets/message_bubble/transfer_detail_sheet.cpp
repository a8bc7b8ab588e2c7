/*
 * Shows one wallet transfer in a bottom sheet and lets its receiver take the money or send it
 * back. The transfer handed in is drawn at once, and a fetch started by the constructor replaces
 * it when the service answers. Fetching and acting are coroutines, and the user may close the
 * sheet while they wait, so both check that it still exists and is open before they touch its
 * fields again. Painting and hit testing share the same rectangle methods, and the accepted and
 * rejected flags outrank the status held in the transfer data.
 */
#include "features/chat/widgets/message_bubble/transfer_detail_sheet.h"

#include "core/log/log.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "features/chat/utils/chat_texts.h"
#include "features/wallet/services/wallet_service.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopeGuard>

namespace lirune {

namespace {

constexpr double kTfSheetRadius = 16;
constexpr int kTfHeaderH = 200, kTfRowH = 48, kTfButtonH = 46, kTfSide = 20;
constexpr QRgb kTfGreen = 0xFF07C160, kTfGreenEnd = 0xFF06AD56, kTfOrange = 0xFFFFA940, kTfOrangeEnd = 0xFFE69330;
constexpr QRgb kTfRed = 0xFFFF3B30, kTfGrey = 0xFF8E8E93;

// Draws a single line, shortened with an ellipsis to the width of r. The painter keeps the font
// and pen set here, so shapes drawn afterwards need their own pen.
void tfText(QPainter &p, const QRectF &r, const QString &text, double size, const QColor &c, int weight = QFont::Normal,
            Qt::Alignment align = Qt::AlignCenter) {
    const QFont f = theme::appFont(size, weight);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, align, QFontMetricsF(f).elidedText(text, Qt::ElideRight, r.width()));
}

} // namespace

SharedFuture<QVariant> TransferDetailSheet::show(QWidget *context, const TransferInfo &given, bool isMine,
                                                 WalletBubbleEnv env) {
    auto *sheet = new TransferDetailSheet(given, isMine, std::move(env));
    // The sheet may be deleted before the closing callback runs, so the callback holds a QPointer
    // and not the raw pointer. Marking the sheet closed makes answers that arrive later leave it
    // alone.
    QPointer<TransferDetailSheet> guard(sheet);
    ui::ModalOptions options;
    options.transparentSheet = true;
    SharedFuture<QVariant> closed = ui::showBottomSheet(context, sheet, options);
    closed.then([guard](const QVariant &) {
        if (guard) guard->markClosed();
    });
    return closed;
}

TransferDetailSheet::TransferDetailSheet(TransferInfo given, bool isMine, WalletBubbleEnv env, QWidget *parent)
    : QWidget(parent), _given(std::move(given)), _isMine(isMine), _env(std::move(env)) {
    setObjectName(QStringLiteral("transferDetailSheet"));
    _accepted = _given.status == TransferStatus::accepted;
    _rejected = _given.status == TransferStatus::rejected;
    // The task is not awaited: it runs up to its first wait inside this constructor and resumes
    // later. It reads _env and _given, which the initializer list has already filled.
    fetchDetail();
}

QSize TransferDetailSheet::sizeHint() const {
    // Without a parent a height of 800 stands in, which gives a sheet 520 px high.
    const int h = parentWidget() ? parentWidget()->height() : 800;
    return QSize(480, int(h * 0.65));
}

QString TransferDetailSheet::shortTransferId(const QString &id) {
    return id.size() > 16 ? id.left(16) + QStringLiteral("...") : id;
}

QString TransferDetailSheet::amountText() const { return current().amount.yuanText(); }

QString TransferDetailSheet::partyLine() const {
    // An empty name is replaced by the fallback word, so the line still reads as a sentence.
    const auto named = [](const QString &n) { return n.isEmpty() ? chat_texts::text(u"chat_friend_fallback") : n; };
    if (_isMine) return chat_texts::text(u"chat_transfer_to").arg(named(current().receiverName));
    return chat_texts::text(u"chat_transfer_from").arg(named(current().senderName));
}

QList<TransferDetailSheet::Row> TransferDetailSheet::rows() const {
    QList<Row> out;
    Row state{chat_texts::text(u"chat_transfer_state"), {}, {}};
    // The flags are asked before the status. After a successful accept the stored transfer can
    // still say pending, and only _accepted makes this row say otherwise.
    if (_accepted) state = {state.label, chat_texts::text(u"chat_transfer_accepted"), QColor::fromRgba(kTfGreen)};
    else if (_rejected) state = {state.label, chat_texts::text(u"chat_transfer_returned"), QColor::fromRgba(kTfRed)};
    else if (current().status == TransferStatus::expired)
        state = {state.label, chat_texts::text(u"chat_transfer_expired"), QColor::fromRgba(kTfGrey)};
    else state = {state.label, chat_texts::text(u"chat_transfer_pending"), QColor::fromRgba(kTfOrange)};
    out.append(state);
    // The remark row appears only for a non-empty remark, so the list has three or four rows and
    // the painter must not assume a fixed number.
    if (current().remark && !current().remark->isEmpty())
        out.append({chat_texts::text(u"chat_transfer_remark"), *current().remark, {}});
    out.append({chat_texts::text(u"chat_transfer_time"), current().createdAt.shownLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm")), {}});
    out.append({chat_texts::text(u"chat_transfer_number"), shortTransferId(current().id), {}});
    return out;
}

bool TransferDetailSheet::actionable() const {
    // Both the flags and the status must allow it: the flags cover an action finished in this
    // sheet, the status covers expiry and what the service reported.
    return !_accepted && !_rejected && current().status == TransferStatus::pending;
}

// Only the receiver is offered the money: another member of a group sees the
// transfer without the buttons.
bool TransferDetailSheet::showsActions() const {
    // The user id is checked for being empty because an empty id would otherwise match a transfer
    // with an empty receiver id.
    return !_isMine && actionable() && !_env.userId.isEmpty() && current().receiverId == _env.userId;
}

bool TransferDetailSheet::showsAcceptedBar() const { return !showsActions() && _accepted; }

QRect TransferDetailSheet::closeButtonRect() const { return QRect(width() - 48, 12, 36, 36); }

QRect TransferDetailSheet::rejectButtonRect() const {
    // The two buttons share what is left after both side margins and a 12 px gap. At a width of
    // 480 that is 428, of which this button takes a third, 142 px.
    const int w = width() - 2 * kTfSide - 12;
    return QRect(kTfSide, height() - 16 - kTfButtonH, w / 3, kTfButtonH);
}

QRect TransferDetailSheet::acceptButtonRect() const {
    const QRect reject = rejectButtonRect();
    // QRect::right() is the last pixel inside the rectangle, so adding 13 leaves a gap of 12. At a
    // width of 480 the reject button ends at pixel 161, and this one starts at 174 and is 286
    // wide, which reaches the right margin at 460.
    return QRect(reject.right() + 13, reject.top(), width() - kTfSide - reject.right() - 13, kTfButtonH);
}

void TransferDetailSheet::_acceptTransfer() {
    // A second tap while a request is out must not send another one.
    if (_processing || _accepted) return;
    act(true);
}

void TransferDetailSheet::_rejectTransfer() {
    if (_processing || _accepted || _rejected) return;
    act(false);
}

QCoro::Task<void> TransferDetailSheet::act(bool accept) {
    _processing = true;
    _error.reset();
    // Counting the action before the request goes out makes fetchDetail drop an answer it asked
    // for earlier, which could still describe the transfer as it was before.
    ++_actions;
    update();
    const auto alive = _life.guard();
    // The shared pointer is copied so that the service outlives the wait even if the sheet, and
    // _env with it, is destroyed meanwhile.
    const std::shared_ptr<WalletService> service = _env.service;
    const QString id = _given.id;
    try {
        // Thrown inside the try block so that a missing service ends like a failed request: the
        // buttons work again and the error text appears.
        if (!service) throw std::runtime_error("not signed in");
        auto request = accept ? service->acceptTransfer(id) : service->rejectTransfer(id);
        const ApiResponse<Json> answer = co_await request;
        // The order matters: _open is a member and may be read only once alive has shown that the
        // sheet still exists.
        if (!alive || !_open) co_return;
        _processing = false;
        if (answer.code != 0) {
            _error = answer.message;
            update();
            // A refused accept whose message contains "已" (already) suggests that the transfer has
            // changed state elsewhere, so the sheet asks for its present state.
            if (accept && answer.message.contains(QStringLiteral("已"))) fetchDetail();
            co_return;
        }
        (accept ? _accepted : _rejected) = true;
        // The flag alone records the outcome. No new fetch is made, and rows() and actionable()
        // follow the flag even while the stored status is still pending.
        update();
        HapticFeedback::medium();
    } catch (const std::exception &) {
        if (!alive || !_open) co_return;
        _processing = false;
        _error = chat_texts::text(accept ? u"chat_transfer_accept_failed" : u"chat_transfer_return_failed");
        update();
    }
}

QCoro::Task<void> TransferDetailSheet::fetchDetail() {
    const auto alive = _life.guard();
    const std::shared_ptr<WalletService> service = _env.service;
    const QString id = _given.id;
    // Remembers how many actions had started when this fetch was asked for; the number is compared
    // again once the answer is in.
    const quint64 asked = _actions;
    try {
        if (!service) co_return;
        auto request = service->getTransfer(id);
        ++_fetches;
        // Runs on every way out after the request, exceptions included, so fetching() cannot stay
        // true. The count is a member, hence the check that the sheet is still there.
        const auto landed = qScopeGuard([&] {
            if (alive) --_fetches;
        });
        const ApiResponse<TransferInfo> answer = co_await request;
        // A failed or empty answer changes nothing and shows no error, because the transfer handed
        // in is still good enough to display.
        if (!alive || !_open || answer.code != 0 || !answer.data) co_return;
        if (asked != _actions) co_return; // an accept or refund went out after this was asked
        _detail = *answer.data;
        // Taken or returned money stays so: an older view cannot undo it.
        _accepted = _accepted || answer.data->status == TransferStatus::accepted;
        _rejected = _rejected || answer.data->status == TransferStatus::rejected;
        update();
    } catch (const std::exception &e) {
        LOG_LINE("Transfer", QStringLiteral("Fetch detail error: ") + QString::fromUtf8(e.what()));
    }
}

void TransferDetailSheet::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (closeButtonRect().contains(at)) {
        ui::ModalRoute::closeFrom(this);
        return;
    }
    // While an action is out the buttons are still painted but take no taps; closing was handled
    // above and stays possible.
    if (!showsActions() || _processing) return;
    if (rejectButtonRect().contains(at)) _rejectTransfer();
    else if (acceptButtonRect().contains(at)) _acceptTransfer();
}

void TransferDetailSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    const QRectF box = rect();
    QPainterPath shape;
    // The shape reaches 16 px below the widget, which pushes its lower rounded corners out of
    // sight: only the top corners look round.
    shape.addRoundedRect(box.adjusted(0, 0, 0, kTfSheetRadius), kTfSheetRadius, kTfSheetRadius);
    p.setClipPath(shape);
    p.fillRect(box, dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white));

    const QRectF header(0, 0, width(), kTfHeaderH);
    QLinearGradient g(header.topLeft(), header.bottomLeft());
    // Only an accepted transfer turns the header green; pending, returned and expired ones share
    // the orange.
    g.setColorAt(0, QColor::fromRgba(_accepted ? kTfGreen : kTfOrange));
    g.setColorAt(1, QColor::fromRgba(_accepted ? kTfGreenEnd : kTfOrangeEnd));
    p.fillRect(header, g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 0x80));
    p.drawRoundedRect(QRectF(box.center().x() - 18, 8, 36, 4), 2, 2);
    LineIcons::paint(p, LineIcon::close, QRectF(closeButtonRect()).adjusted(6, 6, -6, -6), Qt::white);
    const QRectF tile(width() / 2.0 - 28, 36, 56, 56);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 0x40));
    p.drawRoundedRect(tile, 14, 14);
    paintWalletIcon(p, WalletIcon::yuan, tile.adjusted(12, 12, -12, -12), Qt::white);
    tfText(p, QRectF(16, 100, width() - 32, 52), amountText(), 38, Qt::white, QFont::Bold);
    tfText(p, QRectF(16, 156, width() - 32, 24), partyLine(), 14, QColor(255, 255, 255, 0xE6));

    const QColor ink = dark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
    const QColor soft = dark ? QColor(0xAE, 0xAE, 0xB2) : QColor(0x8E, 0x8E, 0x93);
    const QList<Row> list = rows();
    double y = kTfHeaderH + 8;
    for (int i = 0; i < list.size(); ++i) {
        const Row &r = list[i];
        tfText(p, QRectF(kTfSide, y, width() / 2.0 - kTfSide, kTfRowH), r.label, 15, soft, QFont::Normal,
               Qt::AlignLeft | Qt::AlignVCenter);
        tfText(p, QRectF(width() / 2.0, y, width() / 2.0 - kTfSide, kTfRowH), r.value, 15,
               r.color.isValid() ? r.color : ink, QFont::Normal, Qt::AlignRight | Qt::AlignVCenter);
        y += kTfRowH;
        if (i + 1 < list.size()) p.fillRect(QRectF(kTfSide, y, width() - 2 * kTfSide, 0.5), soft.lighter(150));
    }
    // y now stands below the last row, so the error line moves down with the number of rows.
    if (_error) tfText(p, QRectF(kTfSide, y + 8, width() - 2 * kTfSide, 20), *_error, 13, QColor::fromRgba(kTfRed));

    if (showsActions()) {
        const QRectF reject = rejectButtonRect(), accept = acceptButtonRect();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(soft, 1));
        p.drawRoundedRect(reject.adjusted(0.5, 0.5, -0.5, -0.5), kTfButtonH / 2.0, kTfButtonH / 2.0);
        tfText(p, reject, chat_texts::text(u"chat_transfer_return"), 16, ink);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kTfGreen));
        p.drawRoundedRect(accept, kTfButtonH / 2.0, kTfButtonH / 2.0);
        if (_processing) {
            p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree and negative spans run clockwise: three
            // quarters of a circle starting at twelve o'clock.
            p.drawArc(QRectF(accept.center() - QPointF(10, 10), QSizeF(20, 20)), 90 * 16, -270 * 16);
        } else {
            tfText(p, accept, chat_texts::text(u"chat_transfer_accept"), 16, Qt::white, QFont::Medium);
        }
    } else if (showsAcceptedBar()) {
        const QRectF bar(kTfSide, height() - 16 - kTfButtonH, width() - 2 * kTfSide, kTfButtonH);
        QColor tint = QColor::fromRgba(kTfGreen);
        tint.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(bar, kTfButtonH / 2.0, kTfButtonH / 2.0);
        const QString text = chat_texts::text(u"chat_transfer_accepted_amount").arg(amountText());
        const QFont f = theme::appFont(15, QFont::Medium);
        const double textW = QFontMetricsF(f).horizontalAdvance(text);
        // Icon and text are centred as one group: 24 px is the 18 px icon plus a 6 px gap.
        const double x = bar.center().x() - (textW + 24) / 2;
        LineIcons::paint(p, LineIcon::checkCircle, QRectF(x, bar.center().y() - 9, 18, 18), QColor::fromRgba(kTfGreen));
        // The 2 px added to the measured width keep rounding from making tfText shorten a text
        // that fits.
        tfText(p, QRectF(x + 24, bar.top(), textW + 2, bar.height()), text, 15, QColor::fromRgba(kTfGreen), QFont::Medium,
               Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace lirune
