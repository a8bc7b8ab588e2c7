#pragma once

#include "features/chat/widgets/chat_top_bar_content.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace lirune {

class AvatarWidget;
class ChatBackgroundWidget;
class ColoredNameWidget;
class EmojiStatusWidget;
class OfficialBadgeStatic;

// The conversation screen's top bar, 50 px high on frosted glass: the back
// button with the unread count of the other chats (route page) or a 12 px gap
// (embedded page), the title block (name, emoji status, official badge and
// the subtitle) and the chat's 34 px avatar. A tap on the title block or the
// avatar asks for the chat's profile.
class ChatTopBar final : public QWidget {
public:
    static constexpr int kHeight = 50;

    ChatTopBar(bool showBackButton, QWidget *parent = nullptr);
    void setContent(const ChatTopBarContent &content);
    const ChatTopBarContent &content() const { return _content; }
    void setDark(bool dark);
    // The view whose picture lies behind the bar (blurred into its glass).
    void setBackdrop(ChatBackgroundWidget *backdrop);
    // The backdrop changed (background, theme or pattern): blur it again.
    void invalidateBackdrop();

    std::function<void()> onBack;
    std::function<void()> onInfo;

    QWidget *backButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class BackButton;
    class SubtitleLine;

    ChatTopBarContent _content;
    bool _dark = false;
    BackButton *_back = nullptr;
    QWidget *_titleBlock = nullptr;
    ColoredNameWidget *_title = nullptr;
    EmojiStatusWidget *_emoji = nullptr;
    OfficialBadgeStatic *_badge = nullptr;
    SubtitleLine *_subtitle = nullptr;
    AvatarWidget *_avatar = nullptr;
    QPointer<ChatBackgroundWidget> _backdrop;
    QImage _glass; // the blurred backdrop under the bar
};

} // namespace lirune
