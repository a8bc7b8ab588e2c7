#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lirune {

// The area under the comment composer that holds the emoji panel; each emoji
// picked there is handed to onSelected.
//
// SCAFFOLDING: the emoji panel itself comes with the conversation screen's
// composer; until it lands the area opens and closes empty.
QWidget *makeCommentEmojiPanel(QWidget *parent, int height, std::function<void(const QString &)> onSelected);

} // namespace lirune
