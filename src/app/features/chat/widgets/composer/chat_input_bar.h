#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>

namespace lirune {

class ComposerTextEdit;
class EmojiPanelLayer;

// The composer row: attach button, growing text field, emoji button, and a
// button that is a microphone while there is nothing to send and a send
// button otherwise. It holds no message logic: every action is a callback of
// the page, which also owns the emoji flag. The bar opens the emoji panel as
// a layer over the window; every pick in it is sent at once as a message.
class ChatInputBar final : public QWidget {
public:
    static constexpr int kMinHeight = 48;
    static constexpr int kMaxHeight = 140;

    explicit ChatInputBar(QWidget *parent = nullptr);
    ~ChatInputBar() override;

    std::function<void(const QString &text)> onSend;
    std::function<void()> onAttach;
    std::function<void()> onVoiceRecord;
    std::function<void()> onToggleEmojiPicker;

    void setShowEmojiPicker(bool show);
    bool showEmojiPicker() const { return _showEmojiPicker; }
    void setHasPendingMedia(bool pending);
    void setDark(bool dark);

    ComposerTextEdit *field() const { return _field; }
    QAbstractButton *attachButton() const { return _attach; }
    QAbstractButton *emojiButton() const { return _emoji; }
    QAbstractButton *sendButton() const { return _send; }
    // Whether the last button is the send button (else the microphone).
    bool showsSend() const;
    EmojiPanelLayer *emojiLayer() const;
    // The part of the bar its frame fills opaquely (inside the rounded
    // outline): nothing under it shows through.
    QRegion opaqueRegion() const;

    void _onEmojiButtonTap();
    void _removeEmojiOverlay();
    void _handleEmojiSelected(const QString &emoji, bool isAnimated);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _showDesktopEmojiPicker();
    void _onSendButton();
    void _refreshSendButton();

    ComposerTextEdit *_field = nullptr;
    QAbstractButton *_attach = nullptr;
    QAbstractButton *_emoji = nullptr;
    QAbstractButton *_send = nullptr;
    QPointer<EmojiPanelLayer> _emojiOverlay;
    bool _showEmojiPicker = false;
    bool _hasPendingMedia = false;
    bool _dark = false;
    QImage _frame; // the painted frame, for _frameDark and the current size
    bool _frameDark = false;
};

} // namespace lirune
