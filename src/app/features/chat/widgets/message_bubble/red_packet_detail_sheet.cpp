/*
 * Shows one red packet as a bottom sheet and lets the viewer claim a share of it. The constructor
 * starts a fetch, and a tap on the disc starts a claim; both are coroutines that change the state
 * and ask for a repaint. What the middle of the sheet shows is worked out from that state on every
 * call, so painting and hit testing agree. Each coroutine checks that the widget lives and the
 * sheet is open before it uses an answer, and a counter of claims rejects details requested before
 * the latest claim.
 */
#include "features/chat/widgets/message_bubble/red_packet_detail_sheet.h"

#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/services/api/api_config.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "features/chat/utils/chat_texts.h"
#include "features/wallet/services/wallet_service.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace lirune {

namespace {

constexpr double kRpSheetRadius = 20;
constexpr int kRpAvatar = 72, kRpAvatarTop = 40, kRpDisc = 100, kRpMainTop = 200, kRpPanelH = 150;
constexpr QRgb kRpTop = 0xFFFF6B6B, kRpBottom = 0xFFEE5A5A, kRpGold = 0xFFFFD700, kRpDarkGold = 0xFFB8860B;

// Draws one line, cut with an ellipsis at the right when it is wider than `r`; measuring uses the
// same font as drawing, so the cut fits.
void rpText(QPainter &p, const QRectF &r, const QString &text, double size, const QColor &c, int weight = QFont::Normal,
            Qt::Alignment align = Qt::AlignCenter) {
    const QFont f = theme::appFont(size, weight);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, align, QFontMetricsF(f).elidedText(text, Qt::ElideRight, r.width()));
}

} // namespace

SharedFuture<QVariant> RedPacketDetailSheet::show(QWidget *context, const RedPacketInfo &given, bool isMine,
                                                  std::optional<QString> messageAvatar, WalletBubbleEnv env) {
    auto *sheet = new RedPacketDetailSheet(given, isMine, std::move(messageAvatar), std::move(env));
    QPointer<RedPacketDetailSheet> guard(sheet);
    ui::ModalOptions options;
    options.transparentSheet = true;
    SharedFuture<QVariant> closed = ui::showBottomSheet(context, sheet, options);
    // The callback holds a QPointer because the widget may already be destroyed when the closing
    // is reported; the pointer is then null and nothing is called.
    closed.then([guard](const QVariant &) {
        if (guard) guard->markClosed();
    });
    return closed;
}

RedPacketDetailSheet::RedPacketDetailSheet(RedPacketInfo given, bool isMine, std::optional<QString> messageAvatar,
                                           WalletBubbleEnv env, QWidget *parent)
    : QWidget(parent), _given(std::move(given)), _isMine(isMine), _env(std::move(env)) {
    setObjectName(QStringLiteral("redPacketDetailSheet"));
    // The first avatar that is present and not empty wins: the message's own, then the one in the
    // red packet. If neither qualifies, `_avatarUrl` stays empty, no child widget is made and the
    // painter draws a letter.
    for (const std::optional<QString> &a : {messageAvatar, _given.senderAvatar})
        if (a && !a->isEmpty()) {
            _avatarUrl = ApiConfig::getMediaUrl(*a);
            break;
        }
    if (!_avatarUrl.isEmpty()) {
        AvatarSpec spec;
        spec.name = _given.senderName;
        spec.imageUrl = _avatarUrl;
        spec.size = kRpAvatar;
        _avatar = new AvatarWidget(spec, this);
    }
    // Comes last because the coroutine runs at once up to its first wait and reads `_env` and
    // `_given`.
    fetchDetail();
}

QSize RedPacketDetailSheet::sizeHint() const {
    // Without a parent a height of 800 is assumed, which gives 560.
    const int h = parentWidget() ? parentWidget()->height() : 800;
    return QSize(480, int(h * 0.7));
}

RedPacketDetailSheet::MainArea RedPacketDetailSheet::mainArea() const {
    // Tested before the status, so a received share stays visible when the packet is finished or
    // expired, and the sender is never offered the open button. For a sender who also claimed, the
    // claimed amount wins over the sent one.
    if (_claimed || _isMine) return _claimed ? MainArea::claimedAmount : MainArea::sentAmount;
    if (current().status == RedPacketStatus::finished) return MainArea::finished;
    if (current().status == RedPacketStatus::expired) return MainArea::expired;
    return MainArea::openButton;
}

