/*
 * Shows a chat as a floating card with its latest messages and a four-row menu, over a blurred
 * picture of the window. open() grabs the window and creates the dialog; the constructor starts
 * the animation and two requests, whose answers fill in the messages and the online state. Nearly
 * everything is painted in paintEvent() from the animation's value, while the message list is a
 * real child widget laid over the card once it stands still. Each way out goes through
 * closeWithAnimation(), which plays the animation backwards, schedules the deletion and then runs
 * the chosen callback.
 */
#include "features/chat/widgets/chat_list/chat_preview_dialog.h"

#include "core/di/app_container.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/models/chat_type.h"
#include "core/services/api/models/message.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/chat_background.h"
#include "core/ui/overlay_host.h"
#include "core/utils/path_segment.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "shared/providers/bubble_color_notifier.h"
#include "shared/widgets/avatar_color_id.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QCoroTask>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QImageReader>
#include <cmath>

namespace lirune {
namespace {

// The cubic Bézier easing (0.34, 1.56, 0.64, 1.0): it overshoots 1 before settling.
double chatPreviewOvershoot(double t) {
    // The curve gives x and y as functions of a parameter s, so s is first solved for x = t, and y
    // is then read at that s. At t = 0.5, s is about 0.508 and the result about 1.09, already past
    // 1.
    constexpr double x1 = 0.34, y1 = 1.56, x2 = 0.64, y2 = 1.0;
    // One coordinate of the curve; the end points are fixed at 0 and 1, so only the two control
    // values are passed.
    const auto bez = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double s = t;
    // Newton steps, starting from s = t. The break avoids dividing by a slope near zero, and the
    // clamp keeps s on the curve.
    for (int i = 0; i < 8; ++i) {
        const double x = bez(x1, x2, s) - t;
        const double u = 1 - s;
        const double dx = 3 * u * u * x1 + 6 * u * s * (x2 - x1) + 3 * s * s * (1 - x2);
        if (std::abs(dx) < 1e-6) break;
        s = std::clamp(s - x / dx, 0.0, 1.0);
    }
    return bez(y1, y2, s);
}

const QString kChatPreviewRed = QStringLiteral("#E53935");

} // namespace

QString ChatPreviewDialog::formatLastSeen(Timestamp lastSeen, Timestamp now) {
    const qint64 ms = now.millis() - lastSeen.millis();
    // Whole units, rounded down: 90 minutes give minutes = 90 and hours = 1, so the hours text is
    // used. A time ahead of `now` gives a negative difference and reads as "just now".
    const qint64 minutes = ms / 60000, hours = ms / 3600000, days = ms / 86400000;
    if (minutes < 1) return chat_texts::text(u"just_now");
    if (minutes < 60) return chat_texts::count(u"chat_last_seen_minutes", minutes);
    if (hours < 24) return chat_texts::count(u"chat_last_seen_hours", hours);
    if (days < 7) return chat_texts::count(u"chat_last_seen_days", days);
    return lastSeen.toLocal().toString(QStringLiteral("HH:mm"));
}

ChatPreviewDialog::Subtitle ChatPreviewDialog::subtitleOf(const ChatItem &chat, bool isOnline,
                                                          const std::optional<Timestamp> &lastSeen, Timestamp now) {
    switch (chat.type) {
    case ChatItemType::group: return {chat_texts::count(u"chat_members_count", chat.memberCount()), false};
    case ChatItemType::channel: return {chat_texts::count(u"chat_subscribers_count_long", chat.memberCount()), false};
    case ChatItemType::private_: break;
    }
    // Only private chats get here. Being online wins over a known last-seen time, and without
    // either the chat's own time stands in, as it does until the user's status has arrived.
    if (isOnline) return {chat_texts::text(u"online"), true};
    if (lastSeen) return {chat_texts::text(u"chat_last_seen_at").arg(formatLastSeen(*lastSeen, now)), false};
    return {chat_texts::text(u"chat_last_seen_at").arg(chat.time()), false};
}

QStringList ChatPreviewDialog::menuLabels(const ChatItem &chat) {
    using chat_texts::text;
    // The order is a contract: the icons in paintEvent() and the actions in mouseReleaseEvent()
    // use the same indexes. A count below 1 is treated as read, so the row then offers to mark the
    // chat unread.
    return {text(chat.unreadCount < 1 ? u"chat_mark_as_unread" : u"chat_mark_as_read"),
            text(chat.isPinned ? u"unpin" : u"pin"), text(chat.isMuted ? u"unmute" : u"mute"), text(u"delete")};
}

ChatPreviewDialog *ChatPreviewDialog::open(QWidget *context, AppContainer &container, const ChatItem &chat,
                                           bool isDark, Callbacks callbacks) {
    // Without an overlay host there is nowhere to show the card, and the caller gets null.
    // Otherwise the dialog belongs to the host's widget and deletes itself after closing, so a
    // caller should not hold the pointer without a guard.
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    if (!host || !host->widget()) return nullptr;
    // The window as it stands, blurred, behind the card.
    QImage shot = host->widget()->grab().toImage();
    auto *dialog = new ChatPreviewDialog(host->widget(), container, chat, isDark, std::move(callbacks));
    if (!shot.isNull()) {
        // Shrinking to a twelfth and stretching back smoothly is a cheap blur: 1200 x 900 goes
        // through 100 x 75. The lower bound of 1 x 1 keeps a tiny window from giving an empty
        // image.
        const QSize small = (shot.size() / 12).expandedTo(QSize(1, 1));
        dialog->_backdrop = shot.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    host->insert(dialog);
    dialog->show();
    dialog->raise();
    return dialog;
}

ChatPreviewDialog::ChatPreviewDialog(QWidget *host, AppContainer &container, const ChatItem &chat, bool isDark,
                                     Callbacks callbacks)
    : QWidget(host), _container(container), _chat(chat), _isDark(isDark), _callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("chatPreviewDialog"));
    setGeometry(host->rect());
    _anim.setDuration(kAnimationMs, kAnimationMs);
    // Linear both ways, because paintEvent() applies separate easings to the fade, the blur and
    // the scale.
    _anim.setCurves(ui::curves::linear, ui::curves::linear);
    _anim.onTick([this] {
        // The list is a child widget and does not follow the painter's scale and opacity, so it
        // appears once the animation is complete and stays away while closing.
        if (_list) _list->setVisible(_anim.value() >= 1.0 && !_isClosing);
        update();
    });
    _anim.forward(0);

