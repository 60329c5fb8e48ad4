// kxhost make: one production of a project in a registered style, made as the
// host application makes it (host/makejob.h), with a progress bar, a stop
// signal (Ctrl-C, SIGTERM, SIGHUP) as a cancellation, the timeline file, a
// summary and, when asked, the summary as JSON and a drawing of the
// production.
#pragma once

#include "platform/des.h"

#include <string>
#include <vector>

// Exit codes besides 0, the usage error's and a stop signal's
// (host/stopsignals.h).
constexpr int kFailure = 1;

// argv[1] is "make". Throws UsageError for a wrong command line, ProjectError
// for a project that cannot be read, StyleLookupError for a style the
// registry does not name.
int make(int argc, char** argv);

// Shared with the other commands that write files.
// The path made absolute, so that media paths in a timeline do not depend on
// the folder kxhost ran in.
std::string absolutePath(const std::string& path);
// Whether a written timeline was saved and passes the structure check; what
// went wrong goes to the error stream.
bool timelineSound(const std::string& file, HRESULT saved, const std::vector<std::string>& structureProblems);
// Writes the text to the file, whole or not at all; false, with a message on
// the error stream, when it cannot.
bool writeFile(const std::string& path, const std::string& text);
