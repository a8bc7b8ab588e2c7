#pragma once

#include "core/services/api/models/chat_type.h"

#include <QString>
#include <optional>

class QWidget;

namespace lirune {

class AppContainer;
struct DesktopProfileInfo;

// The pages of other features that the desktop home embeds, each built with
// its desktop flag set so that it writes the desktop selection instead of
// pushing routes. A feature's page plugs in here when it is built; until then
// a plain stand-in names the page and shows what it was given.
namespace desktop_pages {

struct EmbeddedChat {
    QString chatId;
    QString name;
    std::optional<QString> avatar;
    ChatType type = ChatType::private_;
    std::optional<QString> jumpTo; // brought into view and flashed once loaded
};

// The conversation screen embedded in the content pane (no start action).
QWidget *chatDetail(AppContainer &container, const EmbeddedChat &chat);
// Brings a message of the conversation screen `page` (built by chatDetail)
// into view and flashes it, keeping the page as it is.
void jumpInChat(QWidget *page, const QString &messageId);

// The sidebar list of a rail tab: chats (also for any unknown index),
// contacts, square (moments) or me (settings).
QWidget *sidebar(AppContainer &container, int tab);

// The page a panel request shows (a profile, a search, a moment or settings
// page); the panel builder frames it. Not called for none, about or a moment
// detail without its moment.
QWidget *panelPage(AppContainer &container, const DesktopProfileInfo &request);

} // namespace desktop_pages
} // namespace lirune
