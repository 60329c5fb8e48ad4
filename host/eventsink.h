// The host's progress sink: records every Fire with the thread it came on, and
// can react to it (a test cancels the construction from inside Fire). Fire
// never throws: what fails inside it becomes its HRESULT.
#pragma once

#include "host/hoststate.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct FireRecord {
    LONG eventID;
    LONG progress;
    std::thread::id thread;
};

class EventSink final : public IKXStyleEvent, public CountedObject {
public:
    explicit EventSink(HostState& state);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return addReference(); }
    ULONG Release() override { return releaseReference(); }
    HRESULT Fire(LONG eventID, LONG progress) override;

    std::vector<FireRecord> fires() const;
    // Runs on the thread that fires, after the call is recorded.
    void onFire(std::function<void(LONG eventID, LONG progress)> reaction);

private:
    HRESULT record(LONG eventID, LONG progress);

    mutable std::mutex lock_;
    std::vector<FireRecord> fires_;
    std::function<void(LONG, LONG)> reaction_;
};
