/*
 * Decides how red-packet and transfer cards look and paints them. For each kind, a look function
 * first turns the message's status into colours and texts, and the paint function then lays these
 * out. Both painters share the helpers for the frame, the picture box, the two text lines and the
 * footer box, which work out their geometry from the same outer box. Nothing is kept between
 * calls, and the texts are fetched from the current language each time.
 */
#include "features/wallet/widgets/wallet_cards.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

namespace {

constexpr QRgb kWalletRed = 0xFFE84C3D, kWalletRedEnd = 0xFFC0392B, kWalletRedFooter = 0xFFD4433E;
constexpr QRgb kWalletGrey = 0xFFBEBEBE, kWalletGreyEnd = 0xFF9E9E9E, kWalletGreyFooter = 0xFF8E8E8E;
constexpr QRgb kWalletOrange = 0xFFFFA940, kWalletOrangeFooter = 0xFFE69330;
// In a card 232 wide, the picture spans x 12 to 52 and the text starts at 62, which leaves 232 -
// 12 - 62 = 158 for each line.
constexpr double kWalletCardPad = 12, kWalletCardPicture = 40, kWalletCardPictureGap = 10;

// The shape of a card with rounded corners, and the footer strip inside it.
void paintWalletCardFrame(QPainter &p, const QRectF &box, const QColor &top, const QColor &bottom, const QColor &footer) {
    QPainterPath shape;
    shape.addRoundedRect(box, kWalletCardRadius, kWalletCardRadius);
    p.save();
    // The clip rounds the outer corners of both plain rectangles while the seam between them stays
    // straight. The restore at the end lifts it again, so later drawing isn't cut.
    p.setClipPath(shape);
    const QRectF upper(box.left(), box.top(), box.width(), box.height() - kWalletCardFooter);
    QLinearGradient g(upper.topLeft(), upper.bottomRight());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(upper, g);
    p.fillRect(QRectF(box.left(), upper.bottom(), box.width(), kWalletCardFooter), footer);
    p.restore();
}

// Centres the picture in the part above the footer: with a height of 96 that part is 70, so the
// picture starts 15 below the top.
QRectF walletCardPictureBox(const QRectF &box) {
    const double upperH = box.height() - kWalletCardFooter;
    return QRectF(box.left() + kWalletCardPad, box.top() + (upperH - kWalletCardPicture) / 2, kWalletCardPicture, kWalletCardPicture);
}

// Two lines beside the picture: a main line and a smaller label under it.
void paintWalletCardLines(QPainter &p, const QRectF &box, const QString &main, double mainSize, const QString &label) {
    const QRectF pic = walletCardPictureBox(box);
    const double x = pic.right() + kWalletCardPictureGap;
    // A box narrower than 74 would give a negative width here; the floor of 0 keeps the rectangles
    // and the eliding valid.
    const double w = std::max(0.0, box.right() - kWalletCardPad - x);
    const QFont mainFont = theme::appFont(mainSize, QFont::Medium);
    const QFont labelFont = theme::appFont(12);
    // The two lines are centred as one block on the picture. For a main size of 15 the block is
    // 19.5 + 2 + 16 = 37.5 high, so in a 96 high card it starts at 35 - 18.75 = 16.25.
    const double mainH = mainSize * 1.3, labelH = 16, gap = 2;
    const double top = pic.center().y() - (mainH + gap + labelH) / 2;
    p.setPen(Qt::white);
    p.setFont(mainFont);
    p.drawText(QRectF(x, top, w, mainH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(mainFont).elidedText(main, Qt::ElideRight, w));
    p.setFont(labelFont);
    p.setPen(QColor(255, 255, 255, 0xE6));
    p.drawText(QRectF(x, top + mainH + gap, w, labelH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(labelFont).elidedText(label, Qt::ElideRight, w));
}

QRectF walletCardFooterBox(const QRectF &box) {
    return QRectF(box.left() + kWalletCardPad, box.bottom() - kWalletCardFooter, box.width() - 2 * kWalletCardPad,
                  kWalletCardFooter);
}

} // namespace

// Upper part and footer follow different tests: only an expired packet has a grey upper part, but
// any status other than active greys the footer. A finished packet is thus red above and grey
// below.
RedPacketCardLook redPacketCardLook(const RedPacketInfo &info) {
    RedPacketCardLook look;
    const bool expired = info.status == RedPacketStatus::expired;
    look.top = QColor::fromRgba(expired ? kWalletGrey : kWalletRed);
    look.bottom = QColor::fromRgba(expired ? kWalletGreyEnd : kWalletRedEnd);
    look.footer = QColor::fromRgba(info.status == RedPacketStatus::active ? kWalletRedFooter : kWalletGreyFooter);
    const i18n::AppLocalizations l = i18n::currentTexts();
    // The viewer's own claim comes before the status, so a packet that was claimed and has since
    // expired says it was claimed, although its colours are those of an expired one.
    if (info.isClaimed) look.label = l.get(u"wallet_red_packet_claimed");
    else if (info.status == RedPacketStatus::active) look.label = l.get(u"wallet_red_packet_open");
    else if (info.status == RedPacketStatus::finished) look.label = l.get(u"wallet_red_packet_finished");
    else look.label = l.get(u"wallet_expired");
    // Both tests are needed: a claim whose amount isn't known leaves the optional empty, and the
    // footer then shows no figure.
    if (info.isClaimed && info.claimedAmount) look.amount = info.claimedAmount->yuanText();
    return look;
}

// Unlike the red packet, only expiry changes the colours here; pending, accepted and rejected
// transfers share the orange and differ in label and footer icon.
TransferCardLook transferCardLook(const TransferInfo &info, bool isSender) {
    TransferCardLook look;
    const bool expired = info.status == TransferStatus::expired;
    look.top = QColor::fromRgba(expired ? kWalletGrey : kWalletOrange);
    look.bottom = look.top;
    // The gradient fades towards the lower right corner to 85% opacity, so a little of whatever
    // lies under the card shows through there.
    look.bottom.setAlphaF(0.85);
    look.footer = QColor::fromRgba(expired ? kWalletGreyEnd : kWalletOrangeFooter);
    look.amount = info.amount.yuanText();
    const i18n::AppLocalizations l = i18n::currentTexts();
    // The same status reads differently for the two sides, except for a rejected transfer, which
    // has one text for both.
    switch (info.status) {
    case TransferStatus::pending: look.label = l.get(isSender ? u"wallet_transfer_awaiting" : u"wallet_transfer_to_accept"); break;
    case TransferStatus::accepted: look.label = l.get(isSender ? u"wallet_transfer_was_accepted" : u"wallet_transfer_accepted"); break;
    case TransferStatus::rejected: look.label = l.get(u"wallet_transfer_returned"); break;
    case TransferStatus::expired: look.label = l.get(isSender ? u"wallet_transfer_expired_returned" : u"wallet_expired"); break;
    }
    // An empty remark is dropped here, so the painter has to test only whether the optional is
    // set.
    if (info.remark && !info.remark->isEmpty()) look.remark = *info.remark;
    return look;
}

// The frame must be painted first, because it fills the whole box and would cover the picture and
// texts.
void paintRedPacketCard(QPainter &p, const QRectF &box, const RedPacketInfo &info) {
    const RedPacketCardLook look = redPacketCardLook(info);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintWalletCardFrame(p, box, look.top, look.bottom, look.footer);
    paintWalletIcon(p, WalletIcon::gift, walletCardPictureBox(box), QColor(0xFF, 0xE0, 0x8A));
    paintWalletCardLines(p, box, info.message, 15, look.label);
    const QRectF footer = walletCardFooterBox(box);
    p.setFont(theme::appFont(12));
    p.setPen(Qt::white);
    p.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, i18n::currentTexts().get(u"wallet_red_packet"));
    // Name and amount share one rectangle and are held apart only by their alignment, left and
    // right.
    if (look.amount) p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, *look.amount);
    p.restore();
}

