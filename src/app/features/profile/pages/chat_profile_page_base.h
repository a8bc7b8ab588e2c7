#pragma once

#include "features/profile/widgets/profile_scroll_body.h"
#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/services/api/models/chat_media_counts.h"
#include "features/chat/providers/chat_detail_provider.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace lirune {

class ChatById;

// What the group and channel profile pages share: the chat's details and
// chat-list row watched, the official-chat list and the media counts loaded
// once, the scrolling body (centred and at most 600 px wide as a routed page,
// full width in the home's right-hand panel) under a top bar with the back
// arrow and, for members, the more button, and joining, leaving and closing.
// A page rebuilds its body whenever what it shows changes; answers that
// arrive after the page closed change nothing.
class ChatProfilePageBase : public QWidget {
public:

    ~ChatProfilePageBase() override;

    QString shownName() const;
    // The chat's picture as every view shows it: the server's, else the
    // chat list row's, else the one the page was opened with.
    QString shownAvatar() const;
    // The loaded chat (none while loading or when the server sent none).
    std::optional<Chat> chat() const;
    bool detailsLoading() const;
    // The details request failed (no answer, a failing server, an unreadable answer).
    bool detailsFailed() const;
    int myRole() const;
    const std::optional<ChatMediaCounts> &mediaCounts() const { return _mediaCounts; }

    void showMediaList(const QString &titleKey, const QString &type);
    virtual void searchMessages() = 0;
    virtual void showMoreMenu() = 0;
    void close();

protected:
    struct Texts {
        QString fallbackNameKey; // the key of the name shown while none was given
        QString objectPrefix;  // "group" or "channel": object names of the page's parts
        QString chatType;      // the chat type the conversation opens with
    };
    ChatProfilePageBase(QString chatId, std::optional<QString> name, std::optional<QString> avatar, bool isDesktop,
                        Texts texts, QWidget *parent);

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The grey line under the name.
    virtual QString _headerSubtitle() const = 0;
    // What follows the mute and search buttons.
    virtual void _addBody(QVBoxLayout *column) = 0;

    // Rebuilds the body on the next turn of the event loop (once however
    // often it is asked); _rebuild() rebuilds it at once, keeping the scroll
    // position.
    void _requestRebuild();
    void _rebuild();
    // The description with the handle row (a tap copies the handle and shows
    // `copiedText`) and the media rows, in a column more sections can join.
    QWidget *_infoSections(const QString &handleLabel, const QString &copiedText);
    void _showMessage(const QString &text, std::optional<QColor> color = {}, int durationMs = 4000);
    bool _muted() const;
    bool _detailsKnown() const;
    // Joins (or asks to join) and opens the conversation; `pendingText` is
    // shown when the request waits for approval and the server said nothing.
    QCoro::Task<void> _join(QString pendingText);
    // Leaves the chat and goes home.
    QCoro::Task<void> _leave();

    AppContainer *_container = nullptr;
    QString _chatId;
    std::optional<QString> _name;
    std::optional<QString> _avatar;
    bool _isDesktop;
    Texts _texts;
    std::optional<ChatMediaCounts> _mediaCounts;
    QSet<QString> _officialChats;
    FamilyRef<ChatDetailValue> _detail;
    FamilyRef<ChatById> _row;
    Listeners<>::Subscription _detailSubscription;
    QList<QMetaObject::Connection> _connections;

private:
    static QCoro::Task<void> _loadOfficialChats(QPointer<ChatProfilePageBase> self);
    static QCoro::Task<void> _loadMediaCounts(QPointer<ChatProfilePageBase> self);

    QScrollArea *_scroll = nullptr;
    QWidget *_topBar = nullptr;
    ProfileRebuildRequests _rebuilds{this, [this] { _rebuild(); }};
};

} // namespace lirune
