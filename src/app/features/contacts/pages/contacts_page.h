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
class ContactActionRows;
class ContactListNotifier;
class ContactRows;
class ContactsEmptyView;
class ContactsLetterBubble;
class ContactsTitleBar;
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
    // The filter field and the action rows below the bar; they scroll with
    // the list, whose rows start below them.
    static constexpr int kFilterTop = kBarHeight + 4;
    static constexpr int kActionsTop = kFilterTop + 36 + 8;
    static constexpr int kHeaderHeight = kActionsTop + 2 * 52 + 1;
    static constexpr int kBubble = 60;
    // The letter index: this far from the right edge, its letters centred on
    // the page above this margin at the bottom (and below the filter field).
    static constexpr int kIndexRight = 2;
    static constexpr int kIndexBottom = 70;
    static constexpr qint64 kScrollToLetterMs = 200;

    ContactsPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~ContactsPage() override;

    bool isDesktop() const { return _isDesktop; }
    ui::VirtualListView *list() const { return _view; }
    ContactRows *rows() const { return _rows.get(); }
    AlphabetIndexBar *indexBar() const { return _index; }
    SearchInput *filterField() const { return _filter; }
    IconButton *addButton() const { return _add; }
    ContactsTitleBar *titleBar() const { return _bar; }
    ContactActionRows *actionRows() const { return _actions; }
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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyOfficial();
    void onListState();
    void regroup();
    void startMinuteTimer();
    void stopMinuteTimer();
    void place();
    void placeHeader();
    void paintUnderBar(QPainter &p, const QRect &area); // in the bar's (the page's) coordinates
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
    ContactActionRows *_actions = nullptr;
    ContactsTitleBar *_bar = nullptr;
    ui::VirtualListView *_view = nullptr;
    std::unique_ptr<ContactRows> _rows;
    AlphabetIndexBar *_index = nullptr;
    ContactsEmptyView *_empty = nullptr;
    ContactsLetterBubble *_bubble = nullptr;
    QMetaObject::Connection _stateConnection;
    Listeners<int, QPoint>::Subscription _clicks;
    Listeners<>::Subscription _scrolled;
    Listeners<>::Subscription _laidOut;
    Listeners<>::Subscription _settingsChanged;
};

} // namespace lirune
