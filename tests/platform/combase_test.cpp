/*
 * Tests CoCreateInstance against classes registered through ScopedClassRegistration, along with
 * the reference counting of CComPtr and CComQIPtr. Counted is a minimal IUnknown whose constructor
 * and destructor move the global liveObjects, so each test can check that every reference it took
 * was released.
 */
#include "platform/combase.h"
#include "platform/comptr.h"

#include <gtest/gtest.h>

namespace {

constexpr CLSID kTestClass{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr CLSID kUnknownClass{0x99999999, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// Number of Counted objects alive; the tests expect it back at 0 once their references are gone.
int liveObjects = 0;

class Counted final : public IUnknown {
public:
    Counted() { ++liveObjects; }
    ~Counted() { --liveObjects; }
    // Answers only IID_IUnknown; any other request nulls the output and fails, and success adds
    // the reference the caller then owns.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid != IID_IUnknown) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // Deletes itself when the count reaches 0; the value returned was read before that, so the
        // freed object is not touched.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Starts at 0, so a new object is kept alive only by the reference its first QueryInterface
    // adds.
    ULONG refs_ = 0;
};

TEST(CoCreateInstance, CreatesRegisteredClassesAndAnswersTheUsualErrors)
{
    ScopedClassRegistration reg(kTestClass, createComObject<Counted>);
    {
        CComPtr<IUnknown> object;
        ASSERT_EQ(S_OK, CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(&object)));
        EXPECT_EQ(1, liveObjects);
    }
    EXPECT_EQ(0, liveObjects);

    // A non-null seed proves the failed call writes nullptr.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0, liveObjects);

    // A stack object whose only role is to be a non-null outer, which must be refused.
    Counted outer;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(kTestClass, &outer, CLSCTX_ALL, IID_IUnknown, &out));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kUnknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out));
    EXPECT_EQ(E_POINTER, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr));
}

TEST(CoCreateInstance, ScopedRegistrationRestoresTheEarlierEntry)
{
    void* out = nullptr;
    {
        // Registrations nest: the failing one hides this one until its scope ends, and the end of
        // this one leaves kTestClass unregistered again.
        ScopedClassRegistration reg(kTestClass, createComObject<Counted>);
        {
            ScopedClassRegistration failing(kTestClass, [](IUnknown*, REFIID, void**) { return E_OUTOFMEMORY; });
            EXPECT_EQ(E_OUTOFMEMORY, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out));
        }
        ASSERT_EQ(S_OK, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out));
        // The raw pointer carries the one reference the call added.
        static_cast<IUnknown*>(out)->Release();
    }
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out));
}

TEST(ComPtr, QueryPointerHoldsOneReferenceOrNone)
{
    auto* raw = new Counted();
    raw->AddRef();
    CComPtr<IUnknown> object;
    object.Attach(raw);
    {
        CComQIPtr<IDispatch> none(object.p);
        EXPECT_FALSE(none);
        CComPtr<IUnknown> copy = object;
        // One reference from the AddRef before Attach, one from the copy and this one make 3; the
        // failed CComQIPtr holds none.
        EXPECT_EQ(3u, raw->AddRef());
        raw->Release();
    }
    EXPECT_EQ(1, liveObjects);
    object.Release();
    EXPECT_EQ(0, liveObjects);
}

} // namespace
