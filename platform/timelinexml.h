// Saves a timeline as an XML timeline file (docs/timeline-format.md), reading it
// through its interfaces only, so a timeline that another module made saves too.
#pragma once

#include "platform/des.h"

#include <string>

// The file's text in UTF-8; the first failing read ends it with its HRESULT.
HRESULT saveTimelineXml(IAMTimeline* timeline, std::string& xml);
// Writes the text to a file, whole or not at all (platform/outputfile.h). A
// path that does not exist gives
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), one that may not be written
// E_ACCESSDENIED, any other write failure HRESULT_FROM_WIN32(ERROR_WRITE_FAULT).
HRESULT saveTimelineFile(IAMTimeline* timeline, const std::string& path);
// Appends UTF-8 text as an XML attribute value or element text: the markup
// characters as entities, tab and line ends as character references (a parser
// would otherwise turn them into spaces in an attribute), and the characters
// XML cannot carry at all (other control characters, U+FFFE, U+FFFF) as
// U+FFFD. Runs of plain text are copied whole.
void appendXmlText(std::string& out, const std::string& text);
