// The folder rule: whether a file that outside input names stays inside a
// folder. It has two halves: the text of a name relative to the folder
// (staysInsideFolder), and where a path leads as the file system resolves it,
// links followed (leadsInsideFolder, leadsToFileInsideFolder, isFolderItself,
// liesInsideFolder); nameLeadsInsideFolder asks both.
//
// Where a path leads is decided on the file it opens, never on a name alone:
// the path the kernel keeps for the open descriptor is compared with the
// folder's real path, and it must still lead to that open file. So a link to a
// file that was deleted (as one to an entry of /proc/self/fd may be), a link
// to nothing and a file whose path cannot be had are never inside. A reader
// asks liesInsideFolder of the RegularFile it then reads: what it reads is what
// was judged, whatever becomes of the name meanwhile. For a name the engine
// only hands on (written into a timeline, which the host opens later by that
// name), leadsInsideFolder judges the file the name gives at the time of the
// check; the name may be changed between then and the host's open, as it may
// between any two opens of a name: the timeline holds names, not files, and
// the style folder's owner is the one who could change it. Those checks open
// the name only as a place in the tree (O_PATH), so no device acts and no FIFO
// counts a reader: a program waiting to write into a FIFO goes on waiting.
#pragma once

#include "platform/regularfile.h"

#include <string>

// ---- the text of a name

// Whether a file name that description files give relative to a folder names a
// file inside that folder: not empty, not rooted, without a drive ("C:") and
// without a ".." part. '/' and '\\' both separate parts, as the files were
// written on Windows.
bool staysInsideFolder(const std::u16string& relativeName);

// ---- where a path leads

// Whether the path, as the file system resolves it (links followed, relative to
// the current folder), is the folder or lies below it. The real path of the
// path's deepest part that exists is compared with the folder's real path, so a
// name that does not exist yet counts where it would be made; a part that is
// there but leads nowhere (a link to nothing or to a deleted file) is refused.
// A path with a ".." part never counts: the part before it may not exist yet.
// When the folder itself does not exist, nothing can lead out of it: the path's
// text is compared with the folder's. An empty path or folder is never inside.
bool leadsInsideFolder(const std::string& folder, const std::string& path);
// Whether the path leads inside the folder, as leadsInsideFolder judges, to a
// regular file or to a name not there yet, decided on the same open: a folder
// (the folder itself, one below it, a link to one, a name ending in '/'), a
// FIFO or a device there is no file.
bool leadsToFileInsideFolder(const std::string& folder, const std::string& path);
// Whether the path is the folder itself, compared as leadsInsideFolder does; a
// name below the folder that does not exist is not.
bool isFolderItself(const std::string& folder, const std::string& path);

// Whether the open file lies inside the folder (which must exist): its path as
// the kernel keeps it for the descriptor, not any name, is compared with the
// folder's real path. A file deleted or moved away since it was opened is not
// inside; nor is any file when the process's descriptors cannot be read
// (/proc/self/fd).
bool liesInsideFolder(const std::string& folder, const RegularFile& file);

// Whether a name that description files give relative to a folder (wide text)
// names a file inside it: staysInsideFolder, not ending in a separator, and the
// folder followed by the name leads to a file inside the folder
// (leadsToFileInsideFolder).
bool nameLeadsInsideFolder(const std::u16string& folder, const std::u16string& relativeName);
