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

// Sends the packet, which holds one frame's worth of the stream, as the stream's
// frame number `frame` at `fps` frames per second.
void sendFrame(AVFormatContext* context, AVStream* stream, AVPacket* packet, int frame, int fps)
{
    packet->pts = packet->dts = av_rescale_q(frame, AVRational{1, fps}, stream->time_base);
    packet->duration = av_rescale_q(1, AVRational{1, fps}, stream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = stream->index;
    check(av_interleaved_write_frame(context, packet), "frame");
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
    sendFrame(context, stream, packet, frame, fps);
}

// Writes the file in the container its name's extension names: `addStreams`
// adds the streams to the context, then `writeFrames` writes their frames
// through the packet it is given, between the container's header and trailer.
template <class AddStreams, class WriteFrames>
void mux(const std::string& path, AddStreams addStreams, WriteFrames writeFrames)
{
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()), "no container");
    std::unique_ptr<AVFormatContext, ContextCloser> context(raw);
    addStreams(context.get());
    check(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot open");
    check(avformat_write_header(context.get(), nullptr), "header");
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    writeFrames(context.get(), packet.get());
    check(av_write_trailer(context.get()), "trailer");
}

void writeStreams(const std::string& path, const std::vector<TestStream>& kinds, int fps, Picture picture)
{
    std::vector<AVStream*> streams;
    int frames = 0;
    mux(
        path,
        [&](AVFormatContext* context) {
            for (const TestStream& kind : kinds) {
                streams.push_back(addStream(context, kind.kind, fps, picture));
                frames = std::max(frames, kind.frames);
            }
        },
        [&](AVFormatContext* context, AVPacket* packet) {
            for (int frame = 0; frame < frames; ++frame)
                for (size_t i = 0; i < streams.size(); ++i)
                    if (frame < kinds[i].frames)
                        writeFrame(context, streams[i], packet, frame, fps);
        });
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

void writePictureVideo(const std::string& path, PictureCodec codec, const std::vector<uint8_t>& frame, int width,
                       int height)
{
    constexpr int kFps = 25;
    AVStream* stream = nullptr;
    mux(
        path,
        [&](AVFormatContext* context) {
            stream = addStream(context, TestStream::Video, kFps, {width, height});
            stream->codecpar->codec_id = codec == PictureCodec::Png ? AV_CODEC_ID_PNG : AV_CODEC_ID_FLV1;
        },
        [&](AVFormatContext* context, AVPacket* packet) {
            check(av_new_packet(packet, static_cast<int>(frame.size())), "packet");
            std::copy(frame.begin(), frame.end(), packet->data);
            sendFrame(context, stream, packet, 0, kFps);
        });
}

std::vector<uint8_t> damagedSorensonPicture(int width, int height)
{
    const struct {
        uint32_t value;
        int bits;
    } header[] = {
        {1, 17}, // the picture's start code
        {0, 5},  // the codec's version
        {0, 8},  // the picture's number
        {1, 3},  // sizes of 16 bits follow
        {static_cast<uint32_t>(width), 16},
        {static_cast<uint32_t>(height), 16},
        {0, 2}, // an intra picture
        {0, 1}, // no deblocking
        {8, 5}, // the quantiser
        {0, 1}, // no extra information
    };
    std::vector<uint8_t> bytes;
    int bitsUsed = 0;
    for (const auto& field : header)
        for (int bit = field.bits - 1; bit >= 0; --bit, ++bitsUsed) {
            if (bitsUsed % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= static_cast<uint8_t>(((field.value >> bit) & 1) << (7 - bitsUsed % 8));
        }
    // No macroblock begins so.
    bytes.insert(bytes.end(), 64, 0xFF);
    return bytes;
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
