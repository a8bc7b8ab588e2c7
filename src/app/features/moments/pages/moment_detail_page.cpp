/*
 * Builds one moment as a page and keeps its counts, comments and composer in step with the feed.
 * The constructor assembles the content, the comment section, the composer and a collapsed emoji
 * area, then subscribes to the notifier and starts the comment load. User actions change plain
 * state fields first, and the `_update...` methods copy those fields into the widgets. Anything
 * that waits for an answer runs in a static coroutine that holds the page by QPointer and checks
 * it after each await before touching a member. The heart burst and the emoji panel are driven by
 * 16 ms scheduler timers that work out their progress from a stored start time.
 */
#include "features/moments/pages/moment_detail_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/services/api/api_config.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/providers/moment_provider.h"
#include "features/moments/widgets/comment_emoji_panel.h"
#include "features/moments/widgets/comment_list_view.h"
#include "features/moments/widgets/like_burst.h"
#include "features/moments/widgets/moment_media_view.h"
#include "features/moments/widgets/moment_menu_actions.h"
#include "features/moments/widgets/moment_palette.h"
#include "features/moments/widgets/moment_stats_row.h"
#include "features/moments/widgets/moment_topic_chips.h"
#include "features/moments/widgets/moment_video_player.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/plain_text_view.h"
#include "shared/widgets/progress_ring.h"

#include <QPointer>
#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirune {

namespace {

// QColor::name() gives #rrggbb, so an alpha value in the colour is dropped here. A later
// setStyleSheet on the label replaces this colour, as the comment badge does.
QLabel *detailLabel(const QString &text, double size, int weight, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText); // names and times come from other users
    l->setFont(theme::appFont(size, weight));
    l->setStyleSheet(QStringLiteral("color:%1;").arg(color.name()));
    return l;
}

// The send control: a send glyph, or a small spinner while sending.
class CommentSendButton final : public QAbstractButton {
public:
    explicit CommentSendButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("sendButton"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }
    // Plain data with no repaint of its own: whoever changes it must also call update(), as
    // _updateSendButton does.
    bool sending = false;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QColor accent = MomentPalette::of(false).accent;
        // Both drawings are centred in the 40 px square: 11 + 18 + 11 for the ring and 9 + 22 + 9
        // for the glyph.
        if (sending) ProgressRing::paint(p, QRectF(11, 11, 18, 18), accent, 2);
        else LineIcons::paint(p, LineIcon::send, QRectF(9, 9, 22, 22), accent);
    }
};

// Clicks go through: it only draws the heart burst.
class HeartOverlay final : public QWidget {
public:
    // The page is passed twice, as the parent that owns this widget and as the source of the
    // animation value. The raw pointer therefore stays valid for as long as the overlay exists.
    explicit HeartOverlay(const MomentDetailPage *page, QWidget *parent) : QWidget(parent), _page(page) {
        setObjectName(QStringLiteral("likeAnimationOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Written by the page's tick before each repaint; paintEvent only reads it.
    qint64 elapsedMs = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        // There is no value before a burst starts or after it ends, so a stray repaint in those
        // times draws nothing.
        const auto value = _page->likeAnimationValue();
        if (!value) return;
        QPainter p(this);
        LikeBurst::paint(p, QRectF(rect()).center(), LikeBurst::kPageSize, LikeBurst::scale(*value),
                         LikeBurst::pageOpacity(*value), elapsedMs);
    }

private:
    const MomentDetailPage *_page;
};

// The avatar and name block, which opens the author's profile.
class AuthorBlock final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onTap;

protected:
    // Fires on release, and only while the pointer is still inside the block, so dragging off it
    // before letting go cancels the tap.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
    }
};

// The three-dot glyph: a pointer going down on it opens the menu.
class MoreGlyph final : public QWidget {
public:
    explicit MoreGlyph(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("moreButton"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }
    // Receives the global position of the press, which the page uses to place the menu.
    std::function<void(QPoint)> onPress;
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        LineIcons::paint(p, LineIcon::moreHoriz, QRectF(8, 8, 24, 24), color);
    }
    // The event stays accepted because the base handler is not called. It does not climb to the
    // content widget, so this press neither closes the emoji panel nor drops the field's focus.
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && onPress) onPress(event->globalPosition().toPoint());
    }
};

} // namespace

