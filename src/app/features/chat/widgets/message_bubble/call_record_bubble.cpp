/*
 * Shows a call record as a bubble with a label, a line with an arrow and the time, and a call icon
 * that can be tapped to call again. layout() reads the outcome out of the message text and fixes
 * all rectangles relative to the bubble's top left; paint() only shifts them to the origin and
 * draws, and activate() answers a tap on the icon's spot. Whether the call was a video call is
 * decided in one place, isVideo(), for the label, the icon and the new call alike.
 */
#include "features/chat/widgets/message_bubble/call_record_bubble.h"

#include "core/theme/app_fonts.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace lirune {

namespace {

// Nothing calls this object by name: constructing it is what ties call messages to a factory for
// this bubble.
const BubbleKinds::Registration callRecordBubbleRegistration({MessageItemType::call},
                                                             [] { return std::make_unique<CallRecordBubble>(); });

// The side with the tail, right for own bubbles and left for others', gets 16 and the other side
// 12.
constexpr double kCallPadTop = 8, kCallPadBottom = 8, kCallPadTail = 16, kCallPadOther = 12;
// The line heights are factors of the font size: 16 * 1.375 = 22 for the label and 12 * 4/3 = 16
// for the time.
constexpr double kCallLabelSize = 16, kCallLabelLine = 1.375;
constexpr double kCallTimeSize = 12, kCallTimeLine = 4.0 / 3.0;
constexpr double kCallArrow = 15, kCallArrowGap = 4, kCallLineGap = 1;
constexpr double kCallIcon = 26, kCallIconMargin = 2, kCallIconGap = 16;

// Holds what layout() worked out, so that paint() need not parse the text again.
struct CallRecordLayout final : BubbleLayout {
    CallContent content;
    bool video = false;
    QString timeLine;
    QRectF labelRect;
    QRectF arrowRect;
    QRectF timeRect;
    QRectF iconRect;
};

// A number too long to read counts as 0.
qint64 callNumber(const QString &digits) {
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

// The first match wins, and the outcome phrases are tested before the length, so a text that has
// both counts as missed. `isMine` only changes the wording, as a declined or unanswered call reads
// differently from each side.
CallContent parseCallContent(const QString &t, bool isMine) {
    const auto missed = [](const QString &label) { return CallContent{std::nullopt, true, label}; };
    // The record's text is the server's (in Chinese); only the label is shown.
    if (t.contains(QStringLiteral("拒绝")))
        return missed(chat_texts::text(isMine ? u"chat_call_declined_by_peer" : u"chat_call_declined"));
    if (t.contains(QStringLiteral("已取消"))) return missed(chat_texts::text(u"chat_call_cancelled"));
    if (t.contains(QStringLiteral("对方忙"))) return missed(chat_texts::text(u"chat_call_busy"));
    const QString unanswered = chat_texts::text(isMine ? u"chat_call_no_answer" : u"chat_call_missed");
    if (t.contains(QStringLiteral("未接")) || t.contains(QStringLiteral("无应答"))) return missed(unanswered);
    // Matches only at the very end of the text, so digits with a colon earlier in it are not taken
    // for a length. Static, so the pattern is built once.
    static const QRegularExpression lengthAtEnd(QStringLiteral("(\\d+):(\\d+)\\z"));
    const QRegularExpressionMatch m = lengthAtEnd.match(t);
    if (m.hasMatch()) {
        const qint64 minutes = callNumber(m.captured(1)), seconds = callNumber(m.captured(2));
        // A length of 00:00 means nobody talked, so it is shown like an unanswered call. Numbers
        // that callNumber() could not read count as 0 here as well.
        if (minutes * 60 + seconds == 0) return missed(unanswered);
        // Two digits are the least, not the most: 3 and 7 give "03:07", while 125 and 4 give
        // "125:04".
        const QString duration = QStringLiteral("%1:%2")
                                     .arg(QString::number(minutes), 2, QLatin1Char('0'))
                                     .arg(QString::number(seconds), 2, QLatin1Char('0'));
        return CallContent{duration, false,
                           chat_texts::text(CallRecordBubble::isVideo(t) ? u"chat_video_call" : u"chat_voice_call")};
    }
    // A text with no known phrase and no length is shown as it is, and not as missed.
    return CallContent{std::nullopt, false, t};
}

bool CallRecordBubble::isVideo(const QString &text) { return text.contains(QStringLiteral("视频")); }

std::unique_ptr<BubbleLayout> CallRecordBubble::layout(const BubbleSpec &spec, double maxWidth, BubbleContext &) const {
    auto l = std::make_unique<CallRecordLayout>();
    const MessageItem &m = *spec.message;
    const bool mine = spec.tone.isMine;
    l->content = parseCallContent(m.content, mine);
    l->video = isVideo(m.content);
    l->timeLine = bubbleTime(m);
    if (l->content.duration) l->timeLine += QStringLiteral(" (") + *l->content.duration + QLatin1Char(')');

    const double padLeft = mine ? kCallPadOther : kCallPadTail;
    const double padRight = mine ? kCallPadTail : kCallPadOther;
    const double width = std::min({kMaxWidth, maxWidth});
    const double iconBox = kCallIcon + 2 * kCallIconMargin;
    // What is left for the text beside the icon: at a width of 240 it is 240 - 28 - 16 - 30 = 166.
    // The floor of 20 keeps the time's share above zero (20 - 15 - 4 = 1), at the price that a
    // very narrow bubble may exceed `maxWidth`.
    const double textRoom = std::max(20.0, width - padLeft - padRight - kCallIconGap - iconBox);
    const QFontMetricsF labelFm(theme::appFont(kCallLabelSize));
    const QFontMetricsF timeFm(theme::appFont(kCallTimeSize));
    const double labelW = std::min(textRoom, labelFm.horizontalAdvance(l->content.label));
    const double timeW = std::min(textRoom - kCallArrow - kCallArrowGap, timeFm.horizontalAdvance(l->timeLine));
    // The column is as wide as the wider of its two lines, and the icon follows it, so short
    // records make a narrow bubble.
    const double columnW = std::max(labelW, kCallArrow + kCallArrowGap + timeW);
    const double labelH = kCallLabelSize * kCallLabelLine, timeH = kCallTimeSize * kCallTimeLine;
    const double lowerH = std::max(kCallArrow, timeH);
    // With the sizes above this is 22 + 1 + 16 = 39, more than the icon's box of 30, so the inner
    // height is 39 and the bubble 8 + 39 + 8 = 55 high.
    const double columnH = labelH + kCallLineGap + lowerH;
    const double innerH = std::max(columnH, iconBox);
    const double top = kCallPadTop + (innerH - columnH) / 2;

    l->labelRect = QRectF(padLeft, top, labelW, labelH);
    const double lowerY = top + labelH + kCallLineGap;
    // The arrow of 15 is centred on the time line of 16, so it starts half a pixel lower.
    l->arrowRect = QRectF(padLeft, lowerY + (lowerH - kCallArrow) / 2, kCallArrow, kCallArrow);
    l->timeRect = QRectF(padLeft + kCallArrow + kCallArrowGap, lowerY + (lowerH - timeH) / 2, std::max(0.0, timeW),
                         timeH);
    const double iconX = padLeft + columnW + kCallIconGap;
    l->iconRect = QRectF(iconX, kCallPadTop + (innerH - iconBox) / 2, iconBox, iconBox);
    // The spot takes in the margin, so the area to tap is 30 wide while the icon is drawn at 26.
    l->spots.append({kCallAgainSpot, l->iconRect});
    l->size = QSizeF(std::ceil(iconX + iconBox + padRight), std::ceil(kCallPadTop + innerH + kCallPadBottom));
    return l;
}

void CallRecordBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                             BubbleContext &) const {
    // The cast is unchecked: `base` has to come from this class's layout().
    const auto &l = static_cast<const CallRecordLayout &>(base);
    const bool mine = spec.tone.isMine;
    // Painted first, since everything else lies on top of it.
    BubbleBackgroundPainter(spec.tone.fill, mine, spec.isFirstInGroup, spec.isLastInGroup)
        .paint(p, QRectF(origin, l.size));
    p.save();
    const QFont labelFont = theme::appFont(kCallLabelSize);
    p.setFont(labelFont);
    p.setPen(spec.tone.text);
    p.drawText(l.labelRect.translated(origin), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(labelFont).elidedText(l.content.label, Qt::ElideRight, l.labelRect.width()));
    // Four cases: missed or answered picks the pair and the colour, and own or received picks the
    // direction.
    const LineIcon arrow = l.content.missed ? (mine ? LineIcon::callMissedOutgoing : LineIcon::callMissed)
                                            : (mine ? LineIcon::callMade : LineIcon::callReceived);
    LineIcons::paint(p, arrow, l.arrowRect.translated(origin),
                     QColor::fromRgba(l.content.missed ? kMissedColor : kAnsweredColor));
    const QFont timeFont = theme::appFont(kCallTimeSize);
    p.setFont(timeFont);
    p.setPen(spec.tone.time);
    p.drawText(l.timeRect.translated(origin), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(timeFont).elidedText(l.timeLine, Qt::ElideRight, l.timeRect.width()));
    // Takes the margin off again, leaving the icon's 26 centred in its tap area.
    const QRectF icon = l.iconRect.translated(origin).adjusted(kCallIconMargin, kCallIconMargin, -kCallIconMargin,
                                                               -kCallIconMargin);
    LineIcons::paint(p, l.video ? LineIcon::videocam : LineIcon::call, icon, QColor::fromRgba(kCallAgainColor));
    p.restore();
}

void CallRecordBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &) const {
    // A tap elsewhere, or a bubble whose owner set no callback, does nothing.
    if (spotId != kCallAgainSpot || !spec.callbacks || !spec.callbacks->onCallAgain) return;
    spec.callbacks->onCallAgain(isVideo(spec.message->content));
}

} // namespace lirune
