// The module's one progress record, which the construction stages report into,
// the progress timer reads and a cancellation request marks.
//
// Two threads touch the record: the host's (reports, checks, cancellation) and
// the progress timer's. Every access holds the record's lock, and nothing else
// is ever locked while it is held. The record keeps its values from one
// construction to the next: a cancellation requested while no construction runs
// ends the next one at its first report.
#pragma once

#include "utils/errors.h"

struct ProgressState {
    int progress = 0;
    int total = 100;
    bool cancel = false;

    // A report above the stored value stores one more than reported.
    void update(int reported, int newTotal);
    // Clears the request, then throws CancelException("Cancel request").
    [[noreturn]] void throwCancel();
};

// Holds the record's lock for its scope, an exception's way out included.
class ProgressLock {
public:
    ProgressLock();
    ~ProgressLock();
    ProgressLock(const ProgressLock&) = delete;
    ProgressLock& operator=(const ProgressLock&) = delete;

    ProgressState& state() const;
};

// Stores the progress, then throws CancelException when a cancellation is
// requested.
void reportProgress(int progress, int total);
// Stores the progress only.
void setProgress(int progress, int total);
// Throws CancelException when a cancellation is requested.
void checkCancel();
