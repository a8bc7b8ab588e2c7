#pragma once

#include "core/i18n/app_language.h"
#include "shared/desktop/desktop_selection.h"

#include <QPointer>
#include <QWidget>

namespace lirune {

class EmptyStateView;

// The content pane of the desktop home: the open chat, the right-hand panel,
// both side by side (the panel 360 px wide behind a 1 px line), or the empty
// state of the selected tab.
//
// Pages are kept by their view key: the conversation screen by "chat_" + its
// chat id, the panel by desktopPanelViewKey(). A new state with the same key
// keeps the page (and what it holds); another key replaces it; a page that is
// no longer shown is destroyed. A chat opened at a message (a found message)
// jumps there: a new conversation screen opens at it, an open one of the same
// chat scrolls to it and flashes it, keeping its state.
class ContentPane final : public QWidget {
public:
    static constexpr int kPanelWidth = 360;

    struct State {
        DesktopProfileInfo panel;
        std::optional<QString> chatId;
        std::optional<SelectedChatInfo> chatInfo;
        int tab = kTabChats;
        i18n::AppLanguage language;
    };

    explicit ContentPane(AppContainer &container, QWidget *parent = nullptr);
    void apply(const State &state);

    QWidget *chatPage() const { return _chat; }
    QString chatKey() const { return _chatKey; }
    QWidget *panel() const { return _panel; }
    QString panelKey() const { return _panelKey; }
    EmptyStateView *emptyState() const { return _empty; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutPages();

    AppContainer &_container;
    QPointer<QWidget> _chat;
    QString _chatKey;
    std::optional<QString> _chatJumpTo; // the message the selection last asked to open at
    int _chatJumpRequest = 0;           // and the pick it came with
    QPointer<QWidget> _panel;
    QString _panelKey;
    EmptyStateView *_empty = nullptr;
};

} // namespace lirune
