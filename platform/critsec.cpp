/*
 * Maps each section call onto the optional recursive mutex: Initialize constructs it, Enter and
 * Leave lock and unlock it, and Delete destroys it.
 */
#include "platform/critsec.h"

void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    section->mutex.emplace();
}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    section->mutex.value().lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    section->mutex.value().unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section)
{
    section->mutex.reset();
}
