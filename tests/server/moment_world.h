#pragma once

#include "server/json.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace lirune::testserver {

class Store;

// A moment as tests and the publish endpoint create it.
struct MomentSpec {
    QString content;
    int contentType = 1;           // 1 text, 2 images, 3 video
    QStringList mediaUrls;
    QString videoThumbnail;        // empty: none
    QStringList topics;
    int visibility = 1;            // 1 public, 2 contacts, 3 selected, 4 private
    QStringList selectedContacts;  // user ids (numeric or uuid) for visibility 3
    qint64 createdAtUs = 0;        // 0: now
};

struct MomentComment {
    qint64 id = 0;
    qint64 userId = 0;
    QString content;
    qint64 replyToCommentId = 0;   // 0: a comment on the moment itself
    qint64 createdAtUs = 0;
};

struct MomentLike {
    qint64 userId = 0;
    qint64 atUs = 0;
};

struct MomentRecord {
    qint64 id = 0;
    qint64 authorId = 0;
    MomentSpec spec;
    std::vector<MomentLike> likes;
    std::vector<MomentComment> comments; // oldest first
    qint64 shareCount = 0;

    bool likedBy(qint64 userId) const;
    const MomentComment *comment(qint64 commentId) const;
};

// The moments of the test backend: posts, likes, comments, what each viewer
// hid or blocked, and the hot topics.
class MomentWorld {
public:
    MomentRecord &add(qint64 authorId, MomentSpec spec, qint64 nowUs);
    MomentRecord *find(const QString &id);
    bool remove(qint64 id);

    // The author always sees; otherwise by visibility (contacts of the author,
    // the selected users, nobody for private).
    bool visibleTo(const MomentRecord &m, qint64 viewerId, Store &store) const;
    // The viewer's feed: visible moments, not hidden and not by a blocked
    // author, newest first.
    std::vector<MomentRecord *> feedOf(qint64 viewerId, Store &store);

    void hide(qint64 viewerId, qint64 momentId) { _hidden[viewerId].insert(momentId); }
    void blockAuthor(qint64 viewerId, qint64 authorId) { _blocked[viewerId].insert(authorId); }
    bool isHidden(qint64 viewerId, qint64 momentId) const { return _hidden.value(viewerId).contains(momentId); }

    std::map<qint64, MomentRecord> &all() { return _moments; }
    qint64 nextCommentId() { return _nextCommentId++; }

    // Data of GET /moment/topics/hot ("list" of topic objects).
    Json hotTopics = Json::array();

private:
    std::map<qint64, MomentRecord> _moments;
    QHash<qint64, QSet<qint64>> _hidden;  // viewer → moment ids
    QHash<qint64, QSet<qint64>> _blocked; // viewer → author ids
    qint64 _nextId = 70001;
    qint64 _nextCommentId = 80001;
};

} // namespace lirune::testserver
