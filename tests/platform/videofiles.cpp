/*
 * Writes short media files for the tests with libavformat. Raw files go through writeStreams:
 * addStream describes YUV 4:2:0 video or 8 kHz mono 16-bit PCM, and writeFrame fills one packet
 * per frame per stream. AAC files are coded once with libavcodec into CodedFrames, whose packets
 * are shared by every stream and shifted to start at 0. mux fixes the order every writer follows:
 * context, streams, file, header, frames, trailer. Two helpers craft damaged input: a Sorenson
 * picture with bad data after its header, and an AVI stream header rewritten in place.
 */
#include "tests/platform/videofiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

// At 25 fps one frame of sound is 8000 / 25 = 320 samples of 2 bytes, 640 bytes.
constexpr int kSoundRate = 8000;
constexpr int kSoundSampleBytes = 2;

// Turns a negative libav result into std::runtime_error naming the step and the library's reason;
// zero and positive results pass.
void check(int result, const char* what)
{
    if (result < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, reason, sizeof reason);
        throw std::runtime_error(std::string("cannot write the test video: ") + what + ": " + reason);
    }
}

// Closes the file first if avio_open got that far, so a throw at any step of mux leaks neither the
// file nor the context.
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

// Video's time base is one frame, so packet times are frame numbers. Sound's is one sample. Block
// size, bits and bit rate are filled in by hand because no encoder context supplies them here.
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
    // stream->time_base is read here, after the header, because a muxer may change it. Example:
    // sound at 25 fps, frame 3 becomes 3 * 8000 / 25 = 960 samples, each lasting 320; for video
    // the bases match and it stays 3. pts equals dts since nothing is reordered.
    packet->pts = packet->dts = av_rescale_q(frame, AVRational{1, fps}, stream->time_base);
    packet->duration = av_rescale_q(1, AVRational{1, fps}, stream->time_base);
    // Every packet is a key frame, as each raw picture or PCM block stands alone.
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = stream->index;
    check(av_interleaved_write_frame(context, packet), "frame");
}

// One frame's worth of the stream: a picture, or the sound that lasts as long.
void writeFrame(AVFormatContext* context, AVStream* stream, AVPacket* packet, int frame, int fps)
{
    const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // A 4:2:0 picture is the luma plane plus two quarter-size chroma planes: 32 * 24 * 3 / 2 =
    // 1152 bytes at the default size. Sound is one frame's samples, 8000 / fps * 2 bytes. Integer
    // division drops any remainder, so 30 fps gives 266 samples.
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
    // No format name is passed, so the muxer is chosen from the path's extension alone.
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()), "no container");
    std::unique_ptr<AVFormatContext, ContextCloser> context(raw);
    // Streams must exist before the header, which the muxer writes from them.
    addStreams(context.get());
    check(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot open");
    check(avformat_write_header(context.get(), nullptr), "header");
    // One packet serves every frame: av_interleaved_write_frame takes its data and leaves it blank
    // for the next av_new_packet.
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    writeFrames(context.get(), packet.get());
    check(av_write_trailer(context.get()), "trailer");
}

// All streams share fps, and frames is the longest stream's count. Frames go out frame by frame
// across the streams, each stopping at its own count: Video 3 and Sound 5 write v0 s0 v1 s1 v2 s2
// s3 s4.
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

// Each libav free function takes the address of the pointer, which these deleters supply.
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};

struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Frames coded once: every stream of a kind gets the same packets.
struct CodedFrames {
    // Kept after coding because its time base and parameters describe the streams and rescale the
    // packets.
    std::unique_ptr<AVCodecContext, CodecContextFreer> encoder;
    // In coding order; the first one's pts is the point every stream is shifted to start from.
    std::vector<Packet> packets;
};

// Throws with the codec's name when the library has no such encoder or cannot allocate a context
// for it.
CodedFrames openEncoder(AVCodecID id)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    CodedFrames coded{std::unique_ptr<AVCodecContext, CodecContextFreer>(avcodec_alloc_context3(codec)), {}};
    if (!codec || !coded.encoder)
        throw std::runtime_error(std::string("cannot write the test video: no encoder of ") + avcodec_get_name(id));
    // The containers that keep a stream's header apart want it so.
    coded.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return coded;
}