QString RedPacketDetailSheet::title() const {
    if (_isMine) return chat_texts::text(u"chat_red_packet_mine");
    const QString name = _given.senderName.isEmpty() ? chat_texts::text(u"chat_friend_fallback") : _given.senderName;
    return chat_texts::text(u"chat_red_packet_of").arg(name);
}

QString RedPacketDetailSheet::avatarLetter() const {
    if (!_avatarUrl.isEmpty()) return {};
    return _given.senderName.isEmpty() ? chat_texts::text(u"me") : _given.senderName.left(1);
}

QString RedPacketDetailSheet::amountText() const {
    // Without a claim this is the packet's total, taken from the fetched detail once there is one
    // and from the given data until then.
    return (_claimed ? _claimedAmount : current().totalAmount).yuanText();
}

QString RedPacketDetailSheet::amountNote() const {
    return chat_texts::text(_claimed ? u"chat_red_packet_to_balance" : u"chat_red_packet_sent");
}

// The panel reads `_given` and not `current()`, so its figures do not change when the detail
// arrives.
QString RedPacketDetailSheet::panelAmount() const { return _given.totalAmount.yuanText(); }
QString RedPacketDetailSheet::panelCount() const { return chat_texts::count(u"chat_red_packet_count", _given.totalCount); }

QRect RedPacketDetailSheet::openButtonRect() const {
    // Used by both painting and hit testing. In a sheet 480 wide the disc spans x 190 to 290.
    return QRect((width() - kRpDisc) / 2, kRpMainTop, kRpDisc, kRpDisc);
}

QRect RedPacketDetailSheet::closeButtonRect() const { return QRect(width() - 48, 12, 36, 36); }

void RedPacketDetailSheet::resizeEvent(QResizeEvent *) {
    if (_avatar) _avatar->move((width() - kRpAvatar) / 2, kRpAvatarTop);
}

void RedPacketDetailSheet::_claimRedPacket() {
    // A second tap during a claim, or one after success, must not send another request.
    if (_claiming || _claimed) return;
    _claiming = true;
    _error.reset();
    // Has to be raised before the request goes out: a detail fetch already on its way remembers
    // the old number, and its answer is then dropped.
    ++_actions;
    update();
    claim();
}

QCoro::Task<void> RedPacketDetailSheet::claim() {
    // The guard and the copies of the service and the id are locals of the coroutine, so they
    // remain usable if the widget is destroyed during the wait.
    const auto alive = _life.guard();
    const std::shared_ptr<WalletService> service = _env.service;
    const QString id = _given.id;
    try {
        // Thrown inside the try block so that a missing service ends in the same error text and
        // reset of `_claiming` as a failed request.
        if (!service) throw std::runtime_error("not signed in");
        auto request = service->claimRedPacket(id);
        const ApiResponse<Json> answer = co_await request;
        // `alive` has to be tested first: `_open` is a member and may not be read once the widget
        // is gone.
        if (!alive || !_open) co_return;
        if (answer.code != 0 || !answer.data || answer.data->is_null()) {
            _claiming = false;
            _error = answer.message;
            update();
            // These two refusals, already claimed and all shares taken, mean the sheet's picture
            // of the packet is outdated, so the detail is fetched again. That fetch starts after
            // `_actions` was raised, so this claim does not make its answer stale.
            if (answer.message.contains(QStringLiteral("已领取")) || answer.message.contains(QStringLiteral("已被领完")))
                fetchDetail();
            co_return;
        }
        if (!answer.data->is_object()) throw JsonReadError("claim answer is not an object");
        // Read into a local before `_claimed` is set, so an amount that cannot be read leaves the
        // sheet unclaimed.
        const Money amount = wallet_json::money(JsonReader(*answer.data), "amount");
        _claimed = true;
        _claiming = false;
        _claimedAmount = amount;
        update();
        HapticFeedback::medium();
    } catch (const std::exception &e) {
        // Logging uses no member and may therefore come before the check that the widget still
        // exists.
        LOG_LINE("RedPacket", QStringLiteral("Claim error: ") + QString::fromUtf8(e.what()));
        if (!alive || !_open) co_return;
        _claiming = false;
        _error = chat_texts::text(u"chat_red_packet_claim_failed");
        update();
    }
}

