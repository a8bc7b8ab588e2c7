/*
 * Builds a text row whose two submit paths, the Return key and the button, meet in one place that
 * hands the field's text to the owner's callback. A second callback reports the length on each
 * text change. Both callbacks are optional, and the owner may set them after construction because
 * they are looked up at the time of the event. The theme is read once on construction; after that
 * the owner has to push changes in.
 */
#include "features/chat/widgets/chat_composer_stand_in.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace lirune {

ChatComposerStandIn::ChatComposerStandIn(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatComposer"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 10);
    row->setSpacing(8);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("chatInputField"));
    _field->setPlaceholderText(QStringLiteral("消息"));
    _field->setFont(theme::appFont(16));
    _field->setMinimumHeight(38);
    row->addWidget(_field, 1);
    _send = new QToolButton(this);
    _send->setObjectName(QStringLiteral("chatSendButton"));
    _send->setText(QStringLiteral("发送"));
    _send->setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves the keyboard focus where it was, so typing can go on after a
    // send.
    _send->setFocusPolicy(Qt::NoFocus);
    _send->setMinimumHeight(38);
    row->addWidget(_send);
    QObject::connect(_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    QObject::connect(_send, &QToolButton::clicked, this, [this] { submit(); });
    // textChanged also fires for changes made in code, so clearing the field from outside reports
    // a length of 0. The length counts UTF-16 units, so a character outside the basic plane, such
    // as most emoji, counts as 2.
    QObject::connect(_field, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (onTextLengthChanged) onTextLengthChanged(int(t.size()));
    });
    // Has to come after both children exist, since it styles them through their pointers.
    setDark(theme::AppTheme::isDark());
}

void ChatComposerStandIn::setDark(bool dark) {
    _dark = dark;
    // The 19 px radius is half the 38 px minimum height, which gives the field round ends.
    _field->setStyleSheet(QStringLiteral("QLineEdit{border:none;border-radius:19px;padding:0 14px;background:%1;color:%2;}")
                              .arg(dark ? "#2C2C2E" : "#FFFFFF", dark ? "#FFFFFF" : "#000000"));
    _send->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:19px;padding:0 16px;background:#1E9AFE;"
                                        "color:white;font-size:15px;}"));
    update();
}

void ChatComposerStandIn::submit() {
    // The text is neither trimmed nor checked, so an empty field submits an empty string. The
    // field is not cleared here either; that is left to the receiver.
    if (onSubmit) onSubmit(_field->text());
}

void ChatComposerStandIn::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // An alpha of 235 out of 255 lets about 8% of what lies behind the bar show through.
    p.fillRect(rect(), _dark ? QColor(0x1C, 0x1C, 0x1E, 235) : QColor(0xF7, 0xF7, 0xF7, 235));
    p.fillRect(QRectF(0, 0, width(), 0.5), _dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 40));
}

} // namespace lirune
