// What `kxhost title` reports about one title or credits sequence: the style
// and its text class, every call with its result, and what the rendered
// timeline holds (length, background kind and source, the text effect with
// its animation tables, foreground, effects, audio clip) with the result of
// the structure check. As a short text for a person and as JSON for a program.
#pragma once

#include "host/stylecatalog.h"
#include "host/titlejob.h"
#include "host/titleoutline.h"

#include <ostream>
#include <string>
#include <vector>

struct TitleReport {
    FoundStyle style;
    CLSID textClass = GUID_NULL;
    bool credits = false;
    RenderedTitle rendered;
    // Set when a timeline was rendered.
    bool written = false;
    TitleOutline outline;
    std::vector<std::string> structureProblems;
    // The files written, empty when not asked for; and the timeline's save.
    std::string timelineFile;
    HRESULT saved = S_OK;
    std::string svgFile;
};

// "TextFade 0 s 0, 1.5 s ~1, ..." ('~' before an interpolated value).
std::string tableLine(const TitleTable& table);

// The summary for a person: the text, the font and the files, which come from
// the command line or the description, show their control characters escaped
// (host/terminaltext.h).
void printTitleReport(const TitleReport& report, std::ostream& out);
std::string titleReportJson(const TitleReport& report);
