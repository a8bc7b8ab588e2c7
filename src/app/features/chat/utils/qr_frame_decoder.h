#pragma once

#include <QString>
#include <QStringList>

class QImage;

namespace lirune {

// The QR codes of a camera frame, read by the QR reader module (loaded on the
// first call). Safe to call off the UI thread.
class QrFrameDecoder {
public:
    struct Result {
        QStringList codes; // in the reader's order; an empty text: a code without readable text
        QString error;     // set when the reader could not run
    };
    static Result decode(const QImage &frame);
};

} // namespace lirune
