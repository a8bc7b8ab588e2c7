/*
 * Shows one pinned message at a time in a bar that follows the notifier's list and collapses when
 * that list is empty. A click jumps to the shown pin and moves the bar on to the one before it; a
 * click on the action button opens the sheet with the whole list. `_currentIndex` is only a wish:
 * title, preview, painting and clicks go through shownIndex, which corrects it against the current
 * list. Unpinning from the sheet runs as a coroutine that can outlast both the bar and the sheet.
 */
#include "features/chat/widgets/pinned_bar/pinned_message_bar.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "features/chat/providers/pinned_messages_notifier.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_menu/message_menu_icons.h"
#include "features/chat/widgets/pinned_bar/pinned_list_sheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

namespace {
const QList<MessageItem> &pinnedBarNoPins() {
    // A static list, because pins() returns a reference and needs something lasting to refer to
    // without a notifier.
    static const QList<MessageItem> none;
    return none;
}
} // namespace

PinnedMessageBar::PinnedMessageBar(std::shared_ptr<PinnedMessagesNotifier> pins, bool canManage,
                                   std::function<void(const QString &)> onJumpToMessage, QWidget *parent)
    : QWidget(parent), _pins(std::move(pins)), _canManage(canManage), _onJumpToMessage(std::move(onJumpToMessage)) {
    setObjectName(QStringLiteral("pinnedMessageBar"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (_pins)
        _changed = QObject::connect(_pins.get(), &PinnedMessagesNotifier::stateChanged, this, [this] { onPinsChanged(); });
    // The signal reports only later changes, so the state at construction is applied by hand.
    onPinsChanged();
}

PinnedMessageBar::~PinnedMessageBar() { QObject::disconnect(_changed); }

const QList<MessageItem> &PinnedMessageBar::pins() const { return _pins ? _pins->state() : pinnedBarNoPins(); }

// Height and visibility follow the list, while `_currentIndex` is left as it is; shownIndex copes
// with a value that no longer fits.
void PinnedMessageBar::onPinsChanged() {
    setFixedHeight(pins().isEmpty() ? 0 : kHeight);
    setVisible(!pins().isEmpty());
    update();
}

void PinnedMessageBar::setDark(bool dark) {
    _dark = dark;
    update();
}

QSize PinnedMessageBar::sizeHint() const { return QSize(320, pins().isEmpty() ? 0 : kHeight); }

// Returns the number of segments and the lit one, for 0 <= i < n. Up to four pins have a segment
// each: n 3, i 2 gives {3, 2}. Beyond that, pins share four segments: n 10, i 7 gives 28 / 10 = 2,
// so the third is lit.
std::pair<int, int> PinnedMessageBar::indicatorSegments(int n, int i) {
    const int k = std::clamp(n, 1, 4);
    const int lit = n <= 4 ? i : std::clamp(i * 4 / n, 0, 3);
    return {k, lit};
}

// Returns -1 without pins, and the last pin when the stored index is unset or past the end. With
// index 4 and five pins, removing one leaves n at 4, so 3 is shown.
int PinnedMessageBar::shownIndex() const {
    const int n = int(pins().size());
    if (n == 0) return -1;
    return _currentIndex < 0 || _currentIndex >= n ? n - 1 : _currentIndex;
}

QString PinnedMessageBar::title() const {
    const int n = int(pins().size());
    return n < 2 ? chat_texts::text(u"chat_pinned_message") : chat_texts::text(u"chat_pinned_message_nth").arg(shownIndex() + 1);
}

QString PinnedMessageBar::preview() const {
    const int i = shownIndex();
    return i < 0 ? QString() : _previewOf(pins()[i]);
}

// Also used by the rows of PinnedListSheet, so both places describe a message alike. A missing or
// empty file or contact name falls back to a general label.
QString PinnedMessageBar::_previewOf(const MessageItem &m) {
    switch (m.type) {
    case MessageItemType::image: return QStringLiteral("📷 ") + chat_texts::text(u"photo");
    case MessageItemType::video: return QStringLiteral("🎬 ") + chat_texts::text(u"video");
    case MessageItemType::audio:
    case MessageItemType::voice: return QStringLiteral("🎤 ") + chat_texts::text(u"chat_voice");
    case MessageItemType::file:
        return QStringLiteral("📎 ") + (m.fileName && !m.fileName->isEmpty() ? *m.fileName : chat_texts::text(u"file"));
    case MessageItemType::sticker:
    case MessageItemType::gif: return chat_texts::text(u"sticker");
    case MessageItemType::location: return QStringLiteral("📍 ") + chat_texts::text(u"chat_location");
    case MessageItemType::contact:
        return QStringLiteral("👤 ") +
               (m.contactName && !m.contactName->isEmpty() ? *m.contactName : chat_texts::text(u"chat_contact_card_short"));
    case MessageItemType::call: return QStringLiteral("📞 ") + chat_texts::text(u"chat_call");
    case MessageItemType::redPacket: return QStringLiteral("🧧 ") + chat_texts::text(u"chat_red_packet");
    case MessageItemType::transfer: return QStringLiteral("💸 ") + chat_texts::text(u"chat_transfer");
    case MessageItemType::album: return QStringLiteral("🖼 ") + chat_texts::text(u"album");
    // These kinds are described by their own content below, or by a general label if it is blank.
    case MessageItemType::text:
    case MessageItemType::poll:
    case MessageItemType::system: break;
    }
    const QString text = m.content.trimmed();
    return text.isEmpty() ? chat_texts::text(u"message") : text;
}

QRect PinnedMessageBar::actionButtonRect() const { return QRect(width() - 12 - 32, (kHeight - 32) / 2, 32, 32); }

QWidget *PinnedMessageBar::pinnedListSheet() const { return _sheet; }

void PinnedMessageBar::mouseReleaseEvent(QMouseEvent *event) {
    // A press that is dragged off the bar before the release does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    const int n = int(pins().size());
    if (n == 0) return;
    if (actionButtonRect().contains(event->position().toPoint())) {
        _showPinnedList();
        return;
    }
    const int i = shownIndex();
    // The id is taken before the index moves, so the jump goes to the pin that was shown at the
    // click.
    const QString id = pins()[i].id;
    // Steps back one pin and wraps around; adding n - 1 avoids a negative remainder. With three
    // pins, 2 goes to 1, and 0 goes to (0 + 2) % 3 = 2.
    if (n > 1) _currentIndex = (i + n - 1) % n;
    update();
    if (_onJumpToMessage) _onJumpToMessage(id);
}

void PinnedMessageBar::_showPinnedList() {
    // Without a notifier pins() is empty, so `_pins` is known to be set past this line. The
    // `_sheet` check prevents a second sheet over an open one.
    if (_sheet || pins().isEmpty()) return;
    QPointer<PinnedMessageBar> self(this);
    auto *sheet = new PinnedListSheet(pins(), _canManage);
    _sheet = sheet;
    auto pinsNotifier = _pins;
    // The shared pointer keeps the notifier alive until the request ends, while the guarded
    // pointers let the bar and the sheet disappear meanwhile.
    sheet->onUnpin = [self, pinsNotifier, sheet = QPointer<QWidget>(sheet)](const QString &id) {
        // The coroutine gets its values as parameters, which are copied into its frame. Captures
        // would live in the lambda object, which is gone once the coroutine is suspended and this
        // call returns.
        [](QPointer<PinnedMessageBar> self, std::shared_ptr<PinnedMessagesNotifier> n, QString id,
           QPointer<QWidget> sheet) -> QCoro::Task<void> {
            auto call = n->unpin(id);
            const bool ok = co_await std::move(call);
            if (!ok && self) {
                ui::MessageBarOptions options;
                options.durationMs = 1000;
                ui::MessageBar::show(self, chat_texts::text(u"chat_unpin_failed"), options);
            }
            // The sheet closes after success and failure alike, as its rows are a snapshot and
            // would not show the change.
            if (sheet) ui::ModalRoute::closeFrom(sheet);
        }(self, pinsNotifier, id, sheet);
    };
    sheet->onUnpinAll = [pinsNotifier] {
        [](std::shared_ptr<PinnedMessagesNotifier> n) -> QCoro::Task<void> { co_await n->unpinAll(); }(pinsNotifier);
    };
    auto answer = ui::showBottomSheet(this, sheet);
    // Only a tap on a row answers with an id; other ways of closing give an empty string and cause
    // no jump.
    answer.then([self](const QVariant &value) {
        if (!self) return;
        const QString id = value.toString();
        if (!id.isEmpty() && self->_onJumpToMessage) self->_onJumpToMessage(id);
    });
}

void PinnedMessageBar::paintEvent(QPaintEvent *) {
    const int n = int(pins().size());
    if (n == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = theme::AppTheme::active().colors.primary;
    p.fillRect(rect(), _dark ? QColor(28, 28, 30) : QColor(255, 255, 255));
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), _dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 40));

    // Indicator: 3 × 34 px, k segments with 3 px between them.
    const auto [k, lit] = indicatorSegments(n, shownIndex());
    const double top = (kHeight - 34) / 2.0;
    // The gaps are taken off before dividing: one segment is 34 px, three are about 9.33 px and
    // four are 6.25 px.
    const double segment = (34.0 - 3.0 * (k - 1)) / k;
    for (int s = 0; s < k; ++s) {
        QColor c = accent;
        if (s != lit) c.setAlphaF(0.28f);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(16, top + s * (segment + 3), 3, segment), 1.5, 1.5);
    }

    const int textLeft = 16 + 3 + 12;
    // Derived from the button's rect so that the text ends before it: a 320 px bar has text from
    // 31 to 268.
    const int textRight = actionButtonRect().left() - 8;
    p.setPen(accent);
    p.setFont(theme::appFont(13, QFont::DemiBold));
    p.drawText(QRect(textLeft, 8, textRight - textLeft, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               title());
    p.setFont(theme::appFont(14));
    p.setPen(_dark ? QColor(0xAE, 0xAE, 0xB2) : QColor(0x8E, 0x8E, 0x93));
    p.drawText(QRect(textLeft, 27, textRight - textLeft, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(preview(), Qt::ElideRight, textRight - textLeft));

    // Action: a pin for one pin, a bulleted list for more.
    const QRectF box = QRectF(actionButtonRect()).adjusted(6, 6, -6, -6);
    const QColor iconColor = _dark ? QColor(0xAE, 0xAE, 0xB2) : QColor(0x63, 0x63, 0x66);
    // Only the icon depends on the count; the button opens the list in both cases.
    if (n < 2) {
        MessageMenuIcons::paint(p, MessageMenuAction::pin, box, iconColor);
    } else {
        QPen pen(iconColor, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        for (int r = 0; r < 3; ++r) {
            const double y = box.top() + 4 + r * 6;
            // With the round cap, a point is drawn as a dot as wide as the pen, which makes the
            // bullet.
            p.drawPoint(QPointF(box.left() + 2, y));
            p.drawLine(QPointF(box.left() + 6, y), QPointF(box.right() - 1, y));
        }
    }
}

} // namespace lirune
