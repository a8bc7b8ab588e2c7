#pragma once

#include "features/chat/providers/album_media_record.h"
#include "features/chat/providers/message_item.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

class ChatInputBar;
class ChatListNotifier;
class ComposerStripBox;
class ComposerTextEdit;
class MessageListNotifier;
class PendingMediaStrip;
class ReplyPreview;

// The composer of the conversation screen: the reply or edit strip, then the
// input bar, and every send that starts there: plain text, a reply, an edit
// of an own message, pending media as one message. Sends within 250 ms of the
// last accepted one are ignored (Return and the send button together, or
// quick emoji picks).
class ChatComposer final : public QWidget {
public:
    static constexpr qint64 kSendGuardMs = 250;

    // What the composer asks of its page.
    struct PageSteps {
        std::function<void()> stopTyping;
        std::function<void()> scrollToBottom;
        std::function<void()> keepInputFocus;
        std::function<void(QList<AlbumMediaRecord> media, std::optional<QString> caption)> flushMedia;
        std::function<void(const QString &text)> showError;
        std::function<void()> attach;
        std::function<void()> voiceRecord;
    };

    ChatComposer(QString chatId, std::shared_ptr<MessageListNotifier> messages,
                 std::shared_ptr<ChatListNotifier> chatList, PageSteps steps, QWidget *parent = nullptr);
    ~ChatComposer() override;

    // ---- modes (a reply and an edit never coexist)
    void setReplyingTo(const MessageItem &message);
    void startEditing(const MessageItem &message);
    void _cancelReply();
    void _cancelEdit();
    const std::optional<MessageItem> &replyingTo() const { return _replyingTo; }
    const std::optional<MessageItem> &editingMessage() const { return _editingMessage; }

    // ---- pending media (filled by the attachments)
    void setPendingMedia(QList<AlbumMediaRecord> media);
    const QList<AlbumMediaRecord> &pendingMedia() const { return _pendingDeskMedia; }
    // Removes the entry when the index is still inside the list.
    void _removePendingDeskMedia(int index);
    PendingMediaStrip *pendingStrip() const { return _pendingStrip; }
    // The boxes the strips grow and shrink in.
    ComposerStripBox *stripBox() const { return _stripBox; }
    ComposerStripBox *pendingBox() const { return _pendingBox; }

    // ---- the emoji flag the input bar shows
    void _toggleEmojiPicker();
    void closeEmojiPicker();
    bool showEmojiPicker() const { return _showEmojiPicker; }

    // The single send entry point: the bar's send button and Return hand the
    // field's text, an emoji pick the emoji.
    void _sendMessageWithContext(const QString &text);

    // "📷 图片", "🎬 视频", "🎤 语音消息", "📎 " + file name; the content otherwise.
    static QString _getMessagePreview(const MessageItem &message);

    void setDark(bool dark);

    ChatInputBar *inputBar() const { return _bar; }
    ComposerTextEdit *field() const;
    ReplyPreview *replyStrip() const { return _replyStrip; }
    QWidget *editStrip() const { return _editStrip; }
    std::function<void(int length)> onTextLengthChanged;

private:
    void _sendMessage(const QString &text);
    void _rebuildStrip();
    void _afterTextSend();
    // Ends edit mode after a sent edit; sentField is the field's text then.
    void _endEditKeepingLaterText(const QString &sentField);

    QString _chatId;
    std::shared_ptr<MessageListNotifier> _messages;
    std::shared_ptr<ChatListNotifier> _chatList;
    PageSteps _steps;

    std::optional<MessageItem> _replyingTo;
    std::optional<MessageItem> _editingMessage;
    std::optional<QString> _editOriginalText;
    qint64 _lastSendAt = 0;
    bool _editInFlight = false; // an edit request runs; sends are ignored
    bool _showEmojiPicker = false;
    QList<AlbumMediaRecord> _pendingDeskMedia;

    QWidget *_stripSlot = nullptr;
    ComposerStripBox *_stripBox = nullptr;
    ReplyPreview *_replyStrip = nullptr;
    QWidget *_editStrip = nullptr;
    PendingMediaStrip *_pendingStrip = nullptr;
    ComposerStripBox *_pendingBox = nullptr;
    ChatInputBar *_bar = nullptr;
};

} // namespace lirune
