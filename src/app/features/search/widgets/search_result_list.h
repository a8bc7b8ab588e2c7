#pragma once

#include "core/i18n/app_localizations.h"
#include "core/ui/virtual_list.h"
#include "features/search/utils/local_search.h"
#include "shared/widgets/list_avatar_pictures.h"

#include <variant>

namespace lirune {

// The rows of the local search: section headers, chat, contact and message
// hits, painted in a virtual list.
class SearchResultList final : public ui::VirtualListAdapter {
public:
    static constexpr int kAvatar = 44;
    static constexpr int kHeaderHeight = 34;
    static constexpr int kRowHeight = 64;
    static constexpr int kMessageRowHeight = 78;

    struct Header {
        QString title;
    };
    using Row = std::variant<Header, ChatItem, ContactItem, MessageSearchHit>;

    explicit SearchResultList(ui::VirtualListView *view);
    ~SearchResultList() override;

    // Chats, contacts and messages under their headers; `query` is highlighted in message texts.
    void setResults(const QList<ChatItem> &chats, const QList<ContactItem> &contacts,
                    const QList<MessageSearchHit> &messages, const QString &query);
    const std::vector<Row> &rows() const { return _rows; }
    void setNow(std::function<Timestamp()> now) { _now = std::move(now); }
    // The language of the headers and the name of an unknown chat; the next
    // setResults uses it.
    void setTexts(const i18n::AppLocalizations &texts) { _texts = texts; }

    // The first text line of a message hit: "sender: text" or the text alone.
    static QString messageLine(const MessageSearchHit &hit);

    int rowCount() const override { return int(_rows.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    int estimatedRowHeight() const override { return kRowHeight; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    void paintAvatarRow(QPainter &p, const QRect &rect, const AvatarSpec &spec, const QString &title,
                        const QString &subtitle, bool hovered) const;
    void paintMessage(QPainter &p, const QRect &rect, const MessageSearchHit &hit, bool hovered) const;

    ui::VirtualListView *_view;
    std::vector<Row> _rows;
    QString _query;
    i18n::AppLocalizations _texts{i18n::AppLanguage(i18n::AppLanguage::zhCN)};
    std::function<Timestamp()> _now;
    mutable ListAvatarPictures _pictures;
};

} // namespace lirune
