/*
 * Makes the comment composer's lower area as an empty child widget, capped at the given height.
 */
#include "features/moments/widgets/comment_emoji_panel.h"

#include <QWidget>

namespace lirune {

QWidget *makeCommentEmojiPanel(QWidget *parent, int height, std::function<void(const QString &)> onSelected) {
    Q_UNUSED(onSelected);
    auto *area = new QWidget(parent);
    area->setMaximumHeight(height);
    return area;
}

} // namespace lirune
