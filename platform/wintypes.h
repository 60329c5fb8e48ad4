// Fixed-width stand-ins for the Windows types the engine was written against.
// A Windows "long" is 32 bits; C++ long is 64 bits here, so it never appears.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using LONG = int32_t;
using INT = int32_t;
using BOOL = int32_t;
using HRESULT = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using REFERENCE_TIME = int64_t;
using REFTIME = double;
using DISPID = int32_t;
using LCID = uint32_t;
using VARTYPE = uint16_t;
using DWORD_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using LONG_PTR = intptr_t;

using OLECHAR = char16_t;
using WCHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPSTR = char*;
using LPCSTR = const char*;
using BSTR = OLECHAR*;

using HANDLE = void*;
using HINSTANCE = void*;
using HMODULE = void*;

#ifndef TRUE
// Each macro is defined only when no other header has done so, which keeps an earlier definition.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Calling conventions have no meaning on this ABI.
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define WINAPI
#define CALLBACK
// STDMETHOD(Name)(args) expands to virtual HRESULT Name(args). STDMETHOD_ lets the caller choose
// the return type.
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name

constexpr DWORD MAX_PATH = 260;

// Carries the 32-bit pattern into the signed type. A code with the high bit set, such as
// 0x80004005, becomes negative, and that sign is what FAILED tests.
constexpr HRESULT MAKE_HRESULT_CODE(uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
// S_FALSE is positive, so SUCCEEDED counts it as success. Callers that need to tell it apart from
// S_OK must compare against S_OK directly.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MAKE_HRESULT_CODE(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MAKE_HRESULT_CODE(0x80004002u);
constexpr HRESULT E_POINTER = MAKE_HRESULT_CODE(0x80004003u);
constexpr HRESULT E_ABORT = MAKE_HRESULT_CODE(0x80004004u);
constexpr HRESULT E_FAIL = MAKE_HRESULT_CODE(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MAKE_HRESULT_CODE(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = MAKE_HRESULT_CODE(0x80070005u);
constexpr HRESULT E_HANDLE = MAKE_HRESULT_CODE(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = MAKE_HRESULT_CODE(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MAKE_HRESULT_CODE(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MAKE_HRESULT_CODE(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MAKE_HRESULT_CODE(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MAKE_HRESULT_CODE(0x80040154u);
constexpr HRESULT REGDB_E_READREGDB = MAKE_HRESULT_CODE(0x80040150u);
constexpr HRESULT CO_E_CLASSSTRING = MAKE_HRESULT_CODE(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = MAKE_HRESULT_CODE(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = MAKE_HRESULT_CODE(0x800401F9u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MAKE_HRESULT_CODE(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MAKE_HRESULT_CODE(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MAKE_HRESULT_CODE(0x80020005u);
constexpr HRESULT DISP_E_BADVARTYPE = MAKE_HRESULT_CODE(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = MAKE_HRESULT_CODE(0x80020009u);
constexpr HRESULT SELFREG_E_TYPELIB = MAKE_HRESULT_CODE(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = MAKE_HRESULT_CODE(0x80040201u);

// Both tests read only the sign bit, so any non-negative code, S_FALSE included, counts as
// success.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Win32 error codes (registry and file calls return these, not HRESULTs).
constexpr LONG ERROR_SUCCESS = 0;
// These are small positive numbers. HRESULT_FROM_WIN32 turns them into negative HRESULTs.
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;

constexpr HRESULT HRESULT_FROM_WIN32(LONG error)
{
    // Zero and negative values pass through unchanged. A positive error keeps its low 16 bits and
    // gains 0x80070000: ERROR_INVALID_PARAMETER (87, 0x57) becomes 0x80070057, which equals
    // E_INVALIDARG, and ERROR_ACCESS_DENIED (5) becomes E_ACCESSDENIED.
    return error <= 0 ? error : MAKE_HRESULT_CODE((static_cast<uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

// Class contexts for CoCreateInstance.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
// ORs the four contexts together: 0x1 | 0x2 | 0x4 | 0x10 = 0x17.
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// A font as the system describes one; lfFaceName always ends with a NUL.
constexpr size_t LF_FACESIZE = 32;
// The face name is a narrow-character array of LF_FACESIZE bytes. Because the NUL must fit inside
// it, a name has at most 31 characters.
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
