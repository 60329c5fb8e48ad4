#include "tests/platform/videofiles.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <memory>
#include <stdexcept>

namespace {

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

} // namespace

void writeTestVideo(const std::string& path, int frames, int fps, int width, int height)
{
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()), "no container");
    std::unique_ptr<AVFormatContext, ContextCloser> context(raw);
    AVStream* stream = avformat_new_stream(context.get(), nullptr);
    if (!stream)
        throw std::runtime_error("cannot write the test video: no stream");
    stream->time_base = AVRational{1, fps};
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters->format = AV_PIX_FMT_YUV420P;
    parameters->width = width;
    parameters->height = height;
    check(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot open");
    check(avformat_write_header(context.get(), nullptr), "header");
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    for (int frame = 0; frame < frames; ++frame) {
        const int bytes = width * height * 3 / 2;
        check(av_new_packet(packet.get(), bytes), "packet");
        for (int i = 0; i < bytes; ++i)
            packet->data[i] = static_cast<uint8_t>(frame * 7 + i);
        packet->pts = packet->dts = av_rescale_q(frame, AVRational{1, fps}, stream->time_base);
        packet->duration = av_rescale_q(1, AVRational{1, fps}, stream->time_base);
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->stream_index = stream->index;
        check(av_interleaved_write_frame(context.get(), packet.get()), "frame");
    }
    check(av_write_trailer(context.get()), "trailer");
}
