/*
 * Turns HRESULTs into text for people: a fixed table pairs each known value with its name and a
 * plain meaning, and the public functions look values up there by linear search.
 * describeConstructionResult first replaces the meaning of two results that say something specific
 * when a style is constructed, then falls back to the table; an unknown value shows as its
 * hexadecimal number alone.
 */
#include "host/hresults.h"

#include "platform/registry.h"
#include "utils/tempfile.h"

#include <cstdio>

namespace {

struct KnownResult {
    HRESULT value;
    const char* name;
    const char* meaning;
};

// Searched front to back; the first entry with an equal value wins.
const KnownResult kKnownResults[] = {
    {S_OK, "S_OK", "success"},
    {S_FALSE, "S_FALSE", "success, with a negative answer"},
    {E_NOTIMPL, "E_NOTIMPL", "not implemented"},
    {E_NOINTERFACE, "E_NOINTERFACE", "the object does not have the interface"},
    {E_POINTER, "E_POINTER", "a required pointer was null"},
    {E_ABORT, "E_ABORT", "the operation was cancelled"},
    {E_FAIL, "E_FAIL", "unspecified failure"},
    {E_UNEXPECTED, "E_UNEXPECTED", "unexpected failure"},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "access denied"},
    {E_HANDLE, "E_HANDLE", "invalid handle"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "an argument is not valid"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION", "the class cannot be aggregated"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE", "the module does not provide the class"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "the class is not registered"},
    {REGDB_E_READREGDB, "REGDB_E_READREGDB", "the registry could not be read"},
    {CO_E_CLASSSTRING, "CO_E_CLASSSTRING", "not a valid class identifier"},
    {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND", "the class's module could not be loaded"},
    {CO_E_ERRORINDLL, "CO_E_ERRORINDLL", "the class's module is not a plug-in"},
    {DISP_E_EXCEPTION, "DISP_E_EXCEPTION", "a registration script is malformed"},
    {SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB", "the type library could not be registered"},
    {SELFREG_E_CLASS, "SELFREG_E_CLASS", "a class could not be registered"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)", "not found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)",
     "the folder does not exist"},
    {HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "HRESULT_FROM_WIN32(ERROR_WRITE_FAULT)",
     "the file or the registry could not be written"},
    {HRESULT_FROM_WIN32(ERROR_BADDB), "HRESULT_FROM_WIN32(ERROR_BADDB)",
     "a registry file is damaged; remove or restore it"},
    {HRESULT_FROM_WIN32(ERROR_KEY_DELETED), "HRESULT_FROM_WIN32(ERROR_KEY_DELETED)",
     "a registry key was deleted while it was open"},
};

// "0x8000FFFF E_UNEXPECTED (meaning)", for a value with a name.
std::string describedAs(HRESULT hr, const std::string& meaning)
{
    // E_UNEXPECTED with its table meaning gives "0x8000FFFF E_UNEXPECTED (unexpected failure)".
    return hresultNumber(hr) + " " + hresultName(hr) + " (" + meaning + ")";
}

} // namespace

std::string hresultName(HRESULT hr)
{
    for (const KnownResult& known : kKnownResults)
        if (known.value == hr)
            return known.name;
    // Empty tells the caller the value has no name.
    return std::string();
}

std::string hresultNumber(HRESULT hr)
{
    char number[16];
    // Cast to unsigned so a failure code, negative as an HRESULT, prints as eight hex digits; with
    // "0x" and the NUL it needs 11 of the 16 bytes.
    std::snprintf(number, sizeof number, "0x%08X", static_cast<uint32_t>(hr));
    return number;
}

std::string describeHresult(HRESULT hr)
{
    for (const KnownResult& known : kKnownResults)
        if (known.value == hr)
            return describedAs(hr, known.meaning);
    // An unknown value has no name or meaning, so only its number is shown.
    return hresultNumber(hr);
}

// A construction ends with E_OUTOFMEMORY only when the cut-based programme
// finds no room for its table in the temporary folder.
std::string describeConstructionResult(HRESULT hr, bool projectHasMedia)
{
    // The folder is looked up at each call, so the text names the folder in force at that moment.
    if (hr == E_OUTOFMEMORY)
        return describedAs(hr, "no room for the style's temporary file: the temporary folder " + utils::tempFolder() +
                                   " (TMPDIR, else /tmp) is missing, not writable or full");
    // With media, E_UNEXPECTED falls through to the table's "unexpected failure".
    if (hr == E_UNEXPECTED && !projectHasMedia)
        return describedAs(hr, "the project has no media: no video and no picture");
    return describeHresult(hr);
}
