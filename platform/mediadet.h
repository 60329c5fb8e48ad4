// The media detector of the editing services over libavformat: it opens one
// media file and tells its streams' types and lengths.
//
// Only a regular file is opened (a folder, a FIFO or a device fails at once,
// never waits), only through the file protocol (a name such as "http:..." or
// "concat:..." is a file name like any other), and only as one of the container
// formats a video or sound file of the host comes in; a file that is none of
// them, or that the demuxer cannot read to its stream headers, is refused.
//
// The demuxer judges the streams from their first kMediaProbeBytes, and the
// probe reads at most kMediaReadBytes of the file in all, however the demuxer
// seeks and whatever it asks for. A file it cannot judge within that (one frame
// followed by gigabytes of padding the demuxer would search through) fails as
// an unreadable file does: its length is unknown.
//
// No picture is decoded, whatever size a stream or frame declares: a video's
// length comes from its container's headers and timestamps, and a frame of
// 16000 x 16000 costs the probe no more than one of 32 x 24. Sound is decoded
// for the first sound stream only, however many streams, channels and samples
// a second the file declares: where the container gives no frame durations
// (AAC in MPEG-TS) its length counts its last frame, while any later sound
// stream's comes out up to a frame short. To find that stream the demuxer
// reads the file twice, both within kMediaReadBytes.
#pragma once

#include "platform/unknown.h"

constexpr int64_t kMediaProbeBytes = 1 << 20;
// Room for the demuxer's look at the streams and for the index of a long
// recording (an AVI index takes 16 bytes a frame: some 3 MiB for an hour of
// video with its sound at 30 frames per second).
constexpr int64_t kMediaReadBytes = 32 << 20;

struct IMediaDet : IUnknown {
    // The number of streams of the file; E_INVALIDARG (and 0) before a file opened.
    virtual HRESULT get_OutputStreams(LONG* pVal) = 0;
    // E_INVALIDARG for a stream the file does not have.
    virtual HRESULT put_CurrentStream(LONG newVal) = 0;
    // MEDIATYPE_Video, MEDIATYPE_Audio or GUID_NULL for another kind.
    virtual HRESULT get_StreamType(GUID* pVal) = 0;
    // Seconds: the stream's own length, else the file's; E_FAIL when neither is known.
    virtual HRESULT get_StreamLength(double* pVal) = 0;
    // Opens the file, closing any opened before; a failure leaves no file open.
    virtual HRESULT put_Filename(BSTR newVal) = 0;
};
KX_DEFINE_IID(IMediaDet, 0x65BD0710, 0x24D2, 0x4FF7, 0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA);

inline constexpr CLSID CLSID_MediaDet{0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};

// The class creator of CLSID_MediaDet for the platform's class table.
HRESULT createMediaDet(IUnknown* outer, REFIID riid, void** object);