    // Set before loadMessages(), which passes it on to the conversion of each message.
    if (const auto user = container.read(authServiceProvider)->state().user) _myUuid = user->uuid;

    _list = new MessageListView(this);
    // Clicks pass through to the dialog, so that a click on the messages counts as a click on the
    // card and opens the chat.
    _list->setAttribute(Qt::WA_TransparentForMouseEvents);
    _list->setHandlers({});
    _list->setChatType(chatTypeOf(chat.type));
    _list->setDark(isDark);
    const BubbleColors colors = container.read(bubbleColorProvider)->state();
    _list->setBubbleColors(colors.outgoing, colors.incoming);
    _list->setInitialLoadDone(false);
    _list->hide();

    auto *avatar = new AvatarWidget({}, this);
    // layoutChildren() and closeWithAnimation() find the avatar by this name, so it has to change
    // in all three places together.
    avatar->setObjectName(QStringLiteral("chatPreviewAvatar"));
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    AvatarSpec spec;
    spec.name = chat.name;
    spec.imageUrl = chat.avatar.value_or(QString());
    spec.colorId = AvatarColorId::ofChat(chat.type == ChatItemType::private_, chat.id, chat.targetUuid, chat.targetId);
    spec.size = 38;
    avatar->setSpec(spec);
    avatar->hide();
    layoutChildren();

    // Started last: the coroutines begin running at once, and the answer is written into _list,
    // which must exist by then.
    loadMessages();
    loadUserStatus();
}

