/*
 * Runs the flow for a missing pay password as one coroutine: ask, open the settings page, reload
 * the wallet, going on after each of the first two waits only while the page is still shown.
 */
#include "features/wallet/utils/pay_password_prompt.h"

#include "core/i18n/current_texts.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "features/wallet/pages/set_pay_password_page.h"
#include "features/wallet/providers/wallet_notifier.h"

#include <QPointer>

namespace lirune {

bool paymentPageShown(const QWidget *page) {
    if (!page) return false;
    const ui::Navigator *nav = ui::Navigator::of(page);
    return nav && nav->contains(page);
}

QCoro::Task<void> promptSetPayPassword(QWidget *page, QString message, std::shared_ptr<WalletNotifier> wallet) {
    // The page can be deleted while the coroutine is suspended; the QPointer then turns null,
    // which paymentPageShown answers with false.
    QPointer<QWidget> self(page);
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"wallet_no_pay_password");
    spec.message = message;
    spec.confirmText = i18n::LiveText::key(u"go_to_settings");
    const SharedFuture<QVariant> asking = ui::showConfirmDialog(page, spec);
    const QVariant answer = co_await asking;
    if (!answer.toBool() || !paymentPageShown(self) || !wallet) co_return;
    const SharedFuture<QVariant> setting =
        ui::Navigator::of(self)->push(new SetPayPasswordPage(false, wallet), ui::PageKind::slide);
    (void)co_await setting;
    // The page may have gone while the settings page was open, so the check after the dialog does
    // not cover the reload.
    if (!paymentPageShown(self)) co_return;
    auto loading = wallet->loadWallet();
    co_await std::move(loading);
}

} // namespace lirune
