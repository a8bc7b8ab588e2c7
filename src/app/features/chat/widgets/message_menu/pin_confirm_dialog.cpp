/*
 * Builds a question box with a checkbox and two flat buttons and shows it as a modal dialog. The
 * buttons close the route with false or true, which becomes the answer in the returned future. The
 * checkbox state is not read here, so the answer tells only whether to pin.
 */
#include "features/chat/widgets/message_menu/pin_confirm_dialog.h"

#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "features/chat/utils/chat_texts.h"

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
    auto *question = new QLabel(chat_texts::text(privateChat ? u"chat_pin_question_private" : u"chat_pin_question_group"), box);
    question->setObjectName(QStringLiteral("pinQuestion"));
    // Plain text keeps Qt from guessing that the wording is rich text and parsing markup in it.
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    question->setFont(theme::appFont(16));
    col->addWidget(question);
    // The box's own label makes the whole row flip it.
    auto *check = new QCheckBox(privateChat ? chat_texts::text(u"chat_pin_for_both").arg(peerName)
                                            : chat_texts::text(u"chat_pin_notify_all"),
                                box);
    check->setObjectName(QStringLiteral("pinCheck"));
    check->setChecked(privateChat);
    check->setFont(theme::appFont(14));
    col->addWidget(check);
    // The row starts without a parent; addLayout below hands it to the column, while its buttons
    // are parented to the box.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(chat_texts::text(u"cancel"), box);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    auto *confirm = new QPushButton(chat_texts::text(u"pin"), box);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setFlat(true);
    row->addWidget(cancel);
    row->addWidget(confirm);
    col->addLayout(row);
    // With the box as context object the connection ends when the box is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, false); });
    QObject::connect(confirm, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, true); });
    return ui::showDialog(context, box);
}

} // namespace lirune
