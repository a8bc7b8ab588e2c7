#include "features/moments/widgets/moment_menu_actions.h"

#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_host.h"
#include "features/moments/providers/moment_notifier.h"
#include "features/moments/utils/moment_owner.h"
#include "features/moments/widgets/glass_popup_menu.h"
#include "features/moments/widgets/moment_report_dialog.h"

#include <QPointer>

namespace lirune {

QCoro::Task<std::optional<QString>> MomentMenuActions::showMenu(QWidget *context, QPoint globalPress, Moment moment,
                                                                bool dark) {
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    if (!host) co_return std::nullopt;
    QWidget *window = host->widget();
    const QPoint press = window->mapFromGlobal(globalPress);
    auto *menu = new GlassPopupMenu(dark, isOwnMoment(moment));
    ui::ModalOptions options;
    options.barrierColor = Qt::transparent;
    options.position = GlassPopupMenu::position(press, window->size());
    const QRect area(options.position, menu->sizeHint());
    menu->setBackdrop(GlassPopupMenu::blurred(window->grab(area).toImage(), 10));
    QPointer<GlassPopupMenu> guard(menu);
    menu->onSelected = [guard](const QString &action) {
        if (guard) ui::ModalRoute::closeFrom(guard, action);
    };
    const SharedFuture<QVariant> chosen = ui::showPopup(context, menu, options);
    const QVariant action = co_await chosen;
    if (!action.isValid()) co_return std::nullopt;
    co_return action.toString();
}

QCoro::Task<std::optional<MomentActionOutcome>> MomentMenuActions::run(QWidget *context,
                                                                        std::shared_ptr<MomentNotifier> feed,
                                                                        QString action, Moment moment, bool dark) {
    QPointer<QWidget> view(context);
    const auto outcome = [](bool ok, const QString &yes, const QString &no) {
        return MomentActionOutcome{ok, ok ? yes : no};
    };
    if (action == QLatin1String("private")) {
        const bool ok = co_await feed->setPrivate(moment.id);
        co_return outcome(ok, QStringLiteral("已设为私密"), QStringLiteral("操作失败"));
    }
    if (action == QLatin1String("hide")) {
        const bool ok = co_await feed->blockMoment(moment.id);
        co_return outcome(ok, QStringLiteral("已屏蔽该动态"), QStringLiteral("操作失败"));
    }
    if (action == QLatin1String("block")) {
        const bool ok = co_await feed->blockUser(moment.userId);
        co_return outcome(ok, QStringLiteral("已屏蔽 ") + moment.userName + QStringLiteral(" 的动态"),
                          QStringLiteral("操作失败"));
    }
    if (action == QLatin1String("delete")) {
        ui::ConfirmSpec spec;
        spec.title = QStringLiteral("确认删除");
        spec.message = QStringLiteral("删除后将无法恢复，确定要删除这条动态吗？");
        spec.confirmText = QStringLiteral("删除");
        spec.destructive = true;
        const SharedFuture<QVariant> confirmed = ui::showConfirmDialog(context, spec);
        const QVariant answer = co_await confirmed;
        if (!view || answer.toBool() != true) co_return std::nullopt;
        const bool ok = co_await feed->deleteMoment(moment.id);
        co_return outcome(ok, QStringLiteral("动态已删除"), QStringLiteral("删除失败"));
    }
    if (action == QLatin1String("report")) {
        const SharedFuture<QVariant> reason = ui::showDialog(context, new MomentReportDialog(dark));
        const QVariant chosen = co_await reason;
        if (!view || !chosen.isValid()) co_return std::nullopt;
        // The reason is not sent: a report hides the moment for this user.
        const bool ok = co_await feed->blockMoment(moment.id);
        co_return outcome(ok, QStringLiteral("举报已提交，感谢您的反馈"), QStringLiteral("操作失败"));
    }
    co_return std::nullopt;
}

void MomentMenuActions::showOutcome(QWidget *context, const MomentActionOutcome &outcome) {
    ui::MessageBarOptions options;
    options.durationMs = 4000;
    options.background = outcome.success ? QColor(0x43, 0xA0, 0x47) : QColor(0xE5, 0x39, 0x35);
    ui::MessageBar::show(context, outcome.message, options);
}

} // namespace lirune
