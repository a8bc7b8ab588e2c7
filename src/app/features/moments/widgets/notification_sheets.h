#pragma once

#include "core/async/shared_future.h"

#include <QVariant>

class QWidget;

namespace lirune {

// The dialogs of the moment notifications page.
class NotificationSheets {
public:
    // The actions on one of the user's own moments, a bottom sheet with a
    // grab handle: "设为公开" (globe) for a private moment, else "设为私密"
    // (lock); "删除动态" in red; "取消". Answers "visibility" or "delete";
    // an invalid value for "取消" or a dismissal.
    static SharedFuture<QVariant> showMomentActions(QWidget *context, bool isPrivate, bool dark);
    static constexpr int kClearScaleInMs = 200;

    // "清除全部通知" with its warning, "取消" and "清除" in red: true for
    // "清除"; a tap beside it dismisses it. It grows in from its centre.
    static SharedFuture<QVariant> showClearConfirm(QWidget *context, bool dark);
    // "确认删除", "删除后无法恢复，确定要删除吗？", "取消" and "删除" in red.
    static SharedFuture<QVariant> showDeleteConfirm(QWidget *context);
};

} // namespace lirune
