#pragma once

#include "features/moments/providers/moment.h"

#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

namespace lirune {

// The comment tiles of the detail page, painted in one view: each tile has
// the commenter's avatar (36 px) and name, which open the commenter's
// profile, the comment's relative time, its text, and a row with an outline
// heart (and the like count when above 0) and "回复", both inert.
class CommentListView final : public QWidget {
public:
    static constexpr int kAvatarSize = 36;

    explicit CommentListView(QWidget *parent = nullptr);
    ~CommentListView() override;

    void setComments(const QList<Comment> &comments);
    const QList<Comment> &comments() const { return _comments; }

    // Areas of tile i (widget coordinates).
    QRect tileRect(int index) const;
    QRect avatarRect(int index) const;
    QRect nameRect(int index) const;
    QRect replyRect(int index) const;

    std::function<void(const QString &userId)> onUserTap;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Tile {
        int top = 0;
        int height = 0;
        QStringList lines;
    };
    QList<Tile> layoutAt(int width) const;
    const QList<Tile> &tiles() const;
    void loadAvatars();

    QList<Comment> _comments;
    mutable QList<Tile> _tiles;
    mutable int _tilesWidth = -1;
    QSet<QString> _avatarLoads;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune
