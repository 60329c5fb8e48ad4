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