void ChatPreviewDialog::loadMessages() {
    // The lambda captures nothing and takes its data as parameters, because parameters are copied
    // into the coroutine's frame, while captures would die with the temporary lambda. The shared
    // client stays alive for the request even if the dialog goes away.
    [](QPointer<ChatPreviewDialog> self, std::shared_ptr<ApiClient> client, QString chatId,
       QString myUuid) -> QCoro::Task<void> {
        try {
            const QueryParameters query{{QStringLiteral("chat_id"), chatId},
                                        {QStringLiteral("limit"), QString::number(kLimit)}};
            auto request = client->get(QStringLiteral("/message/list"), query);
            ApiResponse<Json> r = co_await request;
            // The dialog may have been closed and deleted during the wait, so `self` is checked
            // before it is touched.
            if (!self) co_return;
            // A refused or empty answer ends the loading state with no messages, and the card
            // shows the "no messages" pill.
            if (r.code != 0 || !r.data) {
                self->_isLoading = false;
                self->update();
                co_return;
            }
            QList<MessageItem> answer;
            if (r.data->is_array())
                for (const Json &m : *r.data) answer.append(MessageItem::fromApiMessage(Message::fromJson(m), myUuid));
            // The same messages in reverse order, kept by the dialog; paintEvent() uses them to
            // tell an empty chat from a filled one.
            QList<MessageItem> shown(answer.rbegin(), answer.rend());
            self->_messages = shown;
            self->_isLoading = false;
            // The list is newest first and starts at its newest end: the
            // answer's first message is the last row, in view.
            self->_list->setMessages(answer);
            self->update();
        } catch (const std::exception &e) {
            // The task returned by the lambda is dropped, so an exception leaving it would go
            // unnoticed. It is logged here, and loading ends so that the ring does not stay.
            LOG_LINE("ChatPreview", QStringLiteral("加载消息失败: ") + QString::fromUtf8(e.what()));
            if (!self) co_return;
            self->_isLoading = false;
            self->update();
        }
    }(QPointer<ChatPreviewDialog>(this), _container.read(apiClientProvider), _chat.id, _myUuid);
}

void ChatPreviewDialog::loadUserStatus() {
    if (_chat.type != ChatItemType::private_) return;
    // The id becomes part of the path, so it is encoded first. An id that gives no segment means
    // no request, and the subtitle keeps its fallback.
    const auto segment = encodePathSegment(_chat.targetId.value_or(_chat.id));
    if (!segment) return;
    [](QPointer<ChatPreviewDialog> self, std::shared_ptr<ApiClient> client, QString path) -> QCoro::Task<void> {
        try {
            auto request = client->get(path);
            ApiResponse<Json> r = co_await request;
            if (!self) co_return;
            if (r.code != 0 || !r.data || !r.data->is_object()) co_return;
            const Json &user = *r.data;
            const auto status = user.find("status");
            // Only the number 1 means online; a missing status, another type or another number
            // counts as offline.
            self->_isOnline = status != user.end() && status->is_number() && status->get<double>() == 1;
            const auto seen = user.find("last_seen");
            if (seen != user.end() && seen->is_string())
                self->_lastSeen = Timestamp::parseIso8601(QString::fromStdString(seen->get<std::string>()));
            self->update();
        } catch (const std::exception &e) {
            // Nothing to reset here: the subtitle simply goes on showing what it showed before.
            LOG_LINE("ChatPreview", QStringLiteral("加载用户状态失败: ") + QString::fromUtf8(e.what()));
        }
    }(QPointer<ChatPreviewDialog>(this), _container.read(apiClientProvider), QStringLiteral("/user/") + *segment);
}

ChatPreviewDialog::Subtitle ChatPreviewDialog::subtitle() const {
    // Worked out anew on each paint, so the relative time is current whenever the card is redrawn.
    return subtitleOf(_chat, _isOnline, _lastSeen, scheduler().now());
}

QRect ChatPreviewDialog::cardRect() const {
    const int w = int(width() * 0.9), h = int(height() * 0.52);
    // Card, gap and four menu rows are centred as one block. In a window too low for the block the
    // card starts at 0 and the menu may run past the bottom edge.
    const int block = h + kGap + 4 * kMenuRow;
    return QRect((width() - w) / 2, std::max(0, (height() - block) / 2), w, h);
}

