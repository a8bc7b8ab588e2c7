#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QHttpMultiPart;
class QObject;

namespace lirune {

// A multipart form described as data, so that every attempt of an upload
// builds a fresh body (a sent QHttpMultiPart cannot be sent again).
struct MultipartForm {
    struct Field {
        QString name;
        QString value;
    };
    struct FilePart {
        QString name;        // form field, "file"
        QString fileName;    // the name the server sees
        QString contentType; // empty: derived from fileName's extension
        QString path;        // file on disk, or
        QByteArray bytes;    // bytes in memory when path is empty
    };
    QList<Field> fields;
    QList<FilePart> files;

    // Builds the body; nullptr when a file cannot be opened. The result is
    // owned by parent.
    QHttpMultiPart *build(QObject *parent, QString *error) const;
};

} // namespace lirune
