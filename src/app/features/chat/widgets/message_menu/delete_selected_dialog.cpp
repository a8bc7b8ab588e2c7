/*
 * Builds the card that asks before the selected messages are deleted, and hands it to
 * ui::showDialog, whose future is returned to the caller. Both buttons end in
 * ModalRoute::closeFrom, with false for cancel and true for confirm. Nothing is deleted here:
 * acting on the answer is left to whoever holds the future.
 */
#include "features/chat/widgets/message_menu/delete_selected_dialog.h"

#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_menu/message_menu_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

namespace {

// The red circle with the trash can at the top of the card.
class DeleteDialogBadge final : public QWidget {
public:
    explicit DeleteDialogBadge(QWidget *parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a pen the circle has no outline, just the faint red fill (alpha 36 of 255)
        // behind the icon in full red.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0x3B, 0x30, 36));
        p.drawEllipse(rect());
        // 14 px on each side centre the 28 px icon in the 56 px badge.
        MessageMenuIcons::paint(p, MessageMenuAction::remove, QRectF(14, 14, 28, 28), QColor(0xFF, 0x3B, 0x30));
    }
};

} // namespace

SharedFuture<QVariant> showDeleteSelectedDialog(QWidget *context, int count) {
    // Created without a parent and passed to showDialog at the end. The badge, labels and buttons
    // are its children, so they are destroyed along with it.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("deleteSelectedDialog"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(12);
    col->addWidget(new DeleteDialogBadge(box), 0, Qt::AlignHCenter);
    // The count is used for this title alone, and the texts are read once, while the card is
    // built.
    auto *title = new QLabel(chat_texts::count(u"chat_delete_messages_title", count), box);
    title->setObjectName(QStringLiteral("deleteTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(theme::appFont(18, QFont::DemiBold));
    col->addWidget(title);
    auto *text = new QLabel(chat_texts::text(u"chat_delete_messages_body"), box);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(theme::appFont(14));
    col->addWidget(text);
    // Has no parent until addLayout below puts it into the column, which then owns it.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *cancel = new QPushButton(chat_texts::text(u"cancel"), box);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *confirm = new QPushButton(chat_texts::text(u"delete"), box);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setStyleSheet(QStringLiteral("QPushButton{background:#FF3B30;color:white;border-radius:10px;padding:10px;}"));
    cancel->setStyleSheet(QStringLiteral("QPushButton{border-radius:10px;padding:10px;}"));
    // Equal stretch factors share the row's width evenly between the two buttons, whatever the
    // length of their texts, as long as both fit.
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    col->addLayout(row);
    // With the box as context object, the connection ends when the box is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, false); });
    QObject::connect(confirm, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box, true); });
    return ui::showDialog(context, box);
}

} // namespace lirune
