// A file written whole or not at all (a timeline, and the test host's
// drawings, summaries and generated projects): the bytes go to a new file in
// the target's folder, which is flushed to the disk and put in place of the
// target. Until then the target stays as it was, and whatever fails, the new
// file goes. A link at the target is written through: the file it names is
// replaced, and the link stays. Only a regular file may stand at the target: a
// FIFO, a device or a folder there is refused before anything is opened, and
// so is a path that leads through /proc (leadsThroughProc) or into the
// registry's folder (registryFolder), whose hives only the registry's store
// writes.
//
// The new file has no name while it is written (platform/unnamedfile.h), so
// that nothing is left beside the target however the process ends. Where the
// file system cannot make such a file, it is a hidden temporary file beside
// the target; a process that ends on a signal removes the temporary files of
// the outputs it has not committed with removePendingOutputs, from its
// handler: up to kMaxPendingOutputs outputs under way at once are known to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxPendingOutputs = 16;

// How the bytes reach the disk before the file is put in place.
enum class Flush {
    // Each file its own flush: it is on the disk once it has its name.
    Each,
    // For many small files: none of their own; the caller flushes them all
    // with flushFileSystem before it puts in place anything that names them.
    // A stop or a failure leaves each whole or not at all just the same.
    Together,
};

class OutputFile {
public:
    explicit OutputFile(const std::string& path, Flush flush = Flush::Each);
    // Removes the new file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends; false once anything has failed.
    bool write(std::string_view bytes);
    // Flushes the bytes to the disk (unless they are flushed together) and
    // puts them in place of the target.
    bool commit();

    bool failed() const { return error_ != 0; }
    // errno of the first failure.
    int error() const { return error_; }
    // "PATH: reason" of the first failure.
    std::string problem() const;

private:
    void openTemporary();
    bool fail(int error);
    bool putInPlace();
    void removeTemporary();

    std::string path_;
    // The file that is replaced: the path, or the file a link there names.
    std::string target_;
    // The temporary file's name; empty while the file has none.
    std::string temporary_;
    int fd_ = -1;
    // Where removePendingOutputs finds the temporary file; -1 for none.
    int slot_ = -1;
    int error_ = 0;
    Flush flush_;
    // Why the target was refused before anything was opened; empty for none.
    std::string refusal_;
};

// Whether opening the path passes through /proc (its file system, wherever it
// is mounted), by its own name or a link on its way. A name there, as
// /dev/stdout and /dev/fd/1 lead to, is whatever the process has open (perhaps
// a log its standard output is appended to), not a file of that name: an
// output put in place there would replace that file.
bool leadsThroughProc(const std::string& path);

// The path made absolute, its links and ".." resolved as far as it exists:
// where a name not yet made would be made.
std::string resolvedOutputPath(const std::string& path);

// Whether the path is the folder or lies below it, both resolved as
// resolvedOutputPath does. Never for an empty folder.
bool outputLiesInFolder(const std::string& path, const std::string& folder);

// Waits for the outputs being put in place and removes the temporary file of
// every other output under way; async-signal-safe, for a handler that ends
// the process. An output begun or committed after it fails.
void removePendingOutputs();

// Writes the whole text; on failure `problem` says why ("PATH: reason").
bool writeWholeFile(const std::string& path, std::string_view text, std::string& problem, Flush flush = Flush::Each);

// Flushes to the disk every file written in the file system that holds the
// path, the outputs flushed together among them; on failure `problem` says
// why ("PATH: reason").
bool flushFileSystem(const std::string& path, std::string& problem);
