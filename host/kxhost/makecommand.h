// kxhost make: one production of a project in a registered style, made as the
// host application makes it (host/makejob.h), with a progress bar, Ctrl-C as
// a cancellation, the timeline file, a summary and, when asked, the summary
// as JSON and a drawing of the production.
#pragma once

// Exit codes besides 0 and the usage error's.
constexpr int kFailure = 1;
// Ctrl-C, as a shell reports a process it interrupted.
constexpr int kCancelled = 130;

// argv[1] is "make". Throws UsageError for a wrong command line, ProjectError
// for a project that cannot be read, StyleLookupError for a style the
// registry does not name.
int make(int argc, char** argv);
