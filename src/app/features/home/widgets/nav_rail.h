#pragma once

#include "core/i18n/app_language.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

namespace lirune {

class AvatarWidget;
struct User;

// The navigation rail of the desktop home, 68 px wide: the signed-in user's
// avatar (a ring while the me tab is selected), the chats (with the unread
// badge), contacts and square tiles, and the me tile at the bottom. Each tile
// is 52 × 52 with its label as a tooltip above it. Painted; no widget per tile.
class NavRail final : public QWidget {
public:
    static constexpr int kWidth = 68;
    static constexpr int kTile = 52;
    static constexpr int kTileMargin = 4;
    static constexpr int kIcon = 24;
    static constexpr int kAvatar = 36;
    static constexpr int kRing = 2;
    static constexpr int kTop = 28 + 12;
    static constexpr int kBottom = 16;
    static constexpr int kBadgeInset = 8;
    static constexpr int kBadgeMinWidth = 18;

    explicit NavRail(QWidget *parent = nullptr);

    void setSelected(int tab);
    int selected() const { return _selected; }
    // The chats tile's badge: the unread count, none at 0.
    void setUnreadCount(qint64 count);
    // The signed-in user, or none while unknown (no avatar then).
    void setUser(const std::optional<User> &user);
    void setLanguage(i18n::AppLanguage language);

    // A tile or the avatar was clicked: the tab to select.
    std::function<void(int tab)> onTabClicked;

    // Where things are (rail coordinates), for tests and tooltips.
    QRect tileRect(int tab) const;
    QRect avatarRingRect() const;
    AvatarWidget *avatar() const { return _avatar; }
    QString badgeText() const { return badgeText(_unread); }
    QString tileLabel(int tab) const;
    // The badge of a count: nothing at 0 or less, the number up to 99, "99+" from 100.
    static QString badgeText(qint64 count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    int hitTab(const QPoint &pos) const;
    QPixmap icon(int tab, bool active, const QColor &color);
    void placeAvatar();

    AvatarWidget *_avatar = nullptr;
    bool _hasUser = false;
    QString _nickname;
    int _selected = 0;
    int _hovered = -1;
    qint64 _unread = 0;
    i18n::AppLanguage _language;
    QHash<QString, QPixmap> _icons; // tinted icons by asset and colour
};

} // namespace lirune
