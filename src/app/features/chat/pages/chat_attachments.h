#pragma once

#include "core/async/lifetime.h"
#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_type.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace lirune {

class AppContainer;
class ChatComposer;
class ChatListNotifier;
class MessageListNotifier;

// What the conversation screen sends that is not typed: the attachment menu
// behind the attach button, pictures and videos picked into the composer,
// files sent at once, the size limits and their dialog, and files dropped
// onto the page.
class ChatAttachments {
public:
    static constexpr int kMaxPending = 9;

    struct Page {
        QWidget *widget = nullptr;
        QString chatId;
        ChatType type = ChatType::private_;
        // The screen's own name and avatar, and the chat's details once loaded.
        QString name;
        std::optional<QString> avatar;
        std::function<std::optional<Chat>()> details;
        std::function<ChatComposer *()> composer;
        std::function<std::shared_ptr<MessageListNotifier>()> messages;
        std::function<std::shared_ptr<ChatListNotifier>()> chatList;
        std::function<void()> scrollToBottom;
        std::function<bool()> isDark;
        AppContainer *container = nullptr;
    };

    explicit ChatAttachments(Page page);
    ~ChatAttachments();

    // The attach action: the menu, or the media dialog at once when the
    // attach button cannot be measured.
    void _showAttachmentOptions();
    QCoro::Task<void> _pickAndSendMediaDesktop();
    QCoro::Task<void> _pickFile();
    void _showFileSizeExceededDialog(qint64 sizeBytes, qint64 limitBytes, const QString &kind);
    // Each file becomes its own message, in order; one scroll at the end.
    QCoro::Task<void> _handleDroppedFiles(QList<QString> paths);

    // The red-packet and transfer entries: the wallet page for this chat, and
    // the record it answers as a local message.
    QCoro::Task<void> _transfer();
    QCoro::Task<void> _sendRedPacket();

private:
    // The sender of a local wallet message: the signed-in user's avatar and
    // nickname ("我" when none).
    std::pair<std::optional<QString>, QString> _me() const;
    bool _mounted() const { return _page.widget && _widget; }

    Page _page;
    QPointer<QWidget> _widget;
    Lifetime _lifetime;
};

} // namespace lirune