// Takes every packet the encoder has ready.
void receivePackets(CodedFrames& coded)
{
    // Stops when the encoder wants more input (EAGAIN) or is fully drained (EOF); any other
    // negative result throws. Each round takes a new packet because the vector keeps the old one.
    for (;;) {
        Packet packet(av_packet_alloc());
        const int got = avcodec_receive_packet(coded.encoder.get(), packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        check(got, "packet");
        coded.packets.push_back(std::move(packet));
    }
}

// Codes the frame `count` times, one frame of the encoder's time base apart,
// or `step` units of it, and all the encoder holds back.
void encodeFrames(CodedFrames& coded, AVFrame* frame, int count, int step)
{
    // Opened only here, after the caller has set format, size and time base, which avcodec_open2
    // reads.
    check(avcodec_open2(coded.encoder.get(), coded.encoder->codec, nullptr), "encoder");
    for (int i = 0; i < count; ++i) {
        // pts is in the encoder's time base: for AAC the step is 1024 samples, so frames sit at 0,
        // 1024, 2048; for the picture a step of 1 is one frame.
        frame->pts = int64_t(i) * step;
        check(avcodec_send_frame(coded.encoder.get(), frame), "frame");
        receivePackets(coded);
    }
    // A null frame starts draining, so the packets the encoder held back come out in the last
    // receive.
    check(avcodec_send_frame(coded.encoder.get(), nullptr), "end");
    receivePackets(coded);
}

std::unique_ptr<AVFrame, FrameFreer> allocFrame()
{
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!frame)
        throw std::runtime_error("cannot write the test video: no frame");
    return frame;
}

// The encoder takes planar floats, and a time base of one sample lets pts count samples. One
// silent frame is sent shape.frames times.
CodedFrames encodeAacSilence(const AacSound& shape)
{
    CodedFrames coded = openEncoder(AV_CODEC_ID_AAC);
    AVCodecContext* encoder = coded.encoder.get();
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = shape.rate;
    encoder->time_base = AVRational{1, shape.rate};
    av_channel_layout_default(&encoder->ch_layout, shape.channels);
    auto frame = allocFrame();
    frame->nb_samples = kAacFrameSamples;
    frame->format = encoder->sample_fmt;
    frame->sample_rate = shape.rate;
    check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "layout");
    check(av_frame_get_buffer(frame.get(), 0), "frame");
    // Written over the whole buffer so the coded sound is silent whatever av_frame_get_buffer left
    // in it.
    av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, shape.channels, encoder->sample_fmt);
    encodeFrames(coded, frame.get(), shape.frames, kAacFrameSamples);
    return coded;
}

// One grey picture of the default size, as MPEG-2 video: a codec every
// container takes.
CodedFrames encodeGreyPicture(int fps)
{
    CodedFrames coded = openEncoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* encoder = coded.encoder.get();
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->width = kTestPictureWidth;
    encoder->height = kTestPictureHeight;
    encoder->time_base = AVRational{1, fps};
    encoder->framerate = AVRational{fps, 1};
    auto frame = allocFrame();
    frame->format = encoder->pix_fmt;
    frame->width = encoder->width;
    frame->height = encoder->height;
    check(av_frame_get_buffer(frame.get(), 0), "frame");
    // Every byte of every plane set to 128 gives mid grey: luma 128 with neutral chroma. Unused
    // buf slots are null and skipped.
    for (AVBufferRef* plane : frame->buf)
        if (plane)
            std::fill(plane->data, plane->data + plane->size, uint8_t(128));
    encodeFrames(coded, frame.get(), 1, 1);
    return coded;
}

// avcodec_parameters_from_context copies the codec header along with the rest, and the
// global-header flag put that header there. The time base set here is the one the muxer starts
// from.
AVStream* addCodedStream(AVFormatContext* context, const CodedFrames& coded)
{
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (!stream)
        throw std::runtime_error("cannot write the test video: no stream");
    stream->time_base = coded.encoder->time_base;
    check(avcodec_parameters_from_context(stream->codecpar, coded.encoder.get()), "stream");
    return stream;
}

