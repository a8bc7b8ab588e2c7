#pragma once

#include "core/async/scheduler.h"
#include "features/moments/widgets/waterfall_moment_card.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QScrollBar;

namespace lirune {

class MomentNotifier;
struct Moment;

namespace ui {
class PullToRefresh;
}

// The feed's scrolling two-column waterfall, painted: no widget per card.
// From top to bottom: a blank as high as the bar lying over it, the grid
// (or, with no moments and no first load running, the empty state), the
// footer ("加载中..." while a next page loads, "— 已加载全部动态 —" once every
// page is there) and a 100 px blank.
//
// It follows the notifier: a change of the ids or their order lays the grid
// out again (cards keep their places when a page is appended), a change of
// one moment repaints its card. Cards are kept as pixmaps while on screen;
// pictures load for cards within 800 px of the view and are decoded at the
// card's display size. Scrolling to within 500 px of the end asks for the
// next page (one request at a time); pulling down at the top refreshes.
class MomentFeedView final : public QAbstractScrollArea {
public:
    static constexpr int kGap = 8;
    static constexpr int kSidePadding = 8;
    static constexpr int kBottomBlank = 100;
    static constexpr int kFooterHeight = 48;
    static constexpr int kPrefetchMargin = 800;
    static constexpr int kPagingDistance = 500;
    static constexpr qint64 kLongPressMs = 500;
    static constexpr qint64 kFadeMs = 150;

    explicit MomentFeedView(std::shared_ptr<MomentNotifier> feed, QWidget *parent = nullptr);
    ~MomentFeedView() override;

    void setDark(bool dark);
    bool isDark() const { return _dark; }
    // The height of what lies over the top of the view (the page's bar).
    void setTopInset(int inset);

    // A card was tapped (not on its heart).
    std::function<void(const Moment &)> onOpen;
    // A card was pressed long (or opened with the context-menu button): the
    // global position of the press.
    std::function<void(const Moment &, QPoint)> onLongPress;

    // ---- inspection (tests, benchmarks)
    int cardCount() const { return int(_cards.size()); }
    QString cardId(int index) const;
    // The card's rectangle in viewport coordinates.
    QRect cardRect(int index) const;
    int cardIndexAt(QPoint viewportPos) const;
    const WaterfallCardGeometry &cardGeometry(int index) const;
    bool isShowingEmptyState() const;
    QString footerText() const;
    // The burst's driving value while the card shows one.
    std::optional<double> burstValue(const QString &momentId) const;
    qint64 contentHeight() const;
    int layoutPasses() const { return _layoutPasses; }
    int cardRepaints() const { return _cardRepaints; }
    int bufferedCards() const { return int(_buffers.size()); }
    ui::PullToRefresh &pullToRefresh() { return *_pull; }
    // Likes a card as a tap on its heart does.
    void tapLike(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Card {
        QString id;
        QRect rect; // content coordinates
        WaterfallCardGeometry geometry;
        std::shared_ptr<const Moment> moment;
        QString coverUrl;   // empty: no cover
        QSize coverPx;      // the cover's decode size on this screen
        QString coverKey;   // its key in the picture cache
    };
    struct Burst {
        qint64 startMs = 0;
        TimerHandle end;
    };

    void relayout();
    void setCover(Card &card) const;
    void onMomentChanged(const QString &id);
    void onStateChanged();
    void updateScrollRange();
    void checkPaging();
    int gridTop() const;
    int gridWidth() const;
    qint64 footerTop() const;
    // Visible cards (viewport ∩ content, widened by margin), in index order.
    std::vector<int> cardsIn(int top, int bottom) const;
    QPixmap buffer(int index);
    WaterfallCardVisuals visuals(const Card &card) const;
    bool animates(const Card &card) const;
    void requestPictures(int top, int bottom);
    void loadCover(QString url, QSize px, QString key);
    void loadAvatar(QString url);
    void repaintCard(const QString &id);
    void updateTick();
    void pressLong();
    void like(int index);
    void paintEmptyState(QPainter &p, const QRect &area);
    void paintFooter(QPainter &p, int top);

    std::shared_ptr<MomentNotifier> _feed;
    bool _dark = false;
    int _topInset = 70;
    int _layoutWidth = -1;
    std::vector<Card> _cards;
    QHash<QString, int> _indexOf;
    std::vector<std::vector<int>> _columns; // card indexes per column, top to bottom
    int _gridHeight = 0;
    bool _showGrid = false;
    QString _footer;
    QHash<QString, QPixmap> _buffers;              // card id → painted card
    QHash<QString, qint64> _coverShownAt;          // card id → when its cover arrived (fade)
    QSet<QString> _coverLoads;                     // picture keys loading
    QSet<QString> _avatarLoads;                    // avatar URLs resolving
    std::map<QString, Burst> _bursts;
    TimerHandle _tick;
    bool _pagingFlag = false;
    std::unique_ptr<ui::PullToRefresh> _pull;
    // pointer gestures
    int _pressIndex = -1;
    QPoint _pressPos;
    QPoint _pressGlobal;
    bool _pressAtTop = false;
    bool _pulling = false;
    bool _longPressed = false;
    TimerHandle _longPress;
    QScrollBar *_overlayBar = nullptr; // thin, over the cards
    int _layoutPasses = 0;
    int _cardRepaints = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune
