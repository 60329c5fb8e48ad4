#include "tests/platform/videofiles.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kSoundRate = 8000;
constexpr int kSoundSampleBytes = 2;

void check(int result, const char* what)
{
    if (result < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, reason, sizeof reason);
        throw std::runtime_error(std::string("cannot write the test video: ") + what + ": " + reason);
    }
}

struct ContextCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

struct Picture {
    int width;
    int height;
};

AVStream* addStream(AVFormatContext* context, TestStream::Kind kind, int fps, Picture picture)
{
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (!stream)
        throw std::runtime_error("cannot write the test video: no stream");
    AVCodecParameters* parameters = stream->codecpar;
    if (kind == TestStream::Video) {
        stream->time_base = AVRational{1, fps};
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
        parameters->format = AV_PIX_FMT_YUV420P;
        parameters->width = picture.width;
        parameters->height = picture.height;
    } else {
        stream->time_base = AVRational{1, kSoundRate};
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_id = AV_CODEC_ID_PCM_S16LE;
        parameters->sample_rate = kSoundRate;
        parameters->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        parameters->block_align = kSoundSampleBytes;
        parameters->bits_per_coded_sample = 8 * kSoundSampleBytes;
        parameters->bit_rate = int64_t(kSoundRate) * 8 * kSoundSampleBytes;
    }
    return stream;
}

// One frame's worth of the stream: a picture, or the sound that lasts as long.
void writeFrame(AVFormatContext* context, AVStream* stream, AVPacket* packet, int frame, int fps)
{
    const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    const int bytes =
        video ? stream->codecpar->width * stream->codecpar->height * 3 / 2 : kSoundRate / fps * kSoundSampleBytes;
    check(av_new_packet(packet, bytes), "packet");
    for (int i = 0; i < bytes; ++i)
        packet->data[i] = video ? static_cast<uint8_t>(frame * 7 + i) : 0;
    packet->pts = packet->dts = av_rescale_q(frame, AVRational{1, fps}, stream->time_base);
    packet->duration = av_rescale_q(1, AVRational{1, fps}, stream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = stream->index;
    check(av_interleaved_write_frame(context, packet), "frame");
}

void writeStreams(const std::string& path, const std::vector<TestStream>& kinds, int fps, Picture picture)
{
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()), "no container");
    std::unique_ptr<AVFormatContext, ContextCloser> context(raw);
    std::vector<AVStream*> streams;
    int frames = 0;
    for (const TestStream& kind : kinds) {
        streams.push_back(addStream(context.get(), kind.kind, fps, picture));
        frames = std::max(frames, kind.frames);
    }
    check(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot open");
    check(avformat_write_header(context.get(), nullptr), "header");
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    for (int frame = 0; frame < frames; ++frame)
        for (size_t i = 0; i < streams.size(); ++i)
            if (frame < kinds[i].frames)
                writeFrame(context.get(), streams[i], packet.get(), frame, fps);
    check(av_write_trailer(context.get()), "trailer");
}

void putLittleEndian(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

void writeTestVideo(const std::string& path, int frames, int fps, int width, int height)
{
    writeStreams(path, {{TestStream::Video, frames}}, fps, {width, height});
}

void writeTestMedia(const std::string& path, const std::vector<TestStream>& streams, int fps)
{
    writeStreams(path, streams, fps, {kTestPictureWidth, kTestPictureHeight});
}

// The stream header's body: type, handler, flags, priority and language,
// initial frames, then scale, rate, start and length.
void rewriteAviStreamHeader(const std::string& path, uint32_t scale, uint32_t rate, uint32_t length)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t header = bytes.find("strh");
    const size_t body = header + 8;
    if (header == std::string::npos || bytes.size() < body + 36)
        throw std::runtime_error("no AVI stream header in " + path);
    putLittleEndian(bytes, body + 20, scale);
    putLittleEndian(bytes, body + 24, rate);
    putLittleEndian(bytes, body + 32, length);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
