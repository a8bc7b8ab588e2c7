#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

class QPainter;

namespace lirune {

enum class ChatListIcon;

// The contacts page without sections: the contacts picture and
// "还没有联系人" with the add hint, or "未找到联系人" while a filter is set.
class ContactsEmptyView final : public QWidget {
public:
    explicit ContactsEmptyView(QWidget *parent = nullptr);
    void setFiltered(bool filtered);
    QString line() const;
    QString hint() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage _picture;
    bool _filtered = false;
};

// The letter bubble in the middle of the page while the index bar is used.
class ContactsLetterBubble final : public QWidget {
public:
    explicit ContactsLetterBubble(QWidget *parent = nullptr);
    void setLetter(const QString &letter);
    QString letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _letter;
};

// A full-width action row: icon and title in the primary colour.
class ContactActionTile final : public QAbstractButton {
public:
    ContactActionTile(ChatListIcon icon, const QString &title, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {240, 52}; }
    // The tile as it looks at rest, painted into `rect` of another painter.
    void paintAt(QPainter &p, const QRect &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatListIcon _icon;
};

// The two action rows under the filter field ("新建群组", "新建频道") and the
// hairline below them.
class ContactActionRows final : public QWidget {
public:
    static constexpr int kTileHeight = 52;
    static constexpr int kHeight = 2 * kTileHeight + 1;
    explicit ContactActionRows(QWidget *parent = nullptr);
    ContactActionTile *groupTile() const { return _group; }
    ContactActionTile *channelTile() const { return _channel; }
    // The rows as they look, painted into `rect` of another painter.
    void paintAt(QPainter &p, const QRect &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ContactActionTile *_group = nullptr;
    ContactActionTile *_channel = nullptr;
};

} // namespace lirune
