// The folder rule: whether a name that outside input gives stays inside a
// folder. It has two halves: the text of a name relative to the folder
// (staysInsideFolder), and where a path leads as the file system resolves it,
// links followed (leadsInsideFolder, isFolderItself); nameLeadsInsideFolder
// asks both.
#pragma once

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
// name that does not exist yet counts where it would be made. A path with a
// ".." part never counts: the part before it may not exist yet. When the folder
// itself does not exist, nothing can lead out of it: the path's text is
// compared with the folder's. An empty path or folder is never inside.
bool leadsInsideFolder(const std::string& folder, const std::string& path);
// Whether the path is the folder itself, compared as leadsInsideFolder does; a
// name below the folder that does not exist is not.
bool isFolderItself(const std::string& folder, const std::string& path);

// Whether a name that description files give relative to a folder (wide text)
// names a file inside it: staysInsideFolder, and the folder followed by the name
// leads inside the folder.
bool nameLeadsInsideFolder(const std::u16string& folder, const std::u16string& relativeName);
