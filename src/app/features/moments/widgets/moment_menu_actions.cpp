/*
 * Runs a moment's popup menu from the press to the message about its result. showMenu() gives the
 * chosen action, run() carries it out through the feed, and showOutcome() reports it. An empty
 * optional means that nothing was chosen, confirmed or recognised, so there is nothing to report;
 * a failed request is a real outcome with its own text. The moment and the action are passed by
 * value because both coroutines go on after their caller has returned.
 */
#include "features/moments/widgets/moment_menu_actions.h"

#include "core/i18n/current_texts.h"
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
    // Checked before the menu is created, so this way out leaves no widget without an owner.
    if (!host) co_return std::nullopt;
    QWidget *window = host->widget();
    const QPoint press = window->mapFromGlobal(globalPress);
    auto *menu = new GlassPopupMenu(dark, isOwnMoment(moment));
    ui::ModalOptions options;
    options.barrierColor = Qt::transparent;
    options.position = GlassPopupMenu::position(press, window->size());
    // The menu has not been laid out yet, so its size hint stands in for its size.
    const QRect area(options.position, menu->sizeHint());
    // The window is grabbed before the popup is shown; later the picture would contain the menu
    // itself.
    menu->setBackdrop(GlassPopupMenu::blurred(window->grab(area).toImage(), 10));
    // The callback is stored in the menu it refers to, so it holds a guarded pointer, which turns
    // null if the menu is destroyed.
    QPointer<GlassPopupMenu> guard(menu);
    menu->onSelected = [guard](const QString &action) {
        if (guard) ui::ModalRoute::closeFrom(guard, action);
    };
    const SharedFuture<QVariant> chosen = ui::showPopup(context, menu, options);
    const QVariant action = co_await chosen;
    // Closing the menu without a choice yields an invalid value, which is kept apart from an
    // action.
    if (!action.isValid()) co_return std::nullopt;
    co_return action.toString();
}

QCoro::Task<std::optional<MomentActionOutcome>> MomentMenuActions::run(QWidget *context,
                                                                        std::shared_ptr<MomentNotifier> feed,
                                                                        QString action, Moment moment, bool dark) {
    // Tells after a dialog whether the page still exists. If it went away while the dialog was
    // open, nothing is sent, even if the user agreed.
    QPointer<QWidget> view(context);
    // Picks the message along with the result: the given text on success, otherwise the text of
    // the failure key, which only deletion replaces.
    const auto outcome = [](bool ok, const QString &yes, QStringView no = u"operation_failed") {
        return MomentActionOutcome{ok, ok ? yes : i18n::currentTexts().get(no)};
    };
    const auto said = [](QStringView key) { return i18n::currentTexts().get(key); };
    if (action == QLatin1String("private")) {
        const bool ok = co_await feed->setPrivate(moment.id);
        co_return outcome(ok, said(u"moment_made_private"));
    }
    if (action == QLatin1String("hide")) {
        const bool ok = co_await feed->blockMoment(moment.id);
        co_return outcome(ok, said(u"moment_hidden"));
    }
    if (action == QLatin1String("block")) {
        const bool ok = co_await feed->blockUser(moment.userId);
        co_return outcome(ok, said(u"moment_author_hidden").arg(moment.userName));
    }
    if (action == QLatin1String("delete")) {
        ui::ConfirmSpec spec;
        spec.title = i18n::LiveText::key(u"confirm_delete_title");
        spec.message = i18n::LiveText::key(u"moment_delete_confirm");
        spec.confirmText = i18n::LiveText::key(u"delete");
        spec.destructive = true;
        const SharedFuture<QVariant> confirmed = ui::showConfirmDialog(context, spec);
        const QVariant answer = co_await confirmed;
        // A dialog dismissed without an answer gives an invalid value, and its toBool() is false,
        // so only an explicit yes deletes.
        if (!view || answer.toBool() != true) co_return std::nullopt;
        const bool ok = co_await feed->deleteMoment(moment.id);
        co_return outcome(ok, said(u"moment_deleted"), u"delete_failed");
    }
    if (action == QLatin1String("report")) {
        const SharedFuture<QVariant> reason = ui::showDialog(context, new MomentReportDialog(dark));
        const QVariant chosen = co_await reason;
        if (!view || !chosen.isValid()) co_return std::nullopt;
        // The reason is not sent: a report hides the moment for this user.
        const bool ok = co_await feed->blockMoment(moment.id);
        co_return outcome(ok, said(u"moment_report_submitted"));
    }
    // An action with no branch above ends without a request or a message.
    co_return std::nullopt;
}

// Shows the message for four seconds on green for success or red for failure. It takes a plain
// outcome, so the caller must first check that run() returned one.
void MomentMenuActions::showOutcome(QWidget *context, const MomentActionOutcome &outcome) {
    ui::MessageBarOptions options;
    options.durationMs = 4000;
    options.background = outcome.success ? QColor(0x43, 0xA0, 0x47) : QColor(0xE5, 0x39, 0x35);
    ui::MessageBar::show(context, outcome.message, options);
}

} // namespace lirune