// Sends a copy of the coded packet, its times moved so that the stream starts
// at 0 (the AAC encoder's first frame is early by what it primes).
void sendCoded(AVFormatContext* context, AVStream* stream, AVPacket* packet, const CodedFrames& coded,
               const AVPacket& frame)
{
    // av_packet_ref shares the coded data, so one packet in CodedFrames can go to many streams.
    check(av_packet_ref(packet, &frame), "packet");
    // A first pts of -1024 becomes 0, and the next packet 1024 becomes 2048 - 1024 = 1024 ... the
    // shift applies to both pts and dts.
    const int64_t start = coded.packets.front()->pts;
    packet->pts -= start;
    packet->dts -= start;
    // Rescaled after the shift, into the time base the muxer settled on at the header.
    av_packet_rescale_ts(packet, coded.encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // In the order they are sent: a queue to interleave hundreds of streams
    // would take longer than the probe.
    check(av_write_frame(context, packet), "packet");
    // av_write_frame leaves the packet with the caller, so the reference is dropped before the
    // packet is reused.
    av_packet_unref(packet);
}

// Little-endian, lowest byte first: 25 is written as 19 00 00 00. The caller checks that the
// string is long enough.
void putLittleEndian(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

void writeTestVideo(const std::string& path, int frames, int fps, int width, int height)
{
    // One video stream at the caller's size.
    writeStreams(path, {{TestStream::Video, frames}}, fps, {width, height});
}

void writeTestMedia(const std::string& path, const std::vector<TestStream>& streams, int fps)
{
    // Pictures here always take the default size.
    writeStreams(path, streams, fps, {kTestPictureWidth, kTestPictureHeight});
}

// Writes the given bytes as a single packet. The declared codec is swapped after addStream, so the
// declared size stays whatever the caller gave, whether or not it matches the bytes.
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

// Codes the silence, and the picture if asked, before muxing, so mux only copies packets. The
// picture stream comes first, then sound.streams streams fed from the one CodedFrames. Packets are
// written in plain order without interleaving: the picture, then each AAC frame to every stream in
// turn.
int writeAacMedia(const std::string& path, const AacSound& sound, bool withPicture)
{
    constexpr int kFps = 25;
    const CodedFrames silence = encodeAacSilence(sound);
    // With no picture this is empty, so the picture loop below never runs and its null encoder is
    // never read.
    const CodedFrames picture = withPicture ? encodeGreyPicture(kFps) : CodedFrames{};
    AVStream* pictureStream = nullptr;
    std::vector<AVStream*> streams;
    mux(
        path,
        [&](AVFormatContext* context) {
            if (withPicture)
                pictureStream = addCodedStream(context, picture);
            for (int i = 0; i < sound.streams; ++i)
                streams.push_back(addCodedStream(context, silence));
        },
        [&](AVFormatContext* context, AVPacket* packet) {
            for (const Packet& frame : picture.packets)
                sendCoded(context, pictureStream, packet, picture, *frame);
            for (const Packet& frame : silence.packets)
                for (AVStream* stream : streams)
                    sendCoded(context, stream, packet, silence, *frame);
        });
    // Every stream receives every coded packet, so one count answers for all of them.
    return static_cast<int>(silence.packets.size());
}

// Packs each field most significant bit first, starting a new zero byte every 8 bits. The 74
// header bits fill 10 bytes, with the last 6 bits left zero.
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
            // Each bit goes to position 7 - bitsUsed % 8 of the last byte. The start code's 16
            // zeros and final 1 give 00 00 and then 0x80 in the third byte.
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
    // Reads the whole file into memory, patches three fields, and writes the bytes back over it.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Finds the first "strh". Its 4-byte tag and 4-byte size precede the body, hence + 8. Scale
    // sits at 20, rate at 24 and length at 32, so the body needs 36 bytes to hold the length.
    const size_t header = bytes.find("strh");
    const size_t body = header + 8;
    if (header == std::string::npos || bytes.size() < body + 36)
        throw std::runtime_error("no AVI stream header in " + path);
    putLittleEndian(bytes, body + 20, scale);
    putLittleEndian(bytes, body + 24, rate);
    putLittleEndian(bytes, body + 32, length);
    // The size is unchanged, so every other offset in the file stays valid.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
