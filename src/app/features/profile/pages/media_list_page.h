#pragma once

#include "core/async/listeners.h"
#include "core/services/api/models/chat_media.h"
#include "core/ui/virtual_list.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace lirune {

class AppContainer;
class ProgressRing;
namespace platform {
class MediaPlayer;
}

// The items of one kind shared in a chat, page by page while the user
// scrolls: "media" a grid of three columns (videos with a play badge and
// their length), "file" one card per file, "link" one card per item holding
// each address of its text, "voice" one card per note with play and stop.
// Pictures open the image viewer, videos the video player; a link or a
// file's address goes to the clipboard.
class MediaListPage final : public QWidget, private ui::VirtualListAdapter {
public:
    static constexpr int kPageSize = 20;
    static constexpr int kLoadMoreDistance = 200;
    static constexpr int kGridDecode = 360;

    // titleKey: the key of the list's title ("files" ...); its empty line is "media_empty_" + titleKey.
    MediaListPage(QString chatId, QString titleKey, QString type, QWidget *parent = nullptr);
    ~MediaListPage() override;

    const QList<ChatMediaItem> &items() const { return _items; }
    bool isLoading() const { return _isLoading; }
    bool hasMore() const { return _hasMore; }
    qint64 page() const { return _page; }
    const std::optional<QString> &playingId() const { return _playingId; }
    bool isPlaying() const { return _isPlaying; }
    QString emptyText() const;
    ui::VirtualListView *list() const { return _list; }

    QCoro::Task<void> loadData();
    QCoro::Task<void> loadMore();
    // Taps (tests run them too).
    void openMediaPreview(const ChatMediaItem &item);
    void openUrl(const QString &url);
    void downloadFile(const ChatMediaItem &item);
    void playVoice(const ChatMediaItem &item);

private:
    bool _isGrid() const;
    void _onScroll();
    // Shows the rows as they are now; `anchor` (taken before they changed) keeps the view in place.
    void _refresh(const ui::VirtualListView::Anchor &anchor = {});
    void _onClick(int row, QPoint pos);
    int rowCount() const override;
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;
    int estimatedRowHeight() const override { return 72; }
    void _paintGridCell(QPainter &p, const ChatMediaItem &item, const QRectF &cell) const;
    void _paintCard(QPainter &p, const QRectF &card) const;

    AppContainer *_container;
    QString _chatId;
    QString _titleKey;
    QString _type;
    QList<ChatMediaItem> _items;
    bool _isLoading = true;
    bool _hasMore = true;
    qint64 _page = 1;
    std::unique_ptr<platform::MediaPlayer> _player;
    std::optional<QString> _playingId;
    bool _isPlaying = false;
    ui::VirtualListView *_list;
    ProgressRing *_ring;
    QWidget *_empty;
    QLabel *_emptyText;
    Listeners<int, QPoint>::Subscription _clicks;
    mutable QSet<QString> _requested; // grid pictures asked for
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune
