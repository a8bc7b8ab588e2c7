#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "core/ui/animation.h"
#include "features/contacts/utils/contact_grouping.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace lirune {

class AppContainer;
class AlphabetIndexBar;
class ContactListNotifier;
class ContactRows;
class ContactsEmptyView;
class ContactsLetterBubble;
class IconButton;
class SearchInput;
namespace ui {
class VirtualListView;
}

// The contacts tab: the signed-in user's contacts in sections by the first
// letter of their names (pinyin for Han names, "#" last) with a letter index
// along the right edge, a filter field, and rows to create a group or a
// channel. Presence texts are redrawn every minute while the page is shown.
// A row opens a private chat with the contact; its avatar opens the profile.
//
// On the desktop (`isDesktop`) chats open in the content pane and the add
// button opens the user search in the side panel; elsewhere both push routes.
class ContactsPage : public QWidget {
public:
    static constexpr qint64 kMinuteMs = 60000;
    static constexpr int kBarHeight = 56;
    static constexpr int kBubble = 60;
    static constexpr qint64 kScrollToLetterMs = 200;

    ContactsPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~ContactsPage() override;

    bool isDesktop() const { return _isDesktop; }
    ui::VirtualListView *list() const { return _view; }
    ContactRows *rows() const { return _rows.get(); }
    AlphabetIndexBar *indexBar() const { return _index; }
    SearchInput *filterField() const { return _filter; }
    IconButton *addButton() const { return _add; }
    ContactsEmptyView *emptyView() const { return _empty; }
    std::optional<QString> previewLetter() const { return _previewLetter; }
    bool isMinuteTimerActive() const { return _minuteTimer.isActive(); }
    const QList<ContactSection> &sections() const { return _grouped; }

    void setQuery(const QString &query);
    // Called as the page comes into view (shown) or leaves it (hidden):
    // the minute redraws run only while it is in view.
    void setPageVisible(bool visible);
    bool isPageVisible() const { return _isVisible; }
    void scrollToLetter(const QString &letter);
    void openChat(const ContactItem &contact);
    void openProfile(const ContactItem &contact);
    void openUserSearch();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onListState();
    void regroup();
    void startMinuteTimer();
    void stopMinuteTimer();
    void place();
    void onRowClicked(int row, QPoint pos);

    AppContainer &_container;
    const bool _isDesktop;
    std::shared_ptr<ContactListNotifier> _contacts;
    QString _query;
    // The last grouping and what it was made from.
    QList<ContactItem> _groupedFrom;
    QString _groupedQuery;
    bool _hasGrouping = false;
    QList<ContactSection> _grouped;
    bool _isVisible = true;
    TimerHandle _minuteTimer;
    TimerHandle _firstFrame;
    ui::Animator _scrollAnim;
    qint64 _scrollFrom = 0;
    qint64 _scrollTo = 0;
    std::optional<QString> _previewLetter;
    IconButton *_add = nullptr;
    SearchInput *_filter = nullptr;
    QWidget *_actions = nullptr;
    ui::VirtualListView *_view = nullptr;
    std::unique_ptr<ContactRows> _rows;
    AlphabetIndexBar *_index = nullptr;
    ContactsEmptyView *_empty = nullptr;
    ContactsLetterBubble *_bubble = nullptr;
    QMetaObject::Connection _stateConnection;
    Listeners<int, QPoint>::Subscription _clicks;
};

} // namespace lirune
