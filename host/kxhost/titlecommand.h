// kxhost title: one title or credits sequence of a registered style, rendered
// as the host application renders it (host/titlejob.h), with the timeline
// file, a summary and, when asked, the summary as JSON and a drawing.
#pragma once

// argv[1] is "title". Throws UsageError for a wrong command line,
// StyleLookupError for a style the registry does not name.
int title(int argc, char** argv);