void paintTransferCard(QPainter &p, const QRectF &box, const TransferInfo &info, bool isSender) {
    const TransferCardLook look = transferCardLook(info, isSender);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintWalletCardFrame(p, box, look.top, look.bottom, look.footer);
    // The arrow tells the direction from the viewer's side: outwards for the sender, inwards for
    // the receiver.
    paintWalletIcon(p, isSender ? WalletIcon::arrowOut : WalletIcon::arrowIn, walletCardPictureBox(box), Qt::white);
    paintWalletCardLines(p, box, look.amount, 17, look.label);
    const QRectF footer = walletCardFooterBox(box);
    const double icon = 14;
    const QRectF iconBox(footer.left(), footer.center().y() - icon / 2, icon, icon);
    switch (info.status) {
    // Waiting and expired share the clock; the label and the colours tell them apart.
    case TransferStatus::pending:
    case TransferStatus::expired: paintWalletIcon(p, WalletIcon::clock, iconBox, Qt::white); break;
    case TransferStatus::accepted: LineIcons::paint(p, LineIcon::checkCircleOutline, iconBox, Qt::white); break;
    case TransferStatus::rejected: // a cross in a circle
        p.setPen(QPen(Qt::white, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(iconBox.adjusted(1, 1, -1, -1));
        // The inset of 3.5 on each side leaves a cross 7 wide inside the 14 wide icon box.
        LineIcons::paint(p, LineIcon::close, iconBox.adjusted(3.5, 3.5, -3.5, -3.5), Qt::white);
        break;
    }
    const QFont font = theme::appFont(12);
    p.setFont(font);
    p.setPen(Qt::white);
    const QRectF wordBox = footer.adjusted(icon + 4, 0, 0, 0);
    const QString word = i18n::currentTexts().get(u"wallet_transfer");
    p.drawText(wordBox, Qt::AlignLeft | Qt::AlignVCenter, word);
    if (look.remark) {
        const QFontMetricsF fm(font);
        // The remark gets what the word leaves, less a gap of 12. In a 232 wide card the word box
        // is 208 - 18 = 190, so a word 24 wide leaves 154; a longer remark is elided instead of
        // running into the word.
        const double room = wordBox.width() - fm.horizontalAdvance(word) - 12;
        p.drawText(wordBox, Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(*look.remark, Qt::ElideRight, room));
    }
    p.restore();
}

} // namespace lirune