QCoro::Task<void> RedPacketDetailSheet::fetchDetail() {
    const auto alive = _life.guard();
    const std::shared_ptr<WalletService> service = _env.service;
    const QString id = _given.id;
    // Remembers how many claims had started when the question was asked. If the fetch on opening
    // notes 0 and a tap raises the counter to 1, the answer is dropped below and cannot overwrite
    // the claim's state.
    const quint64 asked = _actions;
    try {
        if (!service) co_return;
        auto request = service->getRedPacket(id);
        const ApiResponse<RedPacketInfo> answer = co_await request;
        // A failed or empty answer is dropped without a message; the sheet goes on showing the
        // data it has.
        if (!alive || !_open || answer.code != 0 || !answer.data) co_return;
        if (asked != _actions) co_return; // a claim went out after this was asked
        _detail = *answer.data;
        // A share seen once stays: an older view of the server cannot take it back.
        if (answer.data->isClaimed) {
            // Only ever set here, not cleared when the answer says unclaimed. A claimed answer
            // without an amount falls back to a default `Money`.
            _claimed = true;
            _claimedAmount = answer.data->claimedAmount.value_or(Money{});
        }
        update();
    } catch (const std::exception &e) {
        LOG_LINE("RedPacket", QStringLiteral("Fetch detail error: ") + QString::fromUtf8(e.what()));
    }
}

void RedPacketDetailSheet::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (closeButtonRect().contains(at)) {
        ui::ModalRoute::closeFrom(this);
        return;
    }
    // Taps on the middle count only while the open button is showing and no claim is running.
    if (mainArea() == MainArea::openButton && !_claiming) {
        const QPointF c = QRectF(openButtonRect()).center();
        const QPointF d = event->position() - c;
        // Compares squared distances, so that only the round disc reacts and not the corners of
        // its rectangle. The limit is 50 squared, 2500; a tap 40 right and 40 below the centre
        // gives 3200 and is ignored.
        if (d.x() * d.x() + d.y() * d.y() <= kRpDisc * kRpDisc / 4.0) _claimRedPacket();
    }
}

void RedPacketDetailSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    // Only the top corners are rounded. The lower edge lies one unit below the widget, so its
    // antialiased border is not seen.
    shape.moveTo(box.left(), box.bottom() + 1);
    shape.lineTo(box.left(), box.top() + kRpSheetRadius);
    shape.arcTo(QRectF(box.left(), box.top(), 2 * kRpSheetRadius, 2 * kRpSheetRadius), 180, -90);
    shape.lineTo(box.right() - kRpSheetRadius, box.top());
    shape.arcTo(QRectF(box.right() - 2 * kRpSheetRadius, box.top(), 2 * kRpSheetRadius, 2 * kRpSheetRadius), 90, -90);
    shape.lineTo(box.right(), box.bottom() + 1);
    shape.closeSubpath();
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, QColor::fromRgba(kRpTop));
    g.setColorAt(1, QColor::fromRgba(kRpBottom));
    p.fillPath(shape, g);
    // Stays in force for the rest of the painting, so the bottom panel and everything else are cut
    // to the sheet's outline.
    p.setClipPath(shape);

    // Drag handle and close cross.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 0x80));
    p.drawRoundedRect(QRectF(box.center().x() - 18, 8, 36, 4), 2, 2);
    LineIcons::paint(p, LineIcon::close, QRectF(closeButtonRect()).adjusted(6, 6, -6, -6), Qt::white);

    // Avatar: the picture (a child widget) or the white letter in a circle.
    const QRectF avatar((width() - kRpAvatar) / 2.0, kRpAvatarTop, kRpAvatar, kRpAvatar);
    p.setBrush(QColor(255, 255, 255, 0x33));
    p.setPen(QPen(QColor(255, 255, 255, 0x66), 2));
    // The ring reaches 3 px beyond the avatar on each side, so it still shows around the child
    // widget, which Qt paints over its parent.
    p.drawEllipse(avatar.adjusted(-3, -3, 3, 3));
    if (_avatarUrl.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 0x40));
        p.drawEllipse(avatar);
        rpText(p, avatar, avatarLetter(), 30, Qt::white, QFont::DemiBold);
    }
    rpText(p, QRectF(16, 124, width() - 32, 26), title(), 18, Qt::white, QFont::DemiBold);
    rpText(p, QRectF(16, 152, width() - 32, 22), _given.message, 14, QColor(255, 255, 255, 0xD9));

    const QRectF main(16, kRpMainTop, width() - 32, kRpDisc);
    switch (mainArea()) {
    case MainArea::claimedAmount:
    case MainArea::sentAmount:
        rpText(p, QRectF(main.left(), main.top(), main.width(), 56), amountText(), 42, Qt::white, QFont::Bold);
        rpText(p, QRectF(main.left(), main.top() + 60, main.width(), 20), amountNote(), 13,
               QColor(255, 255, 255, 0xCC));
        break;
    case MainArea::finished: rpText(p, main, chat_texts::text(u"chat_red_packet_finished"), 18, Qt::white); break;
    case MainArea::expired: rpText(p, main, chat_texts::text(u"chat_red_packet_expired"), 18, Qt::white); break;
    case MainArea::openButton: {
        const QRectF disc = openButtonRect();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0x30));
        p.drawEllipse(disc.translated(0, 4));
        p.setBrush(QColor::fromRgba(kRpGold));
        p.drawEllipse(disc);
        if (_claiming) {
            p.setPen(QPen(QColor::fromRgba(kRpDarkGold), 3, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt counts angles in sixteenths of a degree, and negative spans run clockwise: the
            // arc starts at twelve o'clock and covers three quarters of the circle.
            p.drawArc(QRectF(disc.center() - QPointF(12, 12), QSizeF(24, 24)), 90 * 16, -270 * 16);
        } else {
            const QString open = chat_texts::text(u"chat_red_packet_open");
            // A label of one character fills the disc at size 40; a longer one needs 18 to fit.
            rpText(p, disc, open, open.size() == 1 ? 40 : 18, QColor::fromRgba(kRpDarkGold), QFont::Bold);
        }
        // Drawn only with the open button, so an error disappears when a new detail turns the area
        // into finished, expired or claimed.
        if (_error) rpText(p, QRectF(16, disc.bottom() + 10, width() - 32, 20), *_error, 13, Qt::white);
        break;
    }
    }

    // Bottom panel with the red packet's total and count as given.
    const bool dark = theme::AppTheme::isDark();
    const QRectF panel(0, height() - kRpPanelH, width(), kRpPanelH);
    QPainterPath panelShape;
    // The rounded rectangle is extended 20 px below the widget, which puts its lower corners out
    // of sight and leaves only the upper ones rounded.
    panelShape.addRoundedRect(panel.adjusted(0, 0, 0, kRpSheetRadius), kRpSheetRadius, kRpSheetRadius);
    p.fillPath(panelShape, dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white));
    const QColor ink = dark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
    const QColor soft = dark ? QColor(0xAE, 0xAE, 0xB2) : QColor(0x8E, 0x8E, 0x93);
    rpText(p, QRectF(20, panel.top() + 18, width() - 40, 24), chat_texts::text(u"chat_red_packet_details"), 16, ink, QFont::DemiBold,
           Qt::AlignLeft | Qt::AlignVCenter);
    // Label and value each get half the width less a 20 px margin, 220 each in a sheet 480 wide,
    // so long texts are elided before they meet.
    const auto row = [&](double y, const QString &label, const QString &value) {
        rpText(p, QRectF(20, y, width() / 2.0 - 20, 22), label, 14, soft, QFont::Normal, Qt::AlignLeft | Qt::AlignVCenter);
        rpText(p, QRectF(width() / 2.0, y, width() / 2.0 - 20, 22), value, 14, ink, QFont::Normal,
               Qt::AlignRight | Qt::AlignVCenter);
    };
    row(panel.top() + 56, chat_texts::text(u"chat_red_packet_amount"), panelAmount());
    row(panel.top() + 88, chat_texts::text(u"chat_red_packet_number"), panelCount());
}

} // namespace lirune
