#include "features/chat/widgets/message_menu/pin_confirm_dialog.h"

#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

SharedFuture<QVariant> showPinConfirmDialog(QWidget *context, bool privateChat, const QString &peerName) {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("pinConfirmDialog"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(16);
    auto *question = new QLabel(privateChat ? QStringLiteral("您确定要置顶此消息吗？") : QStringLiteral("要将这条消息置顶吗？"), box);
    question->setObjectName(QStringLiteral("pinQuestion"));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    question->setFont(theme::appFont(16));
    col->addWidget(question);
    // The box's own label makes the whole row flip it.
    auto *check = new QCheckBox(privateChat ? QStringLiteral("我和 ") + peerName + QStringLiteral(" 都置顶")
                                            : QStringLiteral("通知所有成员"),
                                box);
    check->setObjectName(QStringLiteral("pinCheck"));
    check->setChecked(privateChat);
    check->setFont(theme::appFont(14));
    col->addWidget(check);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), box);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    auto *confirm = new QPushButton(QStringLiteral("置顶"), box);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setFlat(true);
    row->addWidget(cancel);
    row->addWidget(confirm);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, false); });
    QObject::connect(confirm, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, true); });
    return ui::showDialog(context, box);
}

} // namespace lirune
