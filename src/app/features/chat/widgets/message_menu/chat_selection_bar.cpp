/*
 * Builds the bar's children once and afterwards only pushes state into them. setCount and setDark
 * each store their value and end in applyColors, which derives the icon and label colours from
 * both stored values, so the two may be called in either order. Clicks leave through the public
 * callbacks, which are read at the moment of the click and can thus be set or replaced after
 * construction.
 */
#include "features/chat/widgets/message_menu/chat_selection_bar.h"

#include "core/theme/app_fonts.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_menu/message_menu_icons.h"

#include <QAbstractButton>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace lirune {

namespace {

// A round 40 px button with one of the message menu's icons.
class SelectionBarIconButton final : public QAbstractButton {
public:
    SelectionBarIconButton(MessageMenuAction icon, QWidget *parent) : QAbstractButton(parent), _icon(icon) {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }
    // A plain field: writing it repaints nothing, so applyColors calls update() afterwards. It is
    // also the only sign of the disabled state, as paintEvent does not look at isEnabled().
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // 9 px on each side centre the 22 px icon in the 40 px button.
        MessageMenuIcons::paint(p, _icon, QRectF(9, 9, 22, 22), color);
    }

private:
    MessageMenuAction _icon;
};

} // namespace

ChatSelectionBar::ChatSelectionBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatSelectionBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    _cancel = new QPushButton(this);
    _cancel->setObjectName(QStringLiteral("selectionCancel"));
    _cancel->setFlat(true);
    _cancel->setCursor(Qt::PointingHandCursor);
    _cancel->setFont(theme::appFont(15));
    _label = new QLabel(this);
    _label->setTextFormat(Qt::PlainText);
    _label->setAlignment(Qt::AlignCenter);
    _label->setFont(theme::appFont(15, QFont::Medium));
    _forward = new SelectionBarIconButton(MessageMenuAction::forward, this);
    _forward->setObjectName(QStringLiteral("selectionForward"));
    _delete = new SelectionBarIconButton(MessageMenuAction::remove, this);
    _delete->setObjectName(QStringLiteral("selectionDelete"));
    row->addWidget(_cancel);
    // The only item with a stretch, so the label takes the spare width and its text is centred
    // between the buttons, not on the bar as a whole.
    row->addWidget(_label, 1);
    row->addWidget(_forward);
    row->addWidget(_delete);
    QObject::connect(_cancel, &QPushButton::clicked, this, [this] {
        // An unset callback makes the click do nothing; calling an empty std::function would
        // throw.
        if (onCancel) onCancel();
    });
    QObject::connect(_forward, &QAbstractButton::clicked, this, [this] {
        if (onForward) onForward();
    });
    QObject::connect(_delete, &QAbstractButton::clicked, this, [this] {
        if (onDelete) onDelete();
    });
    // Must come after the label and both action buttons exist, since it writes to all three. It
    // also gives the icons their first colours.
    setCount(0);
    // The label holds a finished string with the number in it, so it is rebuilt from the stored
    // count.
    chat_texts::onChange(this, [this] { setCount(_count); });
    chat_texts::follow(this, [this] {
        _cancel->setText(chat_texts::text(u"cancel"));
        _forward->setToolTip(chat_texts::text(u"forward"));
        _delete->setToolTip(chat_texts::text(u"delete"));
    });
}

QString ChatSelectionBar::countText() const { return chat_texts::count(u"chat_selected_messages", _count); }

void ChatSelectionBar::setCount(int count) {
    _count = count;
    _label->setText(countText());
    _forward->setEnabled(count > 0);
    _delete->setEnabled(count > 0);
    applyColors();
}

void ChatSelectionBar::setDark(bool dark) {
    _dark = dark;
    applyColors();
    // The strip and its top line depend on _dark too, and applyColors refreshes only the children.
    update();
}

void ChatSelectionBar::applyColors() {
    const QColor grey(0x9E, 0x9E, 0x9E);
    // The cast holds because the constructor stores nothing but SelectionBarIconButton in these
    // two members; the header knows only the base class. Another button type there would make this
    // undefined behaviour.
    static_cast<SelectionBarIconButton *>(_forward)->color = _count > 0 ? QColor(0x00, 0x7A, 0xFF) : grey;
    static_cast<SelectionBarIconButton *>(_delete)->color = _count > 0 ? QColor(0xFF, 0x3B, 0x30) : grey;
    _forward->update();
    _delete->update();
    QPalette pal = _label->palette();
    pal.setColor(QPalette::WindowText, _dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E));
    _label->setPalette(pal);
}

void ChatSelectionBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), _dark ? QColor(28, 28, 30, 235) : QColor(248, 248, 250, 235));
    // Half a logical pixel, which is one device pixel at a scale of 2.
    p.fillRect(QRectF(0, 0, width(), 0.5), _dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 40));
}

} // namespace lirune
