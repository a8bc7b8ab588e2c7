#include "features/chat/widgets/group_edit/group_avatar_actions.h"

#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"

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
    if (hasCamera) add(QStringLiteral("拍照"), Choice::camera, QString(), QFont::Normal);
    add(QStringLiteral("相册"), Choice::gallery, QString(), QFont::Normal);
    if (canDelete) add(QStringLiteral("删除照片"), Choice::remove, QStringLiteral("color: #F44336;"), QFont::Normal);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    column->addWidget(line);
    add(QStringLiteral("取消"), Choice::cancel, QString(), QFont::DemiBold);
}

} // namespace lirune
