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
// A file a command reads or writes, with the option that names it; the path
// is empty when the option is not given.
struct NamedFile {
    const char* option;
    std::string path;
};
// Throws a UsageError when two of the files are one, under whatever names
// they are given (a link, "..", another spelling): a command never writes
// over what it reads, nor one output over another.
void checkDistinctFiles(const std::vector<NamedFile>& files);
// The outputs' checks before anything is made, each refusal named on the
// error stream; false when one is refused. Only a regular file, or none, may
// stand where an output goes: a FIFO there would take the output (and wait
// for a reader), a folder cannot.
bool outputsWritable(const std::vector<NamedFile>& outputs);
// And none lies in the style folder (after its links and ".." are resolved):
// the style reads its files, and a title's description written over, say,
// would be gone for every later render.
bool outputsOutsideFolder(const std::vector<NamedFile>& outputs, const std::string& folder);
// The path made absolute, so that media paths in a timeline do not depend on
// the folder kxhost ran in.
std::string absolutePath(const std::string& path);
// Whether a written timeline was saved and passes the structure check; what
// went wrong goes to the error stream.
bool timelineSound(const std::string& file, HRESULT saved, const std::vector<std::string>& structureProblems);
// Writes the text to the file, whole or not at all; false, with a message on
// the error stream, when it cannot.
bool writeFile(const std::string& path, const std::string& text);
