#pragma once

#include "core/async/listeners.h"
#include "core/di/app_container.h"
#include "core/ui/animation.h"

#include <QWidget>
#include <memory>

class QAbstractButton;

namespace lirune {

class AnnouncementFeedRows;
class IconButton;
class MessageListNotifier;
struct MessageItem;
namespace ui {
class VirtualListView;
}

// The official announcement channel as a read-only feed of cards, oldest at
// the top, with day dividers, a view figure per card, a sheet of options on
// a long press (right click), an about sheet, and a button back to the top
// once the feed is scrolled past 300 px. It shows what the channel's message
// list holds and what arrives while it is open.
class OfficialAnnouncementPage : public QWidget {
public:
    static constexpr int kBarHeight = 56;
    static constexpr int kTopButton = 44;
    static constexpr qint64 kScrollToTopMs = 300;

    OfficialAnnouncementPage(AppContainer &container, QString channelId, QString name, QWidget *parent = nullptr);
    ~OfficialAnnouncementPage() override;

    const QString &channelId() const { return _channelId; }
    ui::VirtualListView *feed() const { return _view; }
    AnnouncementFeedRows *rows() const { return _rows.get(); }
    QAbstractButton *scrollToTopButton() const { return _top; }
    bool showsScrollToTop() const { return _showScrollToTop; }

    void scrollToTop();
    void showMessageOptions(const MessageItem &message);
    void showAbout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onScroll();
    void onMessages();
    void place();

    QString _channelId;
    QString _name;
    FamilyRef<MessageListNotifier> _messages;
    IconButton *_back = nullptr;
    IconButton *_info = nullptr;
    QAbstractButton *_top = nullptr;
    ui::VirtualListView *_view = nullptr;
    std::unique_ptr<AnnouncementFeedRows> _rows;
    bool _showScrollToTop = false;
    ui::Animator _scrollAnim;
    qint64 _scrollFrom = 0;
    QMetaObject::Connection _stateConnection;
    Listeners<>::Subscription _scrolled;
    Listeners<int, QPoint>::Subscription _menus;
};

} // namespace lirune
