#pragma once

#include "core/async/scheduler.h"
#include "features/moments/providers/moment.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace lirune {

class CommentListView;
class IconButton;
class MomentNotifier;
class MomentStatsRow;

// One moment in full: author, text, media, topics and counts, the first 20
// comments, and a comment composer pinned to the bottom. Likes, comments and
// the moment menu go through MomentNotifier. Pushed as a route (with its own
// bar titled "动态详情") or shown in the desktop panel (isDesktop: the body
// only). Every answer that arrives after the page is gone changes nothing.
class MomentDetailPage final : public QWidget {
public:
    static constexpr int kEmojiPanelHeight = 260;

    MomentDetailPage(Moment moment, bool showComments, bool isDesktop, QWidget *parent = nullptr);
    ~MomentDetailPage() override;

    const Moment &moment() const { return _moment; }

    // ---- state (tests)
    const QList<Comment> &comments() const { return _comments; }
    bool isLoadingComments() const { return _isLoadingComments; }
    bool isSending() const { return _isSending; }
    bool isEmojiPanelOpen() const { return _showEmojiPicker; }
    bool isLiked() const { return _isLiked; }
    qint64 likeCount() const { return _likeCount; }
    bool isLiking() const { return _isLiking; }
    // The heart burst's driving value while it shows.
    std::optional<double> likeAnimationValue() const;
    MomentStatsRow *statsRow() const { return _stats; }
    CommentListView *commentList() const { return _commentList; }
    QLineEdit *commentField() const { return _field; }
    // The number in the comments heading (the comments listed here).
    int commentBadgeCount() const { return int(_comments.size()); }

    // Writes an emoji into the field at the selection (or the end) and puts
    // the caret after it, as a pick from the emoji panel does.
    void insertEmoji(const QString &emoji);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildMomentContent();
    QWidget *_buildCommentSection();
    QWidget *_buildCommentInput();
    void _updateStats();
    void _updateCommentSection();
    void _updateSendButton();
    void _onLikeTapped();
    void _showHeart();
    void _toggleEmojiPanel();
    void _setEmojiPanelOpen(bool open);
    void _sendComment();
    void _openUserProfile(const QString &userId);
    void _openImagePreview(int index);
    void _showDetailPopupMenu(QPoint globalPos);
    void _close();
    static QCoro::Task<void> _loadComments(QPointer<MomentDetailPage> self);
    static QCoro::Task<void> _confirmedLike(QPointer<MomentDetailPage> self, bool wasLiked);
    static QCoro::Task<void> _runSend(QPointer<MomentDetailPage> self, QString text);
    static QCoro::Task<void> _runMenu(QPointer<MomentDetailPage> self, QPoint globalPos);

    Moment _moment;
    bool _showComments;
    bool _isDesktop;
    std::shared_ptr<MomentNotifier> _notifier;

    QList<Comment> _comments;
    bool _isLoadingComments = true;
    bool _isSending = false;
    bool _showEmojiPicker = false;
    bool _isLiked;
    qint64 _likeCount;
    bool _isLiking = false;
    std::optional<qint64> _heartStartMs;
    TimerHandle _heartEnd;
    TimerHandle _heartTick;
    bool _started = false;

    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    MomentStatsRow *_stats = nullptr;
    QLabel *_badge = nullptr;
    QWidget *_commentsLoading = nullptr;
    QWidget *_commentsEmpty = nullptr;
    CommentListView *_commentList = nullptr;
    QLineEdit *_field = nullptr;
    IconButton *_emojiToggle = nullptr;
    QWidget *_sendButton = nullptr;
    QWidget *_emojiArea = nullptr;
    QWidget *_heartOverlay = nullptr;
    TimerHandle _emojiAnimation;
    int _emojiHeight = 0;
    qint64 _emojiAnimationStart = 0;
};

} // namespace lirune
