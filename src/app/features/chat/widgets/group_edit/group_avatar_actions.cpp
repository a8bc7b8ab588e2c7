#include "features/chat/widgets/group_edit/group_avatar_actions.h"

#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "features/chat/utils/chat_texts.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

GroupAvatarActions::GroupAvatarActions(bool canDelete, bool hasCamera, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("groupAvatarActions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 12);
    column->setSpacing(0);
    auto add = [this, column](const QString &text, Choice choice, const QString &style, int weight) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("groupAvatarAction%1").arg(int(choice)));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(52);
        b->setFont(theme::appFont(17, weight));
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; %1 }").arg(style));
        QObject::connect(b, &QPushButton::clicked, this, [this, choice] { ui::ModalRoute::closeFrom(this, int(choice)); });
        column->addWidget(b);
    };
    if (hasCamera) add(chat_texts::text(u"take_photo"), Choice::camera, QString(), QFont::Normal);
    add(chat_texts::text(u"album"), Choice::gallery, QString(), QFont::Normal);
    if (canDelete) add(chat_texts::text(u"delete_photo"), Choice::remove, QStringLiteral("color: #F44336;"), QFont::Normal);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    column->addWidget(line);
    add(chat_texts::text(u"cancel"), Choice::cancel, QString(), QFont::DemiBold);
}

} // namespace lirune
