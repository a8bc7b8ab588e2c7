/*
 * Turns a form described as data into a Qt multipart body, text fields first and then files. Files
 * on disk are attached as open devices, while in-memory bytes are copied into their part. The body
 * belongs to the given parent and owns its open files, so deleting it also closes them.
 */
#include "core/services/api/multipart_form.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QMimeDatabase>

namespace lirune {
namespace {

QString quoted(QString s) {
    // A file name goes into a quoted header parameter: no quotes or line breaks.
    s.replace(QLatin1Char('"'), QLatin1Char('_'));
    // A raw line break would end the header line in the middle of the name.
    s.replace(QLatin1Char('\r'), QLatin1Char('_'));
    s.replace(QLatin1Char('\n'), QLatin1Char('_'));
    return s;
}

} // namespace

QHttpMultiPart *MultipartForm::build(QObject *parent, QString *error) const {
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
    for (const Field &f : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(quoted(f.name)));
        part.setBody(f.value.toUtf8());
        multi->append(part);
    }
    for (const FilePart &f : files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(quoted(f.name), quoted(f.fileName)));
        QString type = f.contentType;
        if (type.isEmpty()) {
            // Matches by extension only, since fileName is just the name sent and need not exist
            // on disk: "photo.png" gives image/png without reading any content.
            const QMimeType mime = QMimeDatabase().mimeTypeForFile(f.fileName, QMimeDatabase::MatchExtension);
            type = mime.isDefault() ? QStringLiteral("application/octet-stream") : mime.name();
        }
        part.setHeader(QNetworkRequest::ContentTypeHeader, type);
        if (!f.path.isEmpty()) {
            // The file is a child of the body because its content is read while sending, so it
            // must stay open until the body is gone.
            auto *file = new QFile(f.path, multi);
            if (!file->open(QIODevice::ReadOnly)) {
                if (error) *error = QStringLiteral("cannot open %1: %2").arg(f.path, file->errorString());
                // Also frees this file and those opened for earlier parts, so the error text has
                // to be taken first.
                delete multi;
                return nullptr;
            }
            part.setBodyDevice(file);
        } else {
            // With neither a path nor bytes the part is still sent, with an empty body.
            part.setBody(f.bytes);
        }
        multi->append(part);
    }
    return multi;
}

} // namespace lirune
