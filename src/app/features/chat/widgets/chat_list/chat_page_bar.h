#pragma once

#include "shared/widgets/chat_list_icons.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace lirune {

class ProgressRing;

// A small painted button of the chat list page: an icon, or a text pill.
class ChatBarButton final : public QAbstractButton {
public:
    ChatBarButton(ChatListIcon icon, QWidget *parent = nullptr);
    explicit ChatBarButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    void setIconColor(const QColor &color) { _color = color; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _hasIcon;
    ChatListIcon _icon = ChatListIcon::plusCircle;
    QColor _color;
};

// The top bar of the chat list page, 56 px: the title in the middle (a
// refreshing ring and text while the list loads), the edit pill at the left
// (not on the desktop) and the "+" and compose buttons in a pill at the right.
// It lies over the list, which scrolls under it: what is under the bar shows
// through, blurred and veiled in the page's colour.
class ChatPageBar final : public QWidget {
public:
    static constexpr int kHeight = 56;
    static constexpr int kVeilAlpha = 204; // the page's colour over the blur, 80 %
    ChatPageBar(bool isDesktop, QWidget *parent = nullptr);
    // Paints what lies under the bar, in the bar's coordinates.
    using Backdrop = std::function<void(QPainter &, const QRect &)>;
    void setBackdrop(Backdrop paintBehind) { _backdrop = std::move(paintBehind); }

    void setTitle(const QString &text, bool refreshing);
    QString title() const { return _title; }
    bool isRefreshing() const { return _refreshing; }
    ChatBarButton *editButton() const { return _edit; }
    ChatBarButton *createButton() const { return _create; }
    ChatBarButton *composeButton() const { return _compose; }
    // Edit mode: the trailing pill gives way to `trailing` (the select-all text).
    void setTrailingText(const QString &text);
    ChatBarButton *trailingTextButton() const { return _trailingText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QString _title;
    bool _refreshing = false;
    ChatBarButton *_edit = nullptr;
    ChatBarButton *_create = nullptr;
    ChatBarButton *_compose = nullptr;
    ChatBarButton *_trailingText = nullptr;
    ProgressRing *_ring = nullptr;
    Backdrop _backdrop;
};

// The search field under the bar: a rounded box with a magnifier and "搜索";
// a click opens the search.
class ChatSearchField final : public QAbstractButton {
public:
    static constexpr int kHeight = 36;
    explicit ChatSearchField(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {240, kHeight}; }
    // The field as it looks, painted into `rect` of another painter.
    void paintAt(QPainter &p, const QRect &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The empty list: the chats picture in the accent blue and "暂无聊天".
class ChatListEmptyView final : public QWidget {
public:
    explicit ChatListEmptyView(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QImage _picture;
};

} // namespace lirune
