#pragma once

#include "core/async/shared_future.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace lirune {

// The question before a message is pinned, with its checkbox row: in a
// private chat "我和 <name> 都置顶" (checked at first), elsewhere "通知所有成员"
// (unchecked). Answers true for "置顶", false for "取消" and an invalid value
// when dismissed by a click beside it. The checkbox stays in the dialog.
SharedFuture<QVariant> showPinConfirmDialog(QWidget *context, bool privateChat, const QString &peerName);

} // namespace lirune
