/*
 * Keeps the single record in a namespace-scope object whose lock each function takes through
 * ProgressLock. The functions lock, update or check the record, and throw CancelException while
 * still holding the lock, so the lock's destructor releases it as the exception unwinds.
 */
#include "utils/progress.h"

#include "platform/critsec.h"

namespace {

// Set up when the module loads; its lock goes when the module unloads.
struct ProgressRecord {
    ProgressRecord() { InitializeCriticalSection(&section); }
    ~ProgressRecord() { DeleteCriticalSection(&section); }

    ProgressState state;
    CRITICAL_SECTION section;
};

ProgressRecord record;

} // namespace

void ProgressState::update(int reported, int newTotal)
{
    // With 40 stored, a report of 50 stores 51, and a report of 30 stores 30.
    progress = progress < reported ? reported + 1 : reported;
    total = newTotal;
}

void ProgressState::throwCancel()
{
    // The request is cleared before the throw, so it ends only one construction.
    cancel = false;
    throw CancelException("Cancel request");
}

ProgressLock::ProgressLock()
{
    EnterCriticalSection(&record.section);
}

ProgressLock::~ProgressLock()
{
    LeaveCriticalSection(&record.section);
}

ProgressState& ProgressLock::state() const
{
    return record.state;
}

void reportProgress(int progress, int total)
{
    ProgressLock lock;
    lock.state().update(progress, total);
    if (lock.state().cancel)
        lock.state().throwCancel();
}

void setProgress(int progress, int total)
{
    ProgressLock lock;
    lock.state().update(progress, total);
}

void checkCancel()
{
    ProgressLock lock;
    if (lock.state().cancel)
        lock.state().throwCancel();
}
