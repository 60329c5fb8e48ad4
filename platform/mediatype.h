// Media type records of the editing services: what a timeline group outputs.
#pragma once

#include "platform/unknown.h"

// Major types follow the four-character-code form: the code in the first field of
// the base identifier {xxxxxxxx-0000-0010-8000-00AA00389B71}.
inline constexpr GUID MEDIATYPE_Video{0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIATYPE_Audio{0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_PCM{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_RGB8{0xD5613AA9, 0x35BE, 0x4202, {0x8F, 0x86, 0x13, 0x9C, 0x17, 0xBF, 0x80, 0x19}};
inline constexpr GUID MEDIASUBTYPE_RGB555{0x37A10E90, 0xB8B5, 0x4DE7, {0xA4, 0xFB, 0xC4, 0xBD, 0xFF, 0x9B, 0x56, 0x1B}};
inline constexpr GUID MEDIASUBTYPE_RGB24{0xE3741901, 0xEB03, 0x494D, {0x81, 0xD4, 0x46, 0x65, 0x1E, 0x06, 0x7E, 0x55}};
inline constexpr GUID MEDIASUBTYPE_ARGB32{0x42EC36E7, 0xAD95, 0x47EA, {0x9A, 0x60, 0xD3, 0xCC, 0x89, 0x73, 0xD1, 0xA3}};
inline constexpr GUID FORMAT_VideoInfo{0x25513B0D, 0x30A9, 0x4E00, {0xAF, 0xB6, 0x02, 0x54, 0x23, 0x93, 0xA9, 0xF2}};
inline constexpr GUID FORMAT_WaveFormatEx{0x0658D9EE, 0x8859, 0x486C, {0x9F, 0xED, 0xF1, 0x70, 0x7B, 0xDA, 0xF5, 0x6F}};

struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;  // from CoTaskMemAlloc
};

#pragma pack(push, 1)
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)

static_assert(sizeof(RECT) == 16, "RECT is 16 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER is 88 bytes");
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40, "AvgTimePerFrame at offset 40");
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48, "bmiHeader at offset 48");
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

constexpr DWORD BI_RGB = 0;
constexpr WORD WAVE_FORMAT_PCM = 1;

// Frees the format block and the extra interface, and zeroes the record.
void FreeMediaType(AM_MEDIA_TYPE& type);
// Deep copy into a record that holds nothing; E_OUTOFMEMORY leaves it empty.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dest, const AM_MEDIA_TYPE* src);
// The format block as a VIDEOINFOHEADER when it is one and is large enough; null otherwise.
const VIDEOINFOHEADER* videoInfoOf(const AM_MEDIA_TYPE& type);
