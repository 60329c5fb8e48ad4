// The critical section of the original platform: a recursive lock, so its owner
// may enter again and leaves as often as it entered. It is constant-initialised,
// so a static one may be set up by any static initialiser, whatever the order.
#pragma once

#include <mutex>
#include <optional>

struct CRITICAL_SECTION {
    // Empty until InitializeCriticalSection and after DeleteCriticalSection;
    // entering it then throws std::bad_optional_access.
    std::optional<std::recursive_mutex> mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
// The section must not be held when it is deleted.
void DeleteCriticalSection(CRITICAL_SECTION* section);
