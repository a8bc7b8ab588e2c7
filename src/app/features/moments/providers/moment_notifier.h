#pragma once

#include "core/async/lifetime.h"
#include "core/di/app_container.h"
#include "core/json/json_fwd.h"
#include "features/moments/providers/moment_state.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

namespace lirune {

class ApiClient;
class WebSocketService;
enum class NotificationType;

// The one moments feed: loads and pages it, publishes, likes, comments,
// deletes, makes private and blocks moments, and counts the moment pushes.
// Every moments page changes the feed through this notifier.
//
// Besides stateChanged, publishing tells structureChanged when the ids or
// their order changed, and momentChanged(id) for each moment that is new or
// no longer equal to the one before, so a feed repaints one card for a like
// and lays out again only for a new page, a refresh or a removal.
//
// Loads overlap safely: every first-page load starts a new generation, and
// an answer of an older generation (a first page or a next page) is dropped
// with its page-number rollback, so a refresh during a load-more never
// duplicates a page. After dispose nothing is published.
class MomentNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 20;

    MomentNotifier(std::shared_ptr<ApiClient> client, AppContainer &container);
    ~MomentNotifier() override;

    const MomentState &state() const { return _state; }
    bool isDisposed() const { return _isDisposed; }
    qint64 structureHash() const { return _structureHash; }
    // The page number of the last page asked for.
    qint64 currentPage() const { return _page; }

    // ---- loading
    // The first page and the hot topics, once (until reset).
    QCoro::Task<void> initialize();
    QCoro::Task<void> loadMoments();
    QCoro::Task<void> refresh();
    QCoro::Task<void> loadMoreMoments();
    QCoro::Task<void> loadHotTopics();

    // ---- publishing and actions
    // True when the server took it (the feed is then reloaded).
    QCoro::Task<bool> publishMoment(QString content, MomentContentType contentType, QStringList mediaUrls,
                                    QStringList topics, std::optional<QString> videoThumbnail,
                                    MomentVisibility visibility);
    // Optimistic: the feed flips at once and flips back when refused. One
    // like or unlike per moment at a time; ids not in the feed send nothing.
    QCoro::Task<void> toggleLike(QString momentId);
    // Confirmed: sends the opposite of `isLiked` and answers the state after
    // the request (unchanged when refused or when one is in flight).
    QCoro::Task<bool> toggleLikeWithState(QString momentId, bool isLiked);
    QCoro::Task<std::optional<Comment>> addComment(QString momentId, QString content);
    // The first 20 comments; empty on any failure.
    QCoro::Task<QList<Comment>> getComments(QString momentId);
    // These change the feed only after the server agreed.
    QCoro::Task<bool> deleteMoment(QString momentId);
    QCoro::Task<bool> setPrivate(QString momentId);
    QCoro::Task<bool> blockMoment(QString momentId);
    QCoro::Task<bool> blockUser(QString userId);
    void removeMomentLocally(const QString &momentId);
    void removeUserMomentsLocally(const QString &userId);

    // ---- moment pushes
    void incrementUnreadCount();
    void clearUnreadCount();

    // Logout: back to the initial state (the push handlers stay).
    void reset();
    void dispose();

    bool isLikeInFlight(const QString &momentId) const { return _inFlight.contains(momentId); }

Q_SIGNALS:
    void stateChanged();
    void structureChanged();
    void momentChanged(const QString &momentId);

private:
    void _publish(MomentState next);
    void _setupWebSocketHandlers();
    void _handleMomentNotification(NotificationType type);
    // Replaces every moment of the id by fn(moment) and publishes.
    template <typename Fn>
    void _replaceEach(const QString &momentId, Fn fn);
    static QList<Moment> _readMoments(const Json &data);

    std::shared_ptr<ApiClient> _client;
    AppContainer &_ref;
    MomentState _state;
    qint64 _structureHash;
    qint64 _page = 1;
    quint64 _generation = 0; // first-page loads started so far
    QSet<QString> _inFlight;
    bool _isDisposed = false;
    std::shared_ptr<WebSocketService> _wsService;
    QStringList _handlerIds; // "moment_like", "moment_comment", "moment_reply"
    Lifetime _lifetime;
};

} // namespace lirune
