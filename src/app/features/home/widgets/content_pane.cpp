/*
 * Turns the home's selection state into visible pages. apply() compares the wanted chat and panel
 * with the keys of the pages it holds, builds, keeps or deletes each one on its own, and then
 * places them with layoutPages(). The empty state view lives as long as the pane and is visible
 * only when neither page is. Painting adds the background and the line between two pages.
 */
#include "features/home/widgets/content_pane.h"

#include "core/theme/app_theme.h"
#include "features/home/widgets/desktop_panel_builder.h"
#include "features/home/widgets/empty_state_view.h"
#include "features/home/widgets/home_palette.h"
#include "shared/desktop/desktop_pages.h"

#include <QPainter>

namespace lirune {

ContentPane::ContentPane(AppContainer &container, QWidget *parent) : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("contentPane"));
    _empty = new EmptyStateView(this);
}

void ContentPane::apply(const State &state) {
    // The chats and contacts tabs show the open chat; the others keep the
    // selection but show their panel or empty state.
    const bool chatShown = state.chatId && (state.tab == kTabChats || state.tab == kTabContacts);
    const bool panelShown = state.panel.type != DesktopPanelType::none;

    const QString chatKey = chatShown ? QStringLiteral("chat_") + *state.chatId : QString();
    // A found message to open the chat at: a new pick (another message, or
    // the same one picked again) jumps there; clearing it keeps the page.
    const bool infoOfChat = chatShown && state.chatInfo && state.chatInfo->chatId == *state.chatId;
    // Info left over from another chat counts as no jump with request 0.
    const std::optional<QString> jumpTo = infoOfChat ? state.chatInfo->jumpTo : std::nullopt;
    const int jumpRequest = infoOfChat ? state.chatInfo->jumpRequest : 0;
    // Message m7 with request 3 jumps once; applying the same state again, for instance after a
    // panel change, does not. Request 4 for m7 does.
    const bool newJump =
        jumpTo && !jumpTo->isEmpty() && (jumpTo != _chatJumpTo || jumpRequest != _chatJumpRequest);
    // The pointer is checked as well as the key: a page destroyed elsewhere leaves the QPointer
    // null, and the chat is then built anew.
    if (chatKey != _chatKey || (chatShown && !_chat)) {
        delete _chat;
        _chatKey = chatKey;
        if (chatShown) {
            desktop_pages::EmbeddedChat chat;
            chat.chatId = *state.chatId;
            if (state.chatInfo) {
                chat.name = state.chatInfo->name.value_or(QString());
                chat.avatar = state.chatInfo->avatar;
                chat.type = state.chatInfo->type.value_or(ChatType::private_);
                // A new page receives the jump at creation, so the jumpInChat() branch is left for
                // pages already open.
                chat.jumpTo = jumpTo;
            }
            _chat = desktop_pages::chatDetail(_container, chat);
            _chat->setParent(this);
        }
    } else if (newJump) {
        // The chat is open already: its own page jumps, keeping what it holds.
        desktop_pages::jumpInChat(_chat, *jumpTo);
    }
    // Stored after either branch, so the next apply() does not repeat this jump. A cleared jump is
    // stored too, which makes a later pick of the same message new.
    _chatJumpTo = jumpTo;
    _chatJumpRequest = jumpRequest;

    const QString panelKey = panelShown ? desktopPanelViewKey(state.panel) : QString();
    // When no panel is wanted this branch also removes the old one; deleting a null pointer does
    // nothing.
    if (!panelShown || panelKey != _panelKey || !_panel) {
        delete _panel;
        _panelKey = panelKey;
        if (panelShown) {
            _panel = buildDesktopPanel(_container, state.panel);
            _panel->setParent(this);
        }
    }

    _empty->setContent(state.tab, state.language);
    _empty->setVisible(!chatShown && !panelShown);
    layoutPages();
    update();
}

void ContentPane::layoutPages() {
    const QRect all = rect();
    if (_chat && _panel) {
        const int chatWidth = std::max(0, all.width() - kPanelWidth - 1);
        _chat->setGeometry(0, 0, chatWidth, all.height());
        _panel->setGeometry(chatWidth + 1, 0, kPanelWidth, all.height());
    } else if (_chat) {
        _chat->setGeometry(all);
    } else if (_panel) {
        _panel->setGeometry(all);
    }
    // Qt keeps a child added to an already visible parent hidden until it is shown. Showing it
    // after setGeometry() avoids a first frame at the wrong place.
    if (_chat) _chat->show();
    if (_panel) _panel->show();
    _empty->setGeometry(all);
}

void ContentPane::resizeEvent(QResizeEvent *) { layoutPages(); }

void ContentPane::paintEvent(QPaintEvent *) {
    const HomePalette palette = HomePalette::of(theme::AppTheme::isDark());
    QPainter p(this);
    p.fillRect(rect(), palette.content);
    // Fills the one pixel column that layoutPages() leaves free between the two pages.
    if (_chat && _panel) p.fillRect(QRect(_chat->width(), 0, 1, height()), palette.divider);
}

} // namespace lirune
