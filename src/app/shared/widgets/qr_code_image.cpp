#include "shared/widgets/qr_code_image.h"

#include <QPainter>
#include <qrencode.h>

namespace lirune {

QImage renderQrCode(const QString &text, int px, int quietZone, QColor modules) {
    const QByteArray utf8 = text.toUtf8();
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L);
    if (!code) return {};
    const int count = code->width;
    const int room = px - 2 * quietZone;
    const int module = std::max(1, room / count);
    const int drawn = module * count;
    const int offset = (px - drawn) / 2;
    QImage image(px, px, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(modules);
    for (int y = 0; y < count; ++y) {
        const unsigned char *row = code->data + y * count;
        for (int x = 0; x < count; ++x) {
            if (row[x] & 1) p.drawRect(offset + x * module, offset + y * module, module, module);
        }
    }
    p.end();
    QRcode_free(code);
    return image;
}

} // namespace lirune
