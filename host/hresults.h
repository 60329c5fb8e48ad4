// HRESULTs as a person reads them: the value, its name and what it means.
#pragma once

#include "platform/wintypes.h"

#include <string>

// "0x80040154 REGDB_E_CLASSNOTREG (the class is not registered)"; a value
// without a name shows as its number alone.
std::string describeHresult(HRESULT hr);
// "E_UNEXPECTED"; empty for a value without a name.
std::string hresultName(HRESULT hr);
// "0x8000FFFF".
std::string hresultNumber(HRESULT hr);
// A construction's HRESULT as describeHresult gives it, but with what it
// means for the make where the name alone would mislead: E_OUTOFMEMORY names
// the temporary folder (and TMPDIR) that is missing, not writable or too full
// for the style's temporary file; E_UNEXPECTED of a project without media
// says that the project has none.
std::string describeConstructionResult(HRESULT hr, bool projectHasMedia);
