#pragma once

#include "features/chat/providers/message_item.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSize>
#include <QString>

namespace lirune::test {

// The moment the screenshot conversations are taken at.
inline const Timestamp kShotNow = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(18, 0)));

// A picture with a diagonal band, so that cover and contain show; written
// to `dir` as PNG, its path returned.
inline QString shotPicture(const QString &dir, const QString &name, QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setPen(QPen(Qt::white, size.width() / 20.0));
    p.drawLine(QPoint(0, size.height()), QPoint(size.width(), 0));
    p.end();
    const QString path = QDir(dir).filePath(name);
    img.save(path, "PNG");
    return path;
}

// The messages of a screenshot conversation between "me" and Ann, a minute
// apart, read, newest first as the list takes them.
struct ShotConversation {
    QString idPrefix;
    QList<MessageItem> items;
    int n = 0;

    // The message added, to adjust before the next add.
    MessageItem &add(MessageItemType type, bool mine, const QString &content) {
        MessageItem m;
        ++n;
        m.id = idPrefix + QString::number(n);
        m.chatId = QStringLiteral("chat");
        m.senderId = mine ? QStringLiteral("me") : QStringLiteral("u-ann");
        m.senderName = mine ? QStringLiteral("我") : QStringLiteral("Ann");
        m.isMine = mine;
        m.type = type;
        m.content = content;
        m.seq = n;
        m.status = MessageStatus::read;
        m.createdAt = kShotNow + (qint64(n) - 40) * 60 * 1000000;
        items.prepend(m);
        return items.first();
    }
};

} // namespace lirune::test
