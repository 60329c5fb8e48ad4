// The checks every output of kxhost make and kxhost title passes before
// anything is made. An output is never a file the command reads nor another
// output, under whatever name it is given (a link, a hard link, "..",
// another spelling); only a regular file, or none, stands where it goes; it
// leads through no /proc; and it lies in neither the style folder nor the
// registry's folder. Two names are one file when they lead to one file (its
// device and inode) or, for a file not yet made, to one name in one folder
// (the folder's device and inode).
#pragma once

#include <string>
#include <vector>

// A file a command reads or writes, with what names it: the option, or what
// the file is to the command ("the project's medium"); the path is empty when
// nothing names it.
struct NamedFile {
    const char* option;
    std::string path;
};

// Throws a UsageError when two of the files are one: a command never writes
// over what its command line names to read, nor one output over another.
// Names that lead to no file and no folder are one when they resolve to one
// path.
void checkDistinctFiles(const std::vector<NamedFile>& files);

// The checks that need nothing read, each refusal named on the error stream;
// false when one is refused. Only a regular file, or none, may stand where an
// output goes: a FIFO there would take the output (and wait for a reader), a
// folder cannot, nor can a device. And no output leads through /proc (its
// file system, wherever it is mounted), by its own name or a link on its way:
// a name there, as /dev/stdout and /dev/fd/1 lead to, is whatever kxhost has
// open, perhaps a log its standard output is appended to, which a written
// output would replace.
bool outputsWritable(const std::vector<NamedFile>& outputs);

// The checks once the style is found, each refusal named on the error stream;
// false when one is refused. No output is one of `inputs` (a project's media
// and music) or a plug-in module the registry names (creating a class may
// load any of them), and none lies in the style folder (the style reads its
// files: a title's description written over would be gone for every later
// render) or in the registry's folder (its hives, and whatever else the store
// keeps there or makes there later). Folders are compared after their links
// and ".." are resolved.
bool outputsApartFromInputs(const std::vector<NamedFile>& outputs, const std::string& styleFolder,
                            const std::vector<NamedFile>& inputs);
