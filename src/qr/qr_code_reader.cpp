// The QR reader module: QR codes in camera frames through ZXing. It is a
// module of its own, loaded by App the first time the scanner decodes a
// frame, so that the barcode library stays out of the process until then.
#include "qr_code_reader.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <exception>

#define ZX_USE_UTF8 1 // text() as UTF-8
#include <ZXing/ReadBarcode.h>

extern "C" __attribute__((visibility("default"))) bool liruneQrReadCodes(const QImage *image, QStringList *codes,
                                                                        QString *error) {
    codes->clear();
    if (image->isNull()) return true;
    try {
        const QImage grey = image->convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        for (const ZXing::Result &r : ZXing::ReadBarcodes(view, hints)) {
            if (!r.isValid()) continue;
            *codes << QString::fromStdString(r.text());
        }
        return true;
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}