// The parameter is moved into _moment, so the like fields must read _moment and not the emptied
// parameter. That works because _moment is declared before them in the class, and members are
// initialised in declaration order.
MomentDetailPage::MomentDetailPage(Moment moment, bool showComments, bool isDesktop, QWidget *parent)
    : QWidget(parent), _moment(std::move(moment)), _showComments(showComments), _isDesktop(isDesktop),
      _isLiked(_moment.isLiked), _likeCount(_moment.likeCount) {
    setObjectName(QStringLiteral("momentDetailPage"));
    setAutoFillBackground(true);
    // The page needs a current container at construction, since the notifier is looked up through
    // it.
    AppContainer *c = AppContainer::current();
    Q_ASSERT(c);
    _notifier = c->read(momentProvider);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    if (!_isDesktop) {
        auto *bar = new PageTopBar(LineIcon::back, this);
        i18n::LiveTexts::of(this)->bindTo(bar, QStringLiteral("moment_detail"), &PageTopBar::setTitle);
        bar->onLeading = [this] { _close(); };
        root->addWidget(bar);
    }
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("momentDetailScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _content = new QWidget;
    auto *col = new QVBoxLayout(_content);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);
    col->addWidget(_buildMomentContent());
    col->addWidget(_buildCommentSection());
    // The stretch takes the spare height, so a short moment stays at the top of the viewport
    // instead of being spread over it.
    col->addStretch(1);
    _scroll->setWidget(_content);
    root->addWidget(_scroll, 1);
    // _scroll must exist by now: this call installs the page as the field's event filter, and
    // eventFilter reads _scroll->viewport() for the field's events too.
    root->addWidget(_buildCommentInput());
    _emojiArea = makeCommentEmojiPanel(this, kEmojiPanelHeight, [this](const QString &emoji) { insertEmoji(emoji); });
    _emojiArea->setObjectName(QStringLiteral("emojiPanelArea"));
    // A height of 0 is what closed means for this area. It is never hidden, and _setEmojiPanelOpen
    // moves its height between 0 and 260.
    _emojiArea->setFixedHeight(0);
    root->addWidget(_emojiArea);

    // Presses that child widgets ignore climb to their parents, so watching these two is enough to
    // notice a tap on empty space or on plain labels.
    _content->installEventFilter(this);
    _scroll->viewport()->installEventFilter(this);
    _heartOverlay = new HeartOverlay(this, this);
    _heartOverlay->hide();

    connect(_notifier.get(), &MomentNotifier::stateChanged, this, [this] { _updateStats(); });
    // The row and the comment widgets exist from here on, so the first values can be written. The
    // comment section starts in its loading state because _isLoadingComments is initially true.
    _updateStats();
    _updateCommentSection();
    // The task is not kept. The coroutine carries its own guarded pointer, so the page may be
    // destroyed while the request is still running.
    _loadComments(QPointer<MomentDetailPage>(this));
}

MomentDetailPage::~MomentDetailPage() = default;

