// The checks every output of kxhost make and kxhost title passes before
// anything is made.
#pragma once

#include <string>
#include <vector>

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
