#pragma once

#include "core/async/shared_future.h"

#include <QVariant>

class QWidget;

namespace lirune {

// The question before the selected messages are deleted from this device:
// "删除 N 条消息", what it means, "取消" and a red "删除". Answers true for
// "删除", false for "取消", an invalid value when dismissed beside the card.
SharedFuture<QVariant> showDeleteSelectedDialog(QWidget *context, int count);

} // namespace lirune
