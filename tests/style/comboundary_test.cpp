// No exception leaves the style object through a COM method, whatever fails
// inside it: running out of memory at any allocation of a request, or an event
// sink that throws. The style stays usable and hands every host object back.
#include "platform/comobject.h"
#include "platform/des.h"
#include "teststyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <thread>

using ::testing::IsEmpty;

namespace {

class ThrowingSink final : public ComObject<ThrowingSink, IKXStyleEvent> {
public:
    HRESULT Fire(LONG, LONG) override { throw std::bad_alloc(); }
};

// The style of the test plug-in, whose own allocations a test can make fail.
class ComBoundary : public ::testing::Test {
protected:
    ComBoundary() : style(plugin->newStyle()), faults(style) {}
    // The plug-in gone, the host must have everything back exactly once.
    ~ComBoundary() override
    {
        faults.Release();
        style.Release();
        plugin.reset();
        EXPECT_THAT(host.teardown(), IsEmpty());
    }

    HRESULT construct() { return style->ConstructVelvra(host.appInfo(), nullptr); }
    HRESULT writeTimeline()
    {
        CComPtr<IAMTimeline> timeline;
        LONG preview = 0;
        return style->ProcessVelvraTimeLine(host.appInfo(), &timeline, &preview);
    }

    TestHost host{smallTestProject()};
    std::optional<TamblinPlugin> plugin{std::in_place};
    CComPtr<IKXStyle> style;
    CComQIPtr<IAllocationFaults> faults;
};

struct RequestCase {
    const char* name;
    std::function<HRESULT()> request;
};

// Every allocation of the request in turn fails, until the request makes no
// more: each time the request answers (a failure it could work around may
// still give S_OK), and a whole construction afterwards succeeds.
TEST_F(ComBoundary, RunningOutOfMemoryAnywhereInARequestGivesAResult)
{
    ASSERT_TRUE(faults);
    ASSERT_EQ(S_OK, style->Initialize());
    ASSERT_EQ(S_OK, construct());
    const RequestCase requests[] = {
        {"Initialize", [this] { return style->Initialize(); }},
        {"UpdateStyleData", [this] { return style->UpdateStyleData(host.appInfo()); }},
        {"ConstructVelvra", [this] { return construct(); }},
        {"SetTimelineFormat", [this] { return style->SetTimelineFormat(host.project().video, host.project().audio); }},
        {"ProcessVelvraTimeLine", [this] { return writeTimeline(); }},
        {"GetStyleDetails",
         [this] {
             CComBSTR name, localName, description, icon, sample;
             UINT id = 0;
             return style->GetStyleDetails(&id, &name, &localName, &description, &icon, &sample);
         }},
    };
    for (const RequestCase& request : requests) {
        bool failed = true;
        for (LONG nth = 1; failed; ++nth) {
            faults->failAllocation(nth);
            EXPECT_NO_THROW(request.request()) << request.name << " allocation " << nth;
            failed = faults->allocationFailed() != FALSE;
            faults->failAllocation(0);
            ASSERT_EQ(S_OK, style->Initialize()) << request.name << " allocation " << nth;
            ASSERT_EQ(S_OK, construct()) << request.name << " allocation " << nth;
        }
    }
    EXPECT_EQ(S_OK, writeTimeline());
}

// The timer's events and the final event go to a sink that throws: the
// request keeps its own result, and the timer's thread lives on.
TEST(ComBoundarySink, ASinkThatThrowsChangesNoResult)
{
    resetProgressRecord();
    TestHost host(smallTestProject());
    {
        StyleUnderTest style;
        ASSERT_EQ(S_OK, style.style->Initialize());
        CComPtr<ThrowingSink> sink(new ThrowingSink);
        ULONG cookie = 0;
        ASSERT_EQ(S_OK, style.style->Advise(sink, &cookie));
        // Long enough for the one-second timer to fire.
        style.object->sequenceStage = [](uint32_t*) { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); };
        EXPECT_EQ(S_OK, style.style->ConstructVelvra(host.appInfo(), nullptr));
        EXPECT_EQ(S_OK, style.style->UnAdvise(cookie));
    }
    setInterfaceFactory(nullptr);
    EXPECT_THAT(host.teardown(), IsEmpty());
}

} // namespace
