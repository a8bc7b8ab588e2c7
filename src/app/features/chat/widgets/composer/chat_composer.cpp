/*
 * Builds the composer column (reply or edit strip, pending media strip, input bar) and routes what
 * the bar sends. A send passes the in-flight and time guards, then takes the first path that fits:
 * pending media, plain text, reply, or edit. The mode lives in two optionals, and the strip is
 * rebuilt from them after each change, so they must be set before the rebuild. Edits are awaited
 * and end the mode only on success, while texts and replies clear the field without waiting for
 * the result.
 */
#include "features/chat/widgets/composer/chat_composer.h"

#include "core/async/scheduler.h"
#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/composer/chat_input_bar.h"
#include "features/chat/widgets/composer/composer_strip_box.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/composer/pending_media_strip.h"
#include "features/chat/widgets/composer/reply_preview.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

namespace {

constexpr QRgb kComposerEditAccent = 0xFFFF9500;

// A 24 px circle with a 16 px cross, in a 40 × 44 tap area.
class StripCloseButton final : public QAbstractButton {
public:
    explicit StripCloseButton(QWidget *parent = nullptr) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("composerStripClose"));
        setFixedSize(40, 44);
        setCursor(Qt::PointingHandCursor);
        // A click must not take the keyboard focus away from the text field.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {40, 44}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        const bool dark = theme::AppTheme::isDark();
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 18));
        p.drawEllipse(c, 12, 12);
        p.setPen(QPen(QColor::fromRgba(theme::kGrey), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
        p.drawLine(c + QPointF(4.5, -4.5), c + QPointF(-4.5, 4.5));
    }
};

