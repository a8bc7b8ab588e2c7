#pragma once

#include "core/async/listeners.h"
#include "features/search/utils/local_search.h"

#include <QWidget>
#include <memory>

class QAbstractButton;

namespace lirune {

class AppContainer;
class ChatListNotifier;
class ContactListNotifier;
class SearchInput;
class SearchResultList;
namespace ui {
class VirtualListView;
}
namespace i18n {
class LiveTexts;
}

// The search of the user's own data on this device: chats and contacts of
// the live lists (by name, pinyin and initials; at most 5 of each) and the
// stored messages holding the text (newest 50). Every change of the text
// searches the messages again; an answer for an older text is dropped.
// On the desktop (`isDesktop`) it sits in the side panel and opens hits in
// the content pane and panel; elsewhere it is the "/search" page.
class SearchPage : public QWidget {
public:
    SearchPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~SearchPage() override;

    bool isDesktop() const { return _isDesktop; }
    SearchInput *searchField() const { return _field; }
    QAbstractButton *cancelButton() const { return _cancel; }
    ui::VirtualListView *list() const { return _view; }
    SearchResultList *results() const { return _rows.get(); }
    const QList<MessageSearchHit> &messageResults() const { return _messageResults; }
    // The text the page shows instead of a list ("搜索聊天、联系人和消息", "无搜索结果"), or empty.
    QString placeholderText() const;

    void openRow(int row);
    void cancel();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onSearchChanged(const QString &text);
    void searchMessages();
    void clearSearch();
    void rebuild();
    void place();
    void leaveForPage();

    AppContainer &_container;
    const bool _isDesktop;
    i18n::LiveTexts *_texts = nullptr;
    std::shared_ptr<ChatListNotifier> _chats;
    std::shared_ptr<ContactListNotifier> _contacts;
    SearchInput *_field = nullptr;
    QAbstractButton *_cancel = nullptr;
    ui::VirtualListView *_view = nullptr;
    std::unique_ptr<SearchResultList> _rows;
    QString _searchQuery;
    QString _lastSearchQuery;
    QList<MessageSearchHit> _messageResults;
    bool _focused = false;
    QMetaObject::Connection _chatsConnection;
    QMetaObject::Connection _contactsConnection;
    Listeners<int, QPoint>::Subscription _clicks;
};

} // namespace lirune