QRect ChatPreviewDialog::menuRowRect(int index) const {
    const QRect card = cardRect();
    // QRect::bottom() is the last row of pixels inside the card, hence the + 1 to get below it.
    return QRect(card.left(), card.bottom() + 1 + kGap + index * kMenuRow, kMenuWidth, kMenuRow);
}

void ChatPreviewDialog::layoutChildren() {
    const QRect card = cardRect();
    // The list starts below the 60 px header, the same height that paintEvent() uses for the
    // header and the message area.
    if (_list) _list->setGeometry(card.adjusted(0, 60, 0, 0));
    if (auto *avatar = findChild<AvatarWidget *>(QStringLiteral("chatPreviewAvatar"))) {
        avatar->setGeometry(card.right() - 12 - 38, card.top() + 11, 38, 38);
        avatar->setVisible(!_isClosing);
    }
}

void ChatPreviewDialog::resizeEvent(QResizeEvent *) { layoutChildren(); }

int ChatPreviewDialog::menuRowAt(const QPoint &pos) const {
    for (int i = 0; i < 4; ++i)
        if (menuRowRect(i).contains(pos)) return i;
    return -1;
}

void ChatPreviewDialog::closeWithAnimation(std::function<void()> then) {
    // Already closing: the animation is not started again, and a given callback runs at once
    // instead of being lost.
    if (_isClosing) {
        if (then) then();
        return;
    }
    _isClosing = true;
    if (_list) _list->hide();
    if (auto *avatar = findChild<AvatarWidget *>(QStringLiteral("chatPreviewAvatar"))) avatar->hide();
    QPointer<ChatPreviewDialog> self(this);
    _anim.onFinished([self, then = std::move(then)](bool forward) {
        // The end of the opening run is reported here too and must not close the dialog.
        if (forward || !self) return;
        self->hide();
        // Deleted later and not directly, because this code is called from _anim, which is a
        // member of the dialog being deleted. `then` runs with the card already hidden.
        self->deleteLater();
        if (then) then();
    });
    _anim.reverse();
}

void ChatPreviewDialog::mousePressEvent(QMouseEvent *event) { _pressedRow = menuRowAt(event->position().toPoint()); update(); }

void ChatPreviewDialog::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const int row = menuRowAt(at);
    // Taken and cleared in one step, so the row loses its highlight whatever the release leads to.
    const int pressed = std::exchange(_pressedRow, -1);
    update();
    // A menu action needs press and release on the same row. Any other release opens the chat if
    // it lands on the card, and just closes the preview elsewhere.
    if (row >= 0 && row == pressed) {
        // Indexed by menu row, in the order of menuLabels().
        const std::function<void()> actions[] = {_callbacks.onToggleRead, _callbacks.onTogglePin,
                                                 _callbacks.onToggleMute, _callbacks.onDelete};
        closeWithAnimation(actions[row]);
        return;
    }
    if (cardRect().contains(at)) {
        closeWithAnimation(_callbacks.onOpen);
        return;
    }
    closeWithAnimation();
}

void ChatPreviewDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double t = _anim.value();
    // The fade is complete at 60 % of the animation, while the blur takes its whole length: at t =
    // 0.3 the fade is easeOut(0.5) and the blur easeOut(0.3).
    const double fade = ui::curves::easeOut(std::min(1.0, t / 0.6));
    const double blur = ui::curves::easeOut(t);
    // The blurred picture is skipped while its opacity is at most 1/60, where it would hardly be
    // seen.
    if (blur * 30 > 0.5 && !_backdrop.isNull()) {
        p.setOpacity(blur);
        p.drawImage(rect(), _backdrop);
        p.setOpacity(1);
    }
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.4 * fade)));

    // Card and menu, scaled and faded as one block.
    const QRect card = cardRect();
    const QRect menu = menuRowRect(0).united(menuRowRect(3));
    // Opening grows from 92 % and swells slightly past full size, to about 100.7 % halfway.
    // Closing uses a curve without overshoot, so the card shrinks without swelling first.
    const double scale = 0.92 + 0.08 * (_isClosing ? ui::curves::easeOut(t) : chatPreviewOvershoot(t));
    const QPointF centre = card.united(menu).center();
    p.save();
    p.setOpacity(fade);
    // Moving the centre to the origin and back makes the scale work around the middle of the block
    // instead of the window's corner.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);

    QPainterPath cardShape;
    cardShape.addRoundedRect(QRectF(card), 16, 16);
    // A soft shadow from eight faint shapes, each 1 px larger than the last and all shifted down
    // by 4. Near the card they overlap and add up; at the rim a single layer is left.
    for (int i = 1; i <= 8; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawRoundedRect(QRectF(card).adjusted(-i, -i + 4, i, i + 4), 16 + i, 16 + i);
    }
    p.save();
    // The clip gives everything drawn in the card its round corners. The inner restore() ends it,
    // so the menu below is drawn unclipped and at the opacity `fade`.
    p.setClipPath(cardShape);
    QList<QRgb> colors{0xFFE8D5E0, 0xFFD4C5E0, 0xFFC5D0E8};
    const theme::ChatBackground background = _container.read(theme::chatBackgroundProvider)->state();
    // The built-in colours stay unless the chosen background brings a gradient with at least one
    // colour.
    if (background.gradient && !background.gradient->colors.isEmpty()) colors = background.gradient->colors;
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    // Spreads the colours evenly: three stand at 0, 0.5 and 1. A single colour is handled apart,
    // since the division would be by zero.
    for (int i = 0; i < colors.size(); ++i)
        gradient.setColorAt(colors.size() == 1 ? 0.0 : double(i) / (colors.size() - 1), QColor::fromRgba(colors[i]));
    p.fillRect(card, gradient);
    if (_pattern.size() != card.size()) {
        // The pattern covering the card, in white (rendered once per size).
        _pattern = QImage();
        QImageReader reader(QStringLiteral(":/assets/images/backgrounds/bg5.svg"));
        const QSize natural = reader.size();
        if (natural.isValid() && !card.isEmpty()) {
            // The larger ratio makes the picture cover the card on both axes. A picture of 100 x
            // 200 on a card of 360 x 400 is scaled by 3.6 to 360 x 720, and the copy below cuts
            // out the middle, 160 px from the top.
            const double cover =
                std::max(double(card.width()) / natural.width(), double(card.height()) / natural.height());
            // Rounded up, so the picture does not end a pixel short of the card.
            reader.setScaledSize(QSize(int(std::ceil(natural.width() * cover)), int(std::ceil(natural.height() * cover))));
            QImage image = reader.read();
            if (!image.isNull()) {
                image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter tint(&image);
                // Keeps the drawing's alpha and makes it white; this needs the format with an
                // alpha channel chosen just above.
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(image.rect(), Qt::white);
                tint.end();
                _pattern = image.copy(QRect(QPoint((image.width() - card.width()) / 2, (image.height() - card.height()) / 2),
                                            card.size()));
            }
        }
        if (_pattern.isNull()) {
            _pattern = QImage(card.size(), QImage::Format_ARGB32_Premultiplied);
            _pattern.fill(Qt::transparent);
        }
    }
    p.setOpacity(fade * 0.2);
    p.drawImage(card.topLeft(), _pattern);
    p.setOpacity(fade);
    // Frosted header.
    const QRect header(card.left(), card.top(), card.width(), 60);
    p.fillRect(header, _isDark ? QColor(0, 0, 0, 120) : QColor(255, 255, 255, 170));
    const QColor text = _isDark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
    const QRectF badge(header.left() + 12, header.top() + 14, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(_isDark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 18));
    p.drawEllipse(badge);
    ChatListIcons::paint(p, ChatListIcon::back, badge.adjusted(6, 6, -6, -6), text);
    const int nameLeft = int(badge.right()) + 10;
    // What is left for the name after the avatar (38) with its margins (12 and 10) and, for a
    // muted chat, the speaker icon with its gap (16 + 4). Held at 0 for very narrow cards.
    const int nameRoom = std::max(0, header.right() - 12 - 38 - 10 - nameLeft - (_chat.isMuted ? 20 : 0));
    const QFont nameFont = theme::appFont(16, QFont::DemiBold);
    const QString name = QFontMetrics(nameFont).elidedText(_chat.name, Qt::ElideRight, nameRoom);
    p.setFont(nameFont);
    p.setPen(text);
    p.drawText(QRect(nameLeft, header.top() + 9, nameRoom, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (_chat.isMuted)
        ChatListIcons::paint(p, ChatListIcon::speakerOff,
                             QRectF(nameLeft + QFontMetrics(nameFont).horizontalAdvance(name) + 4, header.top() + 12, 16, 16),
                             QColor::fromRgba(theme::kGrey));
    const Subtitle sub = subtitle();
    p.setFont(theme::appFont(12));
    p.setPen(sub.online ? QColor(0x4F, 0xAE, 0x4E) : QColor::fromRgba(theme::kGrey));
    p.drawText(QRect(nameLeft, header.top() + 32, nameRoom, 18), Qt::AlignLeft | Qt::AlignVCenter, sub.text);
    if (_isClosing || t < 1.0) {
        // The avatar widget shows once the card stands; until then it is painted here.
        AvatarSpec spec;
        spec.name = _chat.name;
        spec.colorId = AvatarColorId::ofChat(_chat.type == ChatItemType::private_, _chat.id, _chat.targetUuid, _chat.targetId);
        spec.size = 38;
        // The same 38 px square as in layoutChildren(), so the painted avatar and the widget
        // coincide.
        AvatarPainter::paint(p, QRectF(header.right() - 12 - 38, header.top() + 11, 38, 38), spec, QImage());
    }
    // Message area.
    const QRect area = card.adjusted(0, 60, 0, 0);
    // While loading a ring is shown, and without messages a pill. With messages nothing is painted
    // here, because the list widget covers this area.
    if (_isLoading) {
        const QRectF box(area.center().x() - 24, area.center().y() - 24, 48, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawRoundedRect(box, 12, 12);
        ProgressRing::paint(p, box.adjusted(14, 14, -14, -14), Qt::white, 2);
    } else if (_messages.isEmpty()) {
        const QFont font = theme::appFont(14);
        const QString empty = chat_texts::text(u"no_messages");
        const int w = QFontMetrics(font).horizontalAdvance(empty) + 28;
        const QRectF pill(area.center().x() - w / 2.0, area.center().y() - 16, w, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawRoundedRect(pill, 16, 16);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, empty);
    }
    p.restore();

    // Menu.
    for (int i = 1; i <= 6; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawRoundedRect(QRectF(menu).adjusted(-i, -i + 3, i, i + 3), 14 + i, 14 + i);
    }
    p.setBrush(_isDark ? QColor(0x2C, 0x2C, 0x2E, 235) : QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(menu), 14, 14);
    const QStringList labels = menuLabels(_chat);
    // Same order and same conditions as menuLabels(): each icon shows what the row will do, not
    // the chat's present state.
    const ChatListIcon icons[] = {_chat.unreadCount < 1 ? ChatListIcon::markUnread : ChatListIcon::markRead,
                                  _chat.isPinned ? ChatListIcon::pinOutline : ChatListIcon::pin,
                                  _chat.isMuted ? ChatListIcon::bellRing : ChatListIcon::bellOff, ChatListIcon::bin};
    const QFont menuFont = theme::appFont(15);
    for (int i = 0; i < 4; ++i) {
        const QRect r = menuRowRect(i);
        if (i == _pressedRow) p.fillRect(r, _isDark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 14));
        const QColor c = i == 3 ? QColor(kChatPreviewRed) : text;
        ChatListIcons::paint(p, icons[i], QRectF(r.left() + 16, r.center().y() - 10, 20, 20), c);
        p.setFont(menuFont);
        p.setPen(c);
        p.drawText(QRect(r.left() + 48, r.top(), r.width() - 56, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   labels[i]);
    }
    p.restore();
}

} // namespace lirune