// The edit row: an orange bar, a pencil, "编辑消息" and one line of the
// message, with the close button at its end. Both lines are read as they are
// painted, so a language change while editing says them anew.
class ComposerEditStrip final : public QWidget {
public:
    // The accessible name is set once here and again on each language change, because screen
    // readers get a stored string while the painted lines are read afresh.
    ComposerEditStrip(i18n::LiveText preview, QWidget *parent) : QWidget(parent), preview(std::move(preview)) {
        setObjectName(QStringLiteral("composerEditStrip"));
        setFixedHeight(44);
        close = new StripCloseButton(this);
        i18n::LiveTexts::of(this)->onChange([this] { nameItself(); });
        nameItself();
    }
    i18n::LiveText preview;
    StripCloseButton *close = nullptr;

protected:
    // What it paints, for screen readers.
    void nameItself() { setAccessibleName(chat_texts::text(u"chat_edit_message") + QLatin1Char('\n') + preview.text()); }
    // Keeps the button at the right edge whenever the strip's width changes.
    void resizeEvent(QResizeEvent *) override { close->move(width() - close->width(), 0); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = QColor::fromRgba(kComposerEditAccent);
        p.fillRect(QRectF(0, 0, 4, 44), accent);
        // A pencil.
        p.setPen(QPen(accent, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF o(14, 8);
        p.drawLine(o + QPointF(2, 12), o + QPointF(11, 3));
        p.drawLine(o + QPointF(11, 3), o + QPointF(13, 5));
        p.drawLine(o + QPointF(13, 5), o + QPointF(4, 14));
        p.drawLine(o + QPointF(4, 14), o + QPointF(1, 15));
        p.drawLine(o + QPointF(1, 15), o + QPointF(2, 12));
        const qreal x = 36;
        // The text gets what lies between the pencil and the close button: a 300 px strip leaves
        // 300 - 36 - 40 = 224 px. The clamp stops a very narrow strip from giving a negative
        // width.
        const qreal w = std::max(0, width() - int(x) - close->width());
        p.setFont(theme::appFont(13, QFont::DemiBold));
        p.drawText(QRectF(x, 4, w, 18), Qt::AlignLeft | Qt::AlignVCenter, chat_texts::text(u"chat_edit_message"));
        const QFont lineFont = theme::appFont(13);
        p.setFont(lineFont);
        p.setPen(QColor::fromRgba(theme::kGrey));
        // Line breaks and runs of spaces are collapsed first, so a message of several lines still
        // fits the single painted line before it is elided.
        p.drawText(QRectF(x, 23, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(lineFont).elidedText(preview.text().simplified(), Qt::ElideRight, w));
    }
};

// The card the reply or edit strip sits on: the input bar's surface, so the
// chat's wallpaper does not show through the strip.
class ComposerStripCard final : public QWidget {
public:
    explicit ComposerStripCard(bool dark) : dark(dark) {
        setObjectName(QStringLiteral("composerStripCard"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 4, 4);
    }
    // Painting reads this copy and not the theme, so a theme change must set it and ask for a
    // repaint.
    bool dark;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30), 1));
        p.setBrush(dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
        // The half pixel inset centres the 1 px outline on whole pixels and keeps it inside the
        // widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

// The page's steps may be left unset, and each is checked before it is called. The two notifiers
// may be null as well: without the message notifier no text, reply or edit is sent, and without
// the chat list one the row update is skipped.
ChatComposer::ChatComposer(QString chatId, std::shared_ptr<MessageListNotifier> messages,
                           std::shared_ptr<ChatListNotifier> chatList, PageSteps steps, QWidget *parent)
    : QWidget(parent), _chatId(std::move(chatId)), _messages(std::move(messages)), _chatList(std::move(chatList)),
      _steps(std::move(steps)) {
    setObjectName(QStringLiteral("chatComposer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(4);
    _stripSlot = new ComposerStripCard(theme::AppTheme::isDark());
    _stripBox = new ComposerStripBox(_stripSlot, this);
    column->addWidget(_stripBox);
    _pendingStrip = new PendingMediaStrip;
    _pendingStrip->onRemove = [this](int index) { _removePendingDeskMedia(index); };
    _pendingBox = new ComposerStripBox(_pendingStrip, this);
    column->addWidget(_pendingBox);
    _bar = new ChatInputBar(this);
    column->addWidget(_bar);
    _bar->onSend = [this](const QString &text) { _sendMessageWithContext(text); };
    _bar->onAttach = [this] {
        if (_steps.attach) _steps.attach();
    };
    _bar->onVoiceRecord = [this] {
        if (_steps.voiceRecord) _steps.voiceRecord();
    };
    _bar->onToggleEmojiPicker = [this] { _toggleEmojiPicker(); };
    // Fires for changes made in code too, such as the clear after a send, so the page's length
    // stays right. The length counts UTF-16 units, so one emoji like 📷 counts as 2.
    QObject::connect(_bar->field(), &QPlainTextEdit::textChanged, this, [this] {
        if (onTextLengthChanged) onTextLengthChanged(int(_bar->field()->toPlainText().size()));
    });
}

ChatComposer::~ChatComposer() = default;

ComposerTextEdit *ChatComposer::field() const { return _bar->field(); }

void ChatComposer::setDark(bool dark) {
    _bar->setDark(dark);
    // The cast holds because the constructor always puts a ComposerStripCard here. The header has
    // only a QWidget pointer, as the card's type is local to this file.
    static_cast<ComposerStripCard *>(_stripSlot)->dark = dark;
    _stripSlot->update();
    update();
}

// ---------------------------------------------------------------------------
// Modes

void ChatComposer::setReplyingTo(const MessageItem &message) {
    // Ends an edit first, since the strip shows one mode at a time and an edit would win over the
    // reply. The field is not touched, so a draft typed before choosing the reply is kept.
    _editingMessage.reset();
    _editOriginalText.reset();
    _replyingTo = message;
    _rebuildStrip();
}

void ChatComposer::startEditing(const MessageItem &message) {
    _replyingTo.reset();
    _editingMessage = message;
    _editOriginalText = message.content;
    // Replaces whatever draft was in the field. The original content is kept apart so that the
    // send can tell an unchanged edit.
    field()->setPlainText(message.content);
    field()->moveCursor(QTextCursor::End);
    _rebuildStrip();
}

void ChatComposer::_cancelReply() {
    _replyingTo.reset();
    _rebuildStrip();
}

// Unlike cancelling a reply, this empties the field, because the text in it came from the edited
// message.
void ChatComposer::_cancelEdit() {
    _editingMessage.reset();
    _editOriginalText.reset();
    field()->clear();
    _rebuildStrip();
}

void ChatComposer::_rebuildStrip() {
    // Hidden at once, so that the slot's height is the new strip's.
    for (QWidget *old : {static_cast<QWidget *>(_replyStrip), _editStrip}) {
        if (!old) continue;
        old->hide();
        // Deletion must wait for the event loop: this often runs from the click of the strip's own
        // close button, which would otherwise be destroyed while still emitting its signal.
        old->deleteLater();
    }
    _replyStrip = nullptr;
    _editStrip = nullptr;
    if (_editingMessage) {
        auto *strip = new ComposerEditStrip(
            i18n::LiveText::made([m = *_editingMessage] { return _getMessagePreview(m); }), _stripSlot);
        QObject::connect(strip->close, &QAbstractButton::clicked, this, [this] { _cancelEdit(); });
        _editStrip = strip;
        _stripSlot->layout()->addWidget(strip);
        // Made visible before the box opens, since a layout gives no room to a hidden widget.
        strip->show();
    } else if (_replyingTo) {
        auto *close = new StripCloseButton;
        QObject::connect(close, &QAbstractButton::clicked, this, [this] { _cancelReply(); });
        _replyStrip = ReplyPreview::fromMessage(*_replyingTo, QColor::fromRgba(theme::kAccent),
                                                QColor::fromRgba(theme::kGrey), close, _stripSlot);
        _stripSlot->layout()->addWidget(_replyStrip);
        _replyStrip->show();
    }
    _stripBox->setOpen(_editingMessage || _replyingTo);
}

QString ChatComposer::_getMessagePreview(const MessageItem &m) {
    switch (m.type) {
    case MessageItemType::image: return QStringLiteral("📷 ") + chat_texts::text(u"photo");
    case MessageItemType::video: return QStringLiteral("🎬 ") + chat_texts::text(u"video");
    case MessageItemType::voice: return QStringLiteral("🎤 ") + chat_texts::text(u"chat_voice_message");
    case MessageItemType::file:
        // A missing and an empty file name both fall back to the general word for a file.
        return QStringLiteral("📎 ") + (m.fileName && !m.fileName->isEmpty() ? *m.fileName : chat_texts::text(u"file"));
    default: return m.content;
    }
}

// The one place where the list is replaced for display: the bar's flag, the strip's items and the
// box's open state all follow from it and stay in step.
void ChatComposer::setPendingMedia(QList<AlbumMediaRecord> media) {
    _pendingDeskMedia = std::move(media);
    _bar->setHasPendingMedia(!_pendingDeskMedia.isEmpty());
    _pendingStrip->setMedia(_pendingDeskMedia);
    _pendingBox->setOpen(!_pendingDeskMedia.isEmpty());
}

void ChatComposer::_removePendingDeskMedia(int index) {
    if (index < 0 || index >= _pendingDeskMedia.size()) return;
    QList<AlbumMediaRecord> media = _pendingDeskMedia;
    // Works on a copy and hands it back through the setter, so removing the last item also closes
    // the box.
    media.removeAt(index);
    setPendingMedia(std::move(media));
}

void ChatComposer::_toggleEmojiPicker() {
    _showEmojiPicker = !_showEmojiPicker;
    _bar->setShowEmojiPicker(_showEmojiPicker);
}

void ChatComposer::closeEmojiPicker() {
    if (!_showEmojiPicker) return;
    _showEmojiPicker = false;
    _bar->setShowEmojiPicker(false);
}

// ---------------------------------------------------------------------------
// Sending

void ChatComposer::_sendMessageWithContext(const QString &text) {
    // Comes before the time stamp, so a send refused here does not delay the next one.
    if (_editInFlight) return; // one edit at a time; Return again waits for it
    const qint64 now = scheduler().nowMs();
    // With a send accepted at 1000 ms, one at 1200 is dropped and leaves the stamp alone, so one
    // at 1250 passes.
    if (now - _lastSendAt < kSendGuardMs) return;
    _lastSendAt = now; // also when nothing turns out to be sendable
    const QString t = text.trimmed();

    if (!_pendingDeskMedia.isEmpty()) {
        // The media go out with the text as caption; a reply or edit waits.
        QList<AlbumMediaRecord> media = std::move(_pendingDeskMedia);
        // Resets the moved-from list and closes the strip before the page gets the media. This
        // branch stands before the empty text check because media may go without a caption.
        setPendingMedia({});
        field()->clear();
        if (_steps.stopTyping) _steps.stopTyping();
        if (_steps.flushMedia) _steps.flushMedia(std::move(media), t.isEmpty() ? std::nullopt : std::optional<QString>(t));
        if (_steps.keepInputFocus) _steps.keepInputFocus();
        return;
    }
    if (t.isEmpty() || !_messages) return;
    if (_steps.stopTyping) _steps.stopTyping();

    if (!_editingMessage && !_replyingTo) {
        _sendMessage(t);
        return;
    }
    if (!_editingMessage) {
        // Refers into the reply state, so the quote has to be made before the reply is cancelled
        // below.
        const MessageItem &target = *_replyingTo;
        auto quote = makeQuotedReply(target.id, target.senderName, target.content);
        // The lambda captures nothing on purpose: captures would die with the lambda at the end of
        // this statement, while parameters are copied into the coroutine and last across its
        // waits. The shared pointer also keeps the notifier alive until the send is done.
        [](std::shared_ptr<MessageListNotifier> n, QString t, QuotedReplyPtr q) -> QCoro::Task<void> {
            co_await n->sendTextMessage(std::move(t), std::move(q));
        }(_messages, t, quote);
        // The chat's row gets the new text at once, without waiting for the send to finish.
        if (_chatList) _chatList->updateLastMessage(_chatId, t, MessageContentType::text);
        _cancelReply();
        _afterTextSend();
        return;
    }
    // Editing: an unchanged text sends nothing.
    if (_editOriginalText && t == *_editOriginalText) {
        _cancelEdit();
        return;
    }
    const QString messageId = _editingMessage->id;
    // Set before the coroutine starts, as it runs at once up to its first real wait. Were it to
    // finish without waiting, setting the flag afterwards would block all later sends.
    _editInFlight = true;
    [](QPointer<ChatComposer> self, std::shared_ptr<MessageListNotifier> n, QString id, QString t,
       QString sentField) -> QCoro::Task<void> {
        auto editing = n->editMessage(std::move(id), std::move(t));
        const bool ok = co_await std::move(editing);
        // The composer may have been destroyed during the wait, so this check must precede every
        // use of its members.
        if (!self) co_return;
        self->_editInFlight = false;
        if (!ok) {
            // The edited text stays in the field, still in edit mode, so it can be sent again.
            if (self->_steps.showError) self->_steps.showError(chat_texts::text(u"chat_edit_failed"));
            co_return;
        }
        self->_endEditKeepingLaterText(sentField);
    }(QPointer<ChatComposer>(this), _messages, messageId, t, field()->toPlainText());
}

void ChatComposer::_endEditKeepingLaterText(const QString &sentField) {
    // What was typed after the send stays: the whole field when it no longer
    // begins with the sent text, else what follows it.
    const QString now = field()->toPlainText();
    // With "hello" sent, "hello world" leaves " world" in the field, an untouched "hello" leaves
    // it empty, and "hey" stays whole. The state is reset by hand in this branch because
    // cancelling the edit would clear the field.
    if (!now.startsWith(sentField)) {
        _editingMessage.reset();
        _editOriginalText.reset();
        _rebuildStrip();
        return;
    }
    // Must be taken before the cancel below, which empties the field.
    const QString later = now.mid(sentField.size());
    _cancelEdit();
    if (later.isEmpty()) return;
    field()->setPlainText(later);
    field()->moveCursor(QTextCursor::End);
}

void ChatComposer::_sendMessage(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || !_messages) return;
    [](std::shared_ptr<MessageListNotifier> n, QString t) -> QCoro::Task<void> {
        co_await n->sendTextMessage(std::move(t));
    }(_messages, t);
    if (_chatList) _chatList->updateLastMessage(_chatId, t, MessageContentType::text);
    _afterTextSend();
}

// Shared end of plain and reply sends. Edits do not come here, as their field must stay filled
// until the result is known.
void ChatComposer::_afterTextSend() {
    field()->clear();
    if (_steps.scrollToBottom) _steps.scrollToBottom();
    if (_steps.keepInputFocus) _steps.keepInputFocus();
}

} // namespace lirune
