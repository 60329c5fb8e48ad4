#include "platform/mediadet.h"

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comobject.h"
#include "platform/files.h"
#include "platform/mediatype.h"
#include "platform/widestring.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <dlfcn.h>

#include <memory>
#include <mutex>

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
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;

    bool loaded() const
    {
        return logSetLevel && dictSet && dictSetInt && dictFree && openInput && findStreamInfo && closeInput;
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
        bind(handle, "avformat_open_input", functions.openInput);
        bind(handle, "avformat_find_stream_info", functions.findStreamInfo);
        bind(handle, "avformat_close_input", functions.closeInput);
        // The library stays for the life of the process: a context it opened
        // may be closed at any time.
        return functions;
    }();
    return library;
}

// The containers the host's video and sound files come in.
constexpr char kContainers[] = "avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,asf,mpeg,mpegts,flv,ogg,nut,dv,wav,mp3";

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avFormat().closeInput(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// The library would write its complaints about damaged files to the error
// stream of the host's process.
void silenceLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { avFormat().logSetLevel(AV_LOG_QUIET); });
}

// The library opens the file checked, by a name of the open file, never the
// path again: another file cannot take the path in between.
FormatContext openMediaFile(const std::string& path)
{
    const AvFormat& av = avFormat();
    const RegularFile file(path);
    if (!file.isOpen() || !av.loaded())
        return nullptr;
    silenceLibraryLog();
    AVDictionary* options = nullptr;
    av.dictSet(&options, "protocol_whitelist", "file", 0);
    av.dictSet(&options, "format_whitelist", kContainers, 0);
    av.dictSetInt(&options, "probesize", kMediaProbeBytes, 0);
    AVFormatContext* raw = nullptr;
    const std::string url = "file:" + file.reopenName();
    const int opened = av.openInput(&raw, url.c_str(), nullptr, &options);
    av.dictFree(&options);
    if (opened < 0)
        return nullptr;
    FormatContext context(raw);
    if (av.findStreamInfo(context.get(), nullptr) < 0 || context->nb_streams == 0)
        return nullptr;
    return context;
}

class MediaDet final : public ComObject<MediaDet, IMediaDet> {
public:
    HRESULT get_OutputStreams(LONG* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        *pVal = context_ ? static_cast<LONG>(context_->nb_streams) : 0;
        return context_ ? S_OK : E_INVALIDARG;
    }

    HRESULT put_CurrentStream(LONG newVal) override
    {
        if (!context_ || newVal < 0 || static_cast<unsigned>(newVal) >= context_->nb_streams)
            return E_INVALIDARG;
        current_ = newVal;
        return S_OK;
    }

    HRESULT get_StreamType(GUID* pVal) override
    {
        if (!pVal)
            return E_POINTER;
        if (!context_)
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
        if (!context_)
            return E_INVALIDARG;
        const AVStream* s = stream();
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0) {
            *pVal = static_cast<double>(s->duration) * av_q2d(s->time_base);
            return S_OK;
        }
        if (context_->duration != AV_NOPTS_VALUE && context_->duration > 0) {
            *pVal = static_cast<double>(context_->duration) / AV_TIME_BASE;
            return S_OK;
        }
        return E_FAIL;
    }

    HRESULT put_Filename(BSTR newVal) override
    {
        context_.reset();
        current_ = 0;
        context_ = openMediaFile(utf8FilePath(newVal ? std::u16string(newVal, SysStringLen(newVal)) : u""));
        return context_ ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

private:
    const AVStream* stream() const { return context_->streams[current_]; }

    FormatContext context_;
    LONG current_ = 0;
};

} // namespace

HRESULT createMediaDet(IUnknown* outer, REFIID riid, void** object)
{
    return createComObject<MediaDet>(outer, riid, object);
}