// Builds the upper half from _moment and sets _stats, which _updateStats needs. Colours are read
// from the palette once, while building.
QWidget *MomentDetailPage::_buildMomentContent() {
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("momentContent"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *author = new AuthorBlock(box);
    author->setObjectName(QStringLiteral("authorBlock"));
    auto *authorRow = new QHBoxLayout(author);
    authorRow->setContentsMargins(0, 0, 0, 0);
    authorRow->setSpacing(10);
    AvatarSpec spec;
    spec.name = _moment.userName;
    spec.imageUrl = _moment.userAvatar.value_or(QString());
    spec.colorId = _moment.userId;
    spec.size = 48;
    authorRow->addWidget(new AvatarWidget(spec, author));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(detailLabel(_moment.userName, 16, QFont::DemiBold, pal.text, author));
    QLabel *when = detailLabel(_moment.timeAgo(), 12, QFont::Normal, pal.secondary, author);
    // The relative time is computed text rather than a translation key, so it is worked out again
    // on each language change. The listener is not tied to the label's lifetime, hence the guarded
    // pointer.
    i18n::LiveTexts::of(this)->onChange([this, when = QPointer<QLabel>(when)] {
        if (when) when->setText(_moment.timeAgo());
    });
    names->addWidget(when);
    authorRow->addLayout(names);
    author->onTap = [this] { _openUserProfile(_moment.userId); };
    header->addWidget(author);
    header->addStretch(1);
    auto *more = new MoreGlyph(box);
    more->color = pal.secondary;
    more->onPress = [this](QPoint global) { _showDetailPopupMenu(global); };
    // Top alignment keeps the 40 px glyph level with the upper edge of the taller 48 px avatar.
    header->addWidget(more, 0, Qt::AlignTop);
    col->addLayout(header);

    // An empty text gets no view at all, which also avoids a second 12 px gap in the column.
    if (!_moment.content.isEmpty()) {
        auto *text = new PlainTextView(box);
        text->setObjectName(QStringLiteral("momentText"));
        text->setTextFont(theme::appFont(16));
        text->setText(_moment.content);
        col->addWidget(text);
    }
    // One of three outcomes: a video gets an inline player, other media get the picture view with
    // a tap handler, and mode none adds nothing. The video branch takes media().first(), so it
    // relies on the list holding at least one entry.
    if (MomentMediaView::modeOf(_moment) == MomentMediaView::Mode::video) {
        // The video plays in place.
        std::optional<QString> thumb;
        // A missing thumbnail and an empty one are treated alike: thumb stays unset and no URL is
        // built from it.
        if (_moment.videoThumbnail && !_moment.videoThumbnail->isEmpty())
            thumb = ApiConfig::getMediaUrl(*_moment.videoThumbnail);
        col->addWidget(new MomentVideoPlayer(ApiConfig::getMediaUrl(_moment.media().first()), thumb, box));
    } else if (MomentMediaView::modeOf(_moment) != MomentMediaView::Mode::none) {
        auto *media = new MomentMediaView(_moment, box);
        media->onPictureTapped = [this](int index) { _openImagePreview(index); };
        col->addWidget(media);
    }
    if (!_moment.topicNames().isEmpty()) col->addWidget(new MomentTopicChips(_moment.topicNames(), box));
    _stats = new MomentStatsRow(box);
    _stats->onLike = [this] { _onLikeTapped(); };
    col->addWidget(_stats);
    return box;
}

QWidget *MomentDetailPage::_buildCommentSection() {
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("commentSection"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto *glyph = new QLabel(box);
    // The pixmap is rendered for the page's pixel ratio at this moment, so that an 18 px glyph
    // stays sharp on a scaled display.
    glyph->setPixmap(LineIcons::pixmap(LineIcon::chatBubble, 18, pal.text, devicePixelRatioF()));
    heading->addWidget(glyph);
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    QLabel *title = detailLabel(QString(), 16, QFont::DemiBold, pal.text, box);
    texts->bindTo(title, QStringLiteral("comment"), &QLabel::setText);
    heading->addWidget(title);
    _badge = detailLabel(QStringLiteral("0"), 12, QFont::Normal, pal.secondary, box);
    _badge->setObjectName(QStringLiteral("commentBadge"));
    // This replaces the style sheet set by detailLabel, so the text colour has to be given again
    // next to the badge's background.
    _badge->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:9px;padding:1px 7px;")
                              .arg(pal.secondary.name(), pal.placeholder.name()));
    heading->addWidget(_badge);
    heading->addStretch(1);
    col->addLayout(heading);

    // The spinner, the empty notice and the list share this column. _updateCommentSection shows
    // exactly one of them at a time.
    _commentsLoading = new ProgressRing(24, pal.secondary, 2.5, box);
    _commentsLoading->setObjectName(QStringLiteral("commentsLoading"));
    col->addWidget(_commentsLoading, 0, Qt::AlignHCenter);

    _commentsEmpty = new QWidget(box);
    _commentsEmpty->setObjectName(QStringLiteral("commentsEmpty"));
    auto *empty = new QVBoxLayout(_commentsEmpty);
    empty->setSpacing(6);
    auto *bigGlyph = new QLabel(_commentsEmpty);
    bigGlyph->setPixmap(LineIcons::pixmap(LineIcon::chatBubble, 48, pal.faint, devicePixelRatioF()));
    empty->addWidget(bigGlyph, 0, Qt::AlignHCenter);
    QLabel *none = detailLabel(QString(), 15, QFont::Normal, pal.secondary, _commentsEmpty);
    texts->bindTo(none, QStringLiteral("no_comments"), &QLabel::setText);
    empty->addWidget(none, 0, Qt::AlignHCenter);
    QLabel *first = detailLabel(QString(), 13, QFont::Normal, pal.faint, _commentsEmpty);
    texts->bindTo(first, QStringLiteral("moment_be_first_to_comment"), &QLabel::setText);
    empty->addWidget(first, 0, Qt::AlignHCenter);
    col->addWidget(_commentsEmpty);

    _commentList = new CommentListView(box);
    _commentList->onUserTap = [this](const QString &userId) { _openUserProfile(userId); };
    col->addWidget(_commentList);
    return box;
}

QWidget *MomentDetailPage::_buildCommentInput() {
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("commentComposer"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    _emojiToggle = new IconButton(LineIcon::face, bar);
    _emojiToggle->setObjectName(QStringLiteral("emojiToggle"));
    _emojiToggle->setIconColor(pal.secondary);
    connect(_emojiToggle, &QAbstractButton::clicked, this, [this] { _toggleEmojiPanel(); });
    row->addWidget(_emojiToggle);
    _field = new QLineEdit(bar);
    _field->setObjectName(QStringLiteral("commentField"));
    i18n::LiveTexts::of(this)->bindTo(_field, QStringLiteral("write_comment"), &QLineEdit::setPlaceholderText);
    _field->setFont(theme::appFont(15));
    // Lets eventFilter close the emoji panel when the user clicks into the field to type.
    _field->installEventFilter(this);
    row->addWidget(_field, 1);
    auto *send = new CommentSendButton(bar);
    // Kept as a QWidget pointer because the button's class is local to this source.
    // _updateSendButton casts it back, so nothing else may be stored there.
    _sendButton = send;
    connect(send, &QAbstractButton::clicked, this, [this] { _sendComment(); });
    row->addWidget(send);
    return bar;
}

// Acts on the first show only, so a page that is hidden and shown again does not pull the focus
// back to the field.
void MomentDetailPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_started) return;
    _started = true;
    if (!_showComments) return;
    QPointer<MomentDetailPage> self(this);
    // The focus is set from a posted call, after this event has been handled. The page could be
    // destroyed before the call runs, so it goes through a guarded pointer.
    scheduler().post([self] {
        if (self) self->_field->setFocus(Qt::OtherFocusReason);
    });
}

void MomentDetailPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The overlay lies over the page outside the layout, so its size has to follow by hand.
    _heartOverlay->setGeometry(rect());
}

// Only observes: the base call returns false, so the press still reaches the widget it was meant
// for.
bool MomentDetailPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _field && event->type() == QEvent::MouseButtonPress) {
        if (_showEmojiPicker) _setEmojiPanelOpen(false);
    } else if ((watched == _content || watched == _scroll->viewport()) && event->type() == QEvent::MouseButtonPress) {
        // A tap that no control took: close the emoji panel, drop the focus.
        if (_showEmojiPicker) _setEmojiPanelOpen(false);
        _field->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- stats and likes

void MomentDetailPage::_updateStats() {
    // The feed's entry wins when the moment is in the loaded feed, because other views change it
    // too. Otherwise the page's own like fields are used with the comment and share counts the
    // moment came with. The badge in the comments heading is separate and counts the loaded list.
    MomentStatsRow::Values v;
    if (const Moment *inFeed = _notifier->state().find(_moment.id)) {
        v = {inFeed->isLiked, inFeed->likeCount, inFeed->commentCount, inFeed->shareCount};
    } else {
        v = {_isLiked, _likeCount, _moment.commentCount, _moment.shareCount};
    }
    _stats->setValues(v);
    // Runs on every feed change, so the row stays disabled as long as a like is still waiting for
    // its answer.
    _stats->setLikeEnabled(!_isLiking);
}

std::optional<double> MomentDetailPage::likeAnimationValue() const {
    // The start time doubles as the running flag: it is set by _showHeart and cleared when the
    // burst ends.
    if (!_heartStartMs) return std::nullopt;
    return LikeBurst::value(scheduler().nowMs() - *_heartStartMs, LikeBurst::kPageGrowMs);
}

void MomentDetailPage::_onLikeTapped() {
    if (_isLiking) return;
    HapticFeedback::selection();
    // Read before anything is toggled, because the feed's change signal updates the row and would
    // overwrite the old value.
    const bool wasLiked = _stats->values().liked;
    _isLiking = true;
    _updateStats();
    // A moment in the feed is toggled there and needs no waiting, so the busy flag is released in
    // the same call. One outside the feed takes the coroutine below, which releases the flag when
    // the answer arrives.
    if (_notifier->state().find(_moment.id)) {
        _notifier->toggleLike(_moment.id); // the row follows the feed, which flips at once
        if (!wasLiked) _showHeart();
        _isLiking = false;
        _updateStats();
        return;
    }
    _confirmedLike(QPointer<MomentDetailPage>(this), wasLiked);
}

QCoro::Task<void> MomentDetailPage::_confirmedLike(QPointer<MomentDetailPage> self, bool wasLiked) {
    // The state sent with the request is kept, so that the answer can be compared with it
    // afterwards.
    const bool given = self->_isLiked;
    // Local copies of the notifier and the id stay valid across the await even if the page goes
    // away meanwhile.
    auto feed = self->_notifier;
    const QString id = self->_moment.id;
    const bool answer = co_await feed->toggleLikeWithState(id, given);
    if (!self) co_return;
    // The count moves only if the state really changed. From unliked with 5 likes, an answer of
    // true gives 6 and an answer of false leaves 5; from liked with 6, false gives 5.
    if (answer != given) self->_likeCount += answer ? 1 : -1;
    self->_isLiked = answer;
    // Here the heart waits for the answer, so a like that did not take effect shows no burst.
    if (!wasLiked && answer) self->_showHeart();
    self->_isLiking = false;
    self->_updateStats();
}

void MomentDetailPage::_showHeart() {
    // Set before the timers start, since both the tick and likeAnimationValue calculate from it.
    _heartStartMs = scheduler().nowMs();
    _heartOverlay->raise();
    _heartOverlay->show();
    // About 60 repaints a second. The cast holds because the constructor stores a HeartOverlay in
    // this field.
    _heartTick = scheduler().periodic(16, [this] {
        static_cast<HeartOverlay *>(_heartOverlay)->elapsedMs = scheduler().nowMs() - *_heartStartMs;
        _heartOverlay->update();
    });
    _heartEnd = scheduler().singleShot(LikeBurst::kShownMs, [this] {
        _heartStartMs.reset();
        // The tick dereferences the start time that was just cleared, so it has to stop in the
        // same callback.
        _heartTick.cancel();
        _heartOverlay->hide();
    });
    _heartOverlay->update();
}

// ---------------------------------------------------------------- comments

QCoro::Task<void> MomentDetailPage::_loadComments(QPointer<MomentDetailPage> self) {
    self->_isLoadingComments = true;
    auto feed = self->_notifier;
    const QString id = self->_moment.id;
    const QList<Comment> comments = co_await feed->getComments(id);
    if (!self) co_return;
    // The answer replaces the whole list. An empty answer is a normal result and leads to the
    // empty notice.
    self->_comments = comments;
    self->_isLoadingComments = false;
    self->_updateCommentSection();
}

void MomentDetailPage::_updateCommentSection() {
    // Shows 0 while the first load is running, because the list is still empty then.
    _badge->setText(QString::number(_comments.size()));
    _commentsLoading->setVisible(_isLoadingComments);
    _commentsEmpty->setVisible(!_isLoadingComments && _comments.isEmpty());
    _commentList->setVisible(!_isLoadingComments && !_comments.isEmpty());
    // The list is also filled while hidden, so it is never out of step with _comments when it
    // becomes visible.
    _commentList->setComments(_comments);
}

void MomentDetailPage::_updateSendButton() {
    static_cast<CommentSendButton *>(_sendButton)->sending = _isSending;
    _sendButton->update();
}

// The field is emptied at once and the text travels on in the coroutine, which can put it back.
// The busy flag blocks a second send until the first has been answered.
void MomentDetailPage::_sendComment() {
    const QString text = _field->text();
    if (text.isEmpty() || _isSending) return; // blanks count as text
    HapticFeedback::medium();
    _isSending = true;
    _updateSendButton();
    _field->clear();
    _runSend(QPointer<MomentDetailPage>(this), text);
}

QCoro::Task<void> MomentDetailPage::_runSend(QPointer<MomentDetailPage> self, QString text) {
    // The text parameter is taken by value on purpose: the caller's local string is gone by the
    // time the await resumes.
    auto feed = self->_notifier;
    const QString id = self->_moment.id;
    const std::optional<Comment> comment = co_await feed->addComment(id, text);
    if (!self) co_return;
    // Cleared before the result is looked at, so the button becomes usable again after success and
    // failure alike.
    self->_isSending = false;
    self->_updateSendButton();
    if (!comment) {
        // A failed comment goes back into the field, so the user can send it again without
        // retyping.
        self->_field->setText(text);
        ui::MessageBar::show(self, i18n::currentTexts().get(u"moment_comment_failed"), {.durationMs = 4000});
        co_return;
    }
    // The new comment goes to the top of the list, and the badge grows by one through the update
    // below.
    self->_comments.prepend(*comment);
    self->_updateCommentSection();
    self->_field->clearFocus();
}

void MomentDetailPage::insertEmoji(const QString &emoji) {
    // QLineEdit reports -1 when nothing is selected, which picks the second branch below.
    const int start = _field->selectionStart();
    QString text = _field->text();
    int caret;
    if (start >= 0) {
        text.replace(start, _field->selectedText().size(), emoji);
        // Sizes count UTF-16 units. With "bc" selected in "abcd" and an emoji of two units, start
        // is 1, the text becomes "a", emoji, "d", and the caret lands at 3, just before the "d".
        caret = start + int(emoji.size());
    } else {
        // A field without focus whose caret is at 0 counts as untouched, so the emoji is appended.
        // In other cases it goes in at the caret.
        const int at = _field->hasFocus() || _field->cursorPosition() > 0 ? _field->cursorPosition() : int(text.size());
        text.insert(at, emoji);
        caret = at + int(emoji.size());
    }
    _field->setText(text);
    // setText moves the caret to the end of the text, so the wanted position has to be restored
    // after it.
    _field->setCursorPosition(caret);
}

void MomentDetailPage::_toggleEmojiPanel() {
    // Opening drops the field's focus first; closing leaves the focus as it is.
    if (!_showEmojiPicker) _field->clearFocus();
    _setEmojiPanelOpen(!_showEmojiPicker);
}

void MomentDetailPage::_setEmojiPanelOpen(bool open) {
    _showEmojiPicker = open;
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    _emojiToggle->setIconColor(open ? pal.accent : pal.secondary);
    _emojiToggle->setLineIcon(open ? LineIcon::keyboard : LineIcon::face);
    // The animation starts from the present height, not from a fixed end. A panel reversed at 100
    // px therefore shrinks from 100 instead of jumping to 260.
    const int from = _emojiArea->height();
    const int to = open ? kEmojiPanelHeight : 0;
    _emojiAnimationStart = scheduler().nowMs();
    _emojiAnimation = scheduler().periodic(16, [this, from, to] {
        // Progress comes from the clock, so late ticks do not slow the movement: t is 0.5 after
        // 125 ms and stays at 1 from 250 ms on, where the panel stops at its target.
        const double t = std::clamp(double(scheduler().nowMs() - _emojiAnimationStart) / 250.0, 0.0, 1.0);
        _emojiArea->setFixedHeight(from + int((to - from) * ui::curves::easeOutCubic(t)));
        if (t >= 1.0) _emojiAnimation.cancel();
    });
}

// ---------------------------------------------------------------- navigation and menu

void MomentDetailPage::_openUserProfile(const QString &userId) { MomentNavigation::openUserProfile(this, userId); }

// The index is a position in the same media() list that is handed over with it.
void MomentDetailPage::_openImagePreview(int index) {
    (void)MomentNavigation::openImagePreview(this, _moment.media(), index);
}

void MomentDetailPage::_showDetailPopupMenu(QPoint globalPos) {
    HapticFeedback::medium();
    _runMenu(QPointer<MomentDetailPage>(this), globalPos);
}

QCoro::Task<void> MomentDetailPage::_runMenu(QPointer<MomentDetailPage> self, QPoint globalPos) {
    const bool dark = theme::AppTheme::isDark();
    // The moment and the theme are copied before the first wait, so the menu and the chosen action
    // work on the same data whatever happens to the page.
    const Moment moment = self->_moment;
    const std::optional<QString> action = co_await MomentMenuActions::showMenu(self, globalPos, moment, dark);
    // No action means there is nothing to run. The page is checked again after the action itself,
    // which waits a second time.
    if (!self || !action) co_return;
    auto feed = self->_notifier;
    const std::optional<MomentActionOutcome> outcome = co_await MomentMenuActions::run(self, feed, *action, moment, dark);
    if (!self || !outcome) co_return;
    MomentMenuActions::showOutcome(self, *outcome);
    // Only a successful outcome leaves the page; after a failed one the message is shown and the
    // page stays open.
    if (outcome->success) self->_close();
}

void MomentDetailPage::_close() {
    if (_isDesktop) {
        if (AppContainer *c = AppContainer::current()) desktop::closePanel(*c);
        return;
    }
    ui::Navigator *nav = ui::Navigator::of(this);
    // The menu's action can finish after another page has been pushed on top. Without this test,
    // pop() would remove that page instead of this one.
    if (nav && nav->topPage() == this) nav->pop();
}

} // namespace lirune
