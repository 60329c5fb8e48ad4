// kxhost title: one title or credits sequence of a registered style, rendered
// as the host application renders it (host/titlejob.h), with the timeline
// file, a summary and, when asked, the summary as JSON and a drawing.
#pragma once

// The usage lines of the command.
extern const char kTitleUsage[];

// argv[1] is "title". Throws UsageError for a wrong command line.
int title(int argc, char** argv);
