#include "features/chat/utils/qr_frame_decoder.h"

#include "core/utils/app_module.h"

#include <QImage>
#include <mutex>

#include "qr_code_reader.h"

namespace lirune {
namespace {

LiruneQrReadCodesFn qrReaderEntry(QString *error) {
    static LiruneQrReadCodesFn fn = nullptr;
    static QString loadError;
    static std::once_flag once;
    std::call_once(once, [] {
        QString why;
        fn = reinterpret_cast<LiruneQrReadCodesFn>(
            loadAppModuleSymbol(QStringLiteral("libLiruneQr.so"), LIRUNE_QR_READ_CODES_SYMBOL, &why));
        if (!fn) loadError = QStringLiteral("QR reader unavailable: ") + why;
    });
    if (!fn && error) *error = loadError;
    return fn;
}

} // namespace

QrFrameDecoder::Result QrFrameDecoder::decode(const QImage &frame) {
    Result result;
    const LiruneQrReadCodesFn fn = qrReaderEntry(&result.error);
    if (!fn) return result;
    if (!fn(&frame, &result.codes, &result.error) && result.error.isEmpty())
        result.error = QStringLiteral("QR reader failed");
    return result;
}

} // namespace lirune
