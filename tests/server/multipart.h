#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace lirune::testserver {

// One part of a multipart/form-data body.
struct MultipartPart {
    QString name;          // form field name
    QString filename;      // empty when the part is a plain field
    bool hasFilename = false;
    QByteArray contentType;
    QByteArray data;
};

// The boundary of a "multipart/form-data; boundary=..." content type, or empty.
QByteArray multipartBoundary(const QByteArray &contentType);

// Splits a multipart body; nullopt when the body is not well formed.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary);

} // namespace lirune::testserver
