// The video decoder module: the first frame of a video file through the
// ffmpeg libraries. It is a module of its own, loaded by App the first time a
// thumbnail is needed, so that the codec libraries (and everything they pull
// in) stay out of the process until then.
#include "video_frame_decoder.h"

#include <QImage>
#include <QString>
#include <QTransform>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

[[noreturn]] void fail(const std::string &what, int code = 0) {
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        throw std::runtime_error(what + ": " + text);
    }
    throw std::runtime_error(what);
}

struct FormatCloser {
    void operator()(AVFormatContext *f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwsFreer {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

// The clockwise rotation (degrees) that shows the stream upright.
double rotationOf(const AVStream *stream) {
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    return std::isnan(angle) ? 0 : angle;
}

QImage toImage(const AVFrame *frame) {
    std::unique_ptr<SwsContext, SwsFreer> sws(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                                             frame->width, frame->height, AV_PIX_FMT_RGB24,
                                                             SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws) fail("no pixel conversion for this video");
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    if (image.isNull()) fail("frame too large");
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

void quietLibraries() {
    // The libraries' own chatter stays off stderr; failures come back as exceptions.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

int durationSeconds(const QString &videoPath) {
    quietLibraries();
    AVFormatContext *raw = nullptr;
    const QByteArray path = videoPath.toUtf8();
    int rc = avformat_open_input(&raw, path.constData(), nullptr, nullptr);
    if (rc < 0) fail("cannot open video", rc);
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0) fail("cannot read video", rc);
    return format->duration > 0 ? int(format->duration / AV_TIME_BASE) : 0;
}

QImage firstFrame(const QString &videoPath) {
    quietLibraries();
    AVFormatContext *raw = nullptr;
    const QByteArray path = videoPath.toUtf8();
    int rc = avformat_open_input(&raw, path.constData(), nullptr, nullptr);
    if (rc < 0) fail("cannot open video", rc);
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0) fail("cannot read video", rc);
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) fail("no video stream", index);
    AVStream *stream = format->streams[index];

    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder) fail("out of memory");
    if ((rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar)) < 0) fail("bad stream parameters", rc);
    if ((rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0) fail("cannot open decoder", rc);

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) fail("out of memory");

    bool flushing = false;
    for (;;) {
        rc = avcodec_receive_frame(decoder.get(), frame.get());
        if (rc == 0) break;
        if (rc == AVERROR_EOF) fail("no frame in video");
        if (rc != AVERROR(EAGAIN)) fail("cannot decode video", rc);
        if (flushing) fail("no frame in video");
        rc = av_read_frame(format.get(), packet.get());
        if (rc < 0) {
            flushing = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                av_packet_unref(packet.get());
                fail("cannot decode video", sent);
            }
        }
        av_packet_unref(packet.get());
    }

    QImage image = toImage(frame.get());
    const double rotation = rotationOf(stream);
    if (std::abs(rotation) > 0.5) image = image.transformed(QTransform().rotate(rotation));
    return image;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool liruneVideoFirstFrame(const QString *path, QImage *frame,
                                                                            QString *error) {
    try {
        *frame = firstFrame(*path);
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

extern "C" __attribute__((visibility("default"))) bool liruneVideoDurationSeconds(const QString *path, int *seconds,
                                                                                 QString *error) {
    try {
        *seconds = durationSeconds(*path);
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}
