// The voice encoder module: AAC in .m4a through the ffmpeg libraries. It is a
// module of its own, loaded by the recorder on the first recording, so that
// the codec libraries stay out of the process until someone records.
#include "m4a_voice_encoder.h"

#include <QFile>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace lirune::voice {
namespace {
QString m4aErrorText(const char *what, int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(buf);
}
} // namespace

M4aVoiceEncoder::~M4aVoiceEncoder() { _close(true); }

bool M4aVoiceEncoder::open(const QString &path, int sampleRate, int channels, int bitRate) {
    _close(true);
    _path = path;
    _channels = channels;
    const AVCodec *aac = avcodec_find_encoder_by_name("aac");
    if (!aac) {
        _error = QStringLiteral("no AAC encoder");
        return false;
    }
    _codec = avcodec_alloc_context3(aac);
    _codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    _codec->sample_rate = sampleRate;
    _codec->bit_rate = bitRate;
    _codec->profile = FF_PROFILE_AAC_LOW;
    av_channel_layout_default(&_codec->ch_layout, channels);
    _codec->time_base = AVRational{1, sampleRate};

    const QByteArray file = QFile::encodeName(path);
    int rc = avformat_alloc_output_context2(&_format, nullptr, "ipod", file.constData());
    if (rc < 0 || !_format) {
        _error = m4aErrorText("container", rc);
        _close(true);
        return false;
    }
    if (_format->oformat->flags & AVFMT_GLOBALHEADER) _codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(_codec, aac, nullptr);
    if (rc < 0) {
        _error = m4aErrorText("codec", rc);
        _close(true);
        return false;
    }
    _stream = avformat_new_stream(_format, nullptr);
    avcodec_parameters_from_context(_stream->codecpar, _codec);
    _stream->time_base = _codec->time_base;
    rc = avio_open(&_format->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        _error = m4aErrorText("file", rc);
        _close(true);
        return false;
    }
    rc = avformat_write_header(_format, nullptr);
    if (rc < 0) {
        _error = m4aErrorText("header", rc);
        _close(true);
        return false;
    }
    _frame = av_frame_alloc();
    _frame->format = AV_SAMPLE_FMT_FLTP;
    _frame->sample_rate = sampleRate;
    _frame->nb_samples = _codec->frame_size > 0 ? _codec->frame_size : 1024;
    av_channel_layout_copy(&_frame->ch_layout, &_codec->ch_layout);
    av_frame_get_buffer(_frame, 0);
    _packet = av_packet_alloc();
    _pts = 0;
    _pending.clear();
    return true;
}

bool M4aVoiceEncoder::write(const int16_t *samples, size_t count) {
    if (!_format) return false;
    for (size_t i = 0; i < count; ++i) _pending.push_back(float(samples[i]) / 32768.0f);
    const size_t frameValues = size_t(_frame->nb_samples) * size_t(_channels);
    size_t used = 0;
    while (_pending.size() - used >= frameValues) {
        if (av_frame_make_writable(_frame) < 0) return false;
        for (int c = 0; c < _channels; ++c) {
            auto *plane = reinterpret_cast<float *>(_frame->data[c]);
            for (int s = 0; s < _frame->nb_samples; ++s) plane[s] = _pending[used + size_t(s) * size_t(_channels) + size_t(c)];
        }
        used += frameValues;
        _frame->pts = _pts;
        _pts += _frame->nb_samples;
        if (!_encode(_frame)) return false;
    }
    _pending.erase(_pending.begin(), _pending.begin() + std::ptrdiff_t(used));
    return true;
}

bool M4aVoiceEncoder::_encode(AVFrame *frame) {
    int rc = avcodec_send_frame(_codec, frame);
    if (rc < 0) {
        _error = m4aErrorText("encode", rc);
        return false;
    }
    while ((rc = avcodec_receive_packet(_codec, _packet)) >= 0) {
        av_packet_rescale_ts(_packet, _codec->time_base, _stream->time_base);
        _packet->stream_index = _stream->index;
        rc = av_interleaved_write_frame(_format, _packet);
        if (rc < 0) {
            _error = m4aErrorText("write", rc);
            return false;
        }
    }
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
}

bool M4aVoiceEncoder::finish() {
    if (!_format) return false;
    bool ok = true;
    if (!_pending.empty()) {
        // The last partial frame, padded with silence.
        const size_t frameValues = size_t(_frame->nb_samples) * size_t(_channels);
        const size_t real = _pending.size() / size_t(_channels);
        _pending.resize(frameValues, 0.0f);
        av_frame_make_writable(_frame);
        const int keep = _frame->nb_samples;
        for (int c = 0; c < _channels; ++c) {
            auto *plane = reinterpret_cast<float *>(_frame->data[c]);
            for (int s = 0; s < keep; ++s) plane[s] = _pending[size_t(s) * size_t(_channels) + size_t(c)];
        }
        _frame->pts = _pts;
        _pts += int64_t(real);
        ok = _encode(_frame);
        _pending.clear();
    }
    ok = _encode(nullptr) && ok;
    const int rc = av_write_trailer(_format);
    if (rc < 0) {
        _error = m4aErrorText("trailer", rc);
        ok = false;
    }
    _close(!ok);
    return ok;
}

void M4aVoiceEncoder::_close(bool removeFile) {
    if (_format) {
        if (_format->pb) avio_closep(&_format->pb);
        avformat_free_context(_format);
        _format = nullptr;
        if (removeFile && !_path.isEmpty()) QFile::remove(_path);
    }
    _stream = nullptr;
    if (_codec) avcodec_free_context(&_codec);
    if (_frame) av_frame_free(&_frame);
    if (_packet) av_packet_free(&_packet);
}

} // namespace lirune::voice

extern "C" __attribute__((visibility("default"))) lirune::voice::VoiceEncoder *liruneVoiceEncoderCreate() {
    // The libraries' own chatter stays off stderr; failures come back as error texts.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    return new lirune::voice::M4aVoiceEncoder;
}
