#include "platform/mediadet.h"

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comobject.h"
#include "platform/mediatype.h"
#include "platform/regularfile.h"
#include "platform/widestring.h"

extern "C" {
#include <libavcodec/codec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

namespace {

// libavformat is loaded when the first file is probed, not with every process
// and plug-in that links the platform: it brings a hundred libraries of codecs
// with it, which cost a process tens of milliseconds and of megabytes at its
// start. Without the library no file can be probed.
struct AvFormat {
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_set_int) dictSetInt = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_malloc) malloc = nullptr;
    decltype(&av_freep) freep = nullptr;
    decltype(&avio_alloc_context) ioAllocContext = nullptr;
    decltype(&avio_context_free) ioContextFree = nullptr;
    decltype(&avio_seek) ioSeek = nullptr;
    decltype(&avformat_alloc_context) allocContext = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_codec_iterate) codecIterate = nullptr;
    decltype(&av_codec_is_decoder) codecIsDecoder = nullptr;

    bool loaded() const
    {
        return logSetLevel && dictSet && dictSetInt && dictFree && malloc && freep && ioAllocContext && ioContextFree &&
               ioSeek && allocContext && openInput && findStreamInfo && closeInput && codecIterate && codecIsDecoder;
    }
};

template <class Function>
void bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const AvFormat& avFormat()
{
    static const AvFormat library = [] {
        AvFormat functions;
        void* handle = dlopen(KX_AVFORMAT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return functions;
        bind(handle, "av_log_set_level", functions.logSetLevel);
        bind(handle, "av_dict_set", functions.dictSet);
        bind(handle, "av_dict_set_int", functions.dictSetInt);
        bind(handle, "av_dict_free", functions.dictFree);
        bind(handle, "av_malloc", functions.malloc);
        bind(handle, "av_freep", functions.freep);
        bind(handle, "avio_alloc_context", functions.ioAllocContext);
        bind(handle, "avio_context_free", functions.ioContextFree);
        bind(handle, "avio_seek", functions.ioSeek);
        bind(handle, "avformat_alloc_context", functions.allocContext);
        bind(handle, "avformat_open_input", functions.openInput);
        bind(handle, "avformat_find_stream_info", functions.findStreamInfo);
        bind(handle, "avformat_close_input", functions.closeInput);
        // The codecs' library comes with the demuxers' as one of its own.
        bind(handle, "av_codec_iterate", functions.codecIterate);
        bind(handle, "av_codec_is_decoder", functions.codecIsDecoder);
        // The library stays for the life of the process: a context it opened
        // may be closed at any time.
        return functions;
    }();
    return library;
}

// The containers the host's video and sound files come in.
constexpr char kContainers[] = "avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,asf,mpeg,mpegts,flv,ogg,nut,dv,wav,mp3";

// The decoders the demuxer may open, as it decodes a stream's first frames to
// learn what the container leaves out: those of sound only. A picture costs
// what its own header declares, whatever the file's size (one frame of 8192 x
// 8192 at 16 bits a channel is 384 MiB and seconds of work), and a video's
// length comes from the container and the timestamps all the same (only a
// video of a few frames in MPEG-TS or MPEG-PS can come out up to a frame
// shorter: how long its last frame lasts, a decoder would have said). Sound is
// decoded for one stream only: where the container gives no frame durations
// (AAC in MPEG-TS) its length counts the last frame, whose size only the
// decoder knows.
const std::string& soundDecoders()
{
    static const std::string names = [] {
        const AvFormat& av = avFormat();
        std::string list;
        void* at = nullptr;
        while (const AVCodec* codec = av.codecIterate(&at))
            if (codec->type == AVMEDIA_TYPE_AUDIO && av.codecIsDecoder(codec))
                list += (list.empty() ? "" : ",") + std::string(codec->name);
        return list;
    }();
    return names;
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avFormat().closeInput(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// The file as the demuxer reads it: at most `budget` bytes in all, however it
// seeks and whatever it asks for. A demuxer that would read further, as one
// looking through gigabytes of padding for its next chunk does, is given the
// end of the file and the probe fails. The demuxer reads the file that was
// checked, through its descriptor, never the path again: another file cannot
// take the path in between.
class BudgetedInput {
public:
    // Takes over the checked file's descriptor.
    BudgetedInput(RegularFile& file, int64_t budget) : fd_(file.release()), left_(budget)
    {
        const AvFormat& av = avFormat();
        auto* buffer = static_cast<unsigned char*>(av.malloc(kBufferBytes));
        if (fd_ < 0 || !buffer) {
            av.freep(&buffer);
            return;
        }
        io_ = av.ioAllocContext(buffer, kBufferBytes, 0, this, read, nullptr, seek);
        if (!io_)
            av.freep(&buffer);
    }
    ~BudgetedInput()
    {
        if (io_) {
            // The library may have replaced the buffer it was given.
            avFormat().freep(&io_->buffer);
            avFormat().ioContextFree(&io_);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    BudgetedInput(const BudgetedInput&) = delete;
    BudgetedInput& operator=(const BudgetedInput&) = delete;

    // Null when the file was not open or the library had no memory for it.
    AVIOContext* io() const { return io_; }
    bool overBudget() const { return overBudget_; }

private:
    static constexpr int kBufferBytes = 32 * 1024;

    static int read(void* opaque, uint8_t* buffer, int size)
    {
        BudgetedInput& input = *static_cast<BudgetedInput*>(opaque);
        if (input.left_ == 0) {
            input.overBudget_ = true;
            return AVERROR_EOF;
        }
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(size, input.left_));
        ssize_t got = 0;
        do
            got = ::read(input.fd_, buffer, wanted);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return AVERROR(errno);
        if (got == 0)
            return AVERROR_EOF;
        input.left_ -= got;
        return static_cast<int>(got);
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        const BudgetedInput& input = *static_cast<BudgetedInput*>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat status {};
            return ::fstat(input.fd_, &status) == 0 ? status.st_size : AVERROR(errno);
        }
        const off_t at = ::lseek(input.fd_, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    int fd_;
    int64_t left_;
    bool overBudget_ = false;
    AVIOContext* io_ = nullptr;
};

// A probed file: the demuxer's contexts over the reads they made, one with
// every stream and one of the streams up to the first of sound, which was
// decoded.
struct ProbedMedia {
    explicit ProbedMedia(RegularFile& file) : input(file, kMediaReadBytes) {}

    BudgetedInput input;
    // Declared after the input, so closed before it.
    FormatContext context;
    FormatContext upToSound;
};

// The library would write its complaints about damaged files to the error
// stream of the host's process.
void silenceLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { avFormat().logSetLevel(AV_LOG_QUIET); });
}

// The demuxer over the input from its start, its streams found: at most
// `maxStreams` (0: as many as the library allows), with no decoder but those
// `decoders` names (an empty list allows none, where none would allow all).
// Null when it cannot read the file.
FormatContext openDemuxer(const std::string& path, AVIOContext* io, const char* decoders, int maxStreams)
{
    const AvFormat& av = avFormat();
    AVFormatContext* raw = av.ioSeek(io, 0, SEEK_SET) == 0 ? av.allocContext() : nullptr;
    if (!raw)
        return nullptr;
    raw->pb = io;
    AVDictionary* options = nullptr;
    av.dictSet(&options, "protocol_whitelist", "file", 0);
    av.dictSet(&options, "format_whitelist", kContainers, 0);
    av.dictSetInt(&options, "probesize", kMediaProbeBytes, 0);
    if (maxStreams > 0)
        av.dictSetInt(&options, "max_streams", maxStreams, 0);
    // Also for the streams the demuxer only finds as it reads.
    av.dictSet(&options, "codec_whitelist", decoders, 0);
    // The name only hints at the container: the reads go through the input.
    const std::string url = "file:" + path;
    // A failed open frees the context.
    const int opened = av.openInput(&raw, url.c_str(), nullptr, &options);
    av.dictFree(&options);
    if (opened < 0)
        return nullptr;
    FormatContext context(raw);
    if (av.findStreamInfo(raw, nullptr) < 0 || raw->nb_streams == 0)
        return nullptr;
    return context;
}

// Every decoder the demuxer opens stays open until it has looked at every
// stream, each costing what its stream declares (a few MiB for AAC 7.1, and a
// file may hold a thousand streams). So the file is first read with no decoder,
// then once more up to its first sound stream, which alone is decoded: the
// demuxer makes no stream after it, and those before it are not sound. A file
// that cannot be read so keeps the lengths the first reading gave.
void readUpToFirstSound(const std::string& path, ProbedMedia& media)
{
    const AVFormatContext& whole = *media.context;
    unsigned first = 0;
    while (first < whole.nb_streams && whole.streams[first]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        ++first;
    if (first == whole.nb_streams)
        return;
    FormatContext sound = openDemuxer(path, media.input.io(), soundDecoders().c_str(), static_cast<int>(first) + 1);
    if (sound && !media.input.overBudget() && sound->nb_streams == first + 1 &&
        sound->streams[first]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        media.upToSound = std::move(sound);
}

std::unique_ptr<ProbedMedia> openMediaFile(const std::string& path)
{
    RegularFile file(path);
    if (!file.isOpen() || !avFormat().loaded())
        return nullptr;
    silenceLibraryLog();
    auto media = std::make_unique<ProbedMedia>(file);
    if (!media->input.io())
        return nullptr;
    media->context = openDemuxer(path, media->input.io(), "", 0);
    if (!media->context || media->input.overBudget())
        return nullptr;
    readUpToFirstSound(path, *media);
    return media;
}

class MediaDet final : public ComObject<MediaDet, IMediaDet> {
public:
    HRESULT get_OutputStreams(LONG* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        *pVal = media_ ? static_cast<LONG>(context().nb_streams) : 0;
        return media_ ? S_OK : E_INVALIDARG;
    }

    HRESULT put_CurrentStream(LONG newVal) override
    {
        if (!media_ || newVal < 0 || static_cast<unsigned>(newVal) >= context().nb_streams)
            return E_INVALIDARG;
        current_ = newVal;
        return S_OK;
    }

    HRESULT get_StreamType(GUID* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        if (!media_)
            return E_INVALIDARG;
        switch (stream()->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            *pVal = MEDIATYPE_Video;
            break;
        case AVMEDIA_TYPE_AUDIO:
            *pVal = MEDIATYPE_Audio;
            break;
        default:
            *pVal = GUID_NULL;
            break;
        }
        return S_OK;
    }

    HRESULT get_StreamLength(double* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        if (!media_)
            return E_INVALIDARG;
        const AVStream* s = measuredStream();
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0) {
            *pVal = static_cast<double>(s->duration) * av_q2d(s->time_base);
            return S_OK;
        }
        const int64_t file = fileDuration();
        if (file > 0) {
            *pVal = static_cast<double>(file) / AV_TIME_BASE;
            return S_OK;
        }
        return E_FAIL;
    }

    HRESULT put_Filename(BSTR newVal) override
    {
        media_.reset();
        current_ = 0;
        media_ = openMediaFile(utf8FilePath(newVal ? std::u16string(newVal, SysStringLen(newVal)) : u""));
        return media_ ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

private:
    const AVFormatContext& context() const { return *media_->context; }
    const AVStream* stream() const { return context().streams[current_]; }
    // The stream as the reading that decoded sound found it, where it did.
    const AVStream* measuredStream() const
    {
        const AVFormatContext* upToSound = media_->upToSound.get();
        return upToSound && static_cast<unsigned>(current_) < upToSound->nb_streams ? upToSound->streams[current_]
                                                                                    : stream();
    }
    // The longer of the two readings': the one with every stream, or the one
    // that counts the decoded sound's last frame. Unknown is AV_NOPTS_VALUE.
    int64_t fileDuration() const
    {
        const AVFormatContext* upToSound = media_->upToSound.get();
        return std::max(context().duration, upToSound ? upToSound->duration : AV_NOPTS_VALUE);
    }

    std::unique_ptr<ProbedMedia> media_;
    LONG current_ = 0;
};

} // namespace

HRESULT createMediaDet(IUnknown* outer, REFIID riid, void** object)
{
    return createComObject<MediaDet>(outer, riid, object);
}
