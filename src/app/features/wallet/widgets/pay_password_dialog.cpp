#include "features/wallet/widgets/pay_password_dialog.h"

#include "core/ui/modal_route.h"
#include "features/wallet/widgets/pay_password_input.h"

#include <QPointer>

namespace lirune {

SharedFuture<std::optional<QString>> showPayPasswordDialog(QWidget *context, const QString &amount,
                                                           const QString &title, const QString &subtitle) {
    auto *input = new PayPasswordInput(title, subtitle, amount);
    QPointer<PayPasswordInput> guard(input);
    input->onCompleted = [guard](const QString &digits) {
        if (guard) ui::ModalRoute::closeFrom(guard, digits);
    };
    input->onCancel = [guard] {
        if (guard) ui::ModalRoute::closeFrom(guard);
    };
    Completer<std::optional<QString>> answer;
    ui::showBottomSheet(context, input).then([answer](const QVariant &v) mutable {
        if (v.typeId() == QMetaType::QString) answer.complete(v.toString());
        else answer.complete(std::nullopt);
    });
    return answer.future();
}

} // namespace lirune
