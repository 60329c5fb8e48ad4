// kxhost title: one title or credits sequence of a registered style, rendered
// as the host application renders it (host/titlejob.h), with the timeline
// file, a summary and, when asked, the summary as JSON and a drawing. The
// outputs are checked before the render and written as make's are
// (host/kxhost/makecommand.h): never two in one file, never over --image or
// --video, never where a FIFO or a folder stands, never in the style folder.
#pragma once

// argv[1] is "title". Throws UsageError for a wrong command line,
// StyleLookupError for a style the registry does not name.
int title(int argc, char** argv);
