#pragma once

// The one entry point of the QR reader module (libLiruneQr.so), looked up by
// name: the texts of the QR codes in one image, in the reader's order (a code
// whose content is not text gives an empty entry). Safe to call from any
// thread. On failure answers false with a reason in *error.
#include <QtCore/qcontainerfwd.h>

class QImage;
class QString;

using LiruneQrReadCodesFn = bool (*)(const QImage *image, QStringList *codes, QString *error);
#define LIRUNE_QR_READ_CODES_SYMBOL "liruneQrReadCodes"
