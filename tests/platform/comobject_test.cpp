/*
 * Tests the COM object helpers: ComObject for a class that names its interfaces as template
 * arguments, CComObject for a class tree whose base lists them in ComInterfaces, ClassFactory, and
 * ServerModule. Each test makes objects through createComObject or a factory and queries between
 * interfaces. It then checks that every interface reports the same IUnknown and that unknown
 * interfaces and null outputs fail. It also checks that each live object raises the module lock
 * count by one until its last reference goes.
 */
#include "platform/classfactory.h"
#include "platform/comobject.h"
#include "platform/comptr.h"
#include "platform/servermodule.h"

#include <gtest/gtest.h>

// Interfaces bind their identifiers in the global namespace.
struct IComObjectTestShape : IUnknown {
    virtual HRESULT Sides(LONG* count) = 0;
};
KX_DEFINE_IID(IComObjectTestShape, 0x6A0B1C01, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01);

// Derives from the shape interface, so a polygon pointer can also call Sides.
struct IComObjectTestPolygon : IComObjectTestShape {
    virtual HRESULT Corners(LONG* count) = 0;
};
KX_DEFINE_IID(IComObjectTestPolygon, 0x6A0B1C02, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02);

struct IComObjectTestNamed : IUnknown {
    virtual HRESULT Name(const char** name) = 0;
};
KX_DEFINE_IID(IComObjectTestNamed, 0x6A0B1C03, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03);

namespace {

// Count of live Square objects, expected to reach 0 once all references are gone.
int liveSquares = 0;

// The polygon and named interfaces are the template's list; AlsoAnswers adds the shape interface,
// which the polygon inherits, so a query for it also succeeds.
class Square final : public ComObject<Square, IComObjectTestPolygon, IComObjectTestNamed> {
public:
    using AlsoAnswers = InterfaceList<IComObjectTestShape>;

    Square() { ++liveSquares; }
    ~Square() { --liveSquares; }

    HRESULT Sides(LONG* count) override
    {
        *count = 4;
        return S_OK;
    }
    HRESULT Corners(LONG* count) override
    {
        *count = 4;
        return S_OK;
    }
    HRESULT Name(const char** name) override
    {
        *name = "square";
        return S_OK;
    }
};

constexpr CLSID kSquareClass{0x6A0B1C10, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x10}};
constexpr CLSID kOtherClass{0x6A0B1C11, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x11}};

TEST(ComObject, AnswersItsInterfacesWithOneIdentity)
{
    CComPtr<IComObjectTestPolygon> polygon;
    // The creator takes an outer object, the interface wanted and the output, and polygon owns the
    // single reference it returns.
    ASSERT_EQ(S_OK, createComObject<Square>(nullptr, IID_IComObjectTestPolygon, reinterpret_cast<void**>(&polygon)));
    CComQIPtr<IComObjectTestNamed> named(polygon);
    CComQIPtr<IComObjectTestShape> shape(polygon);
    ASSERT_TRUE(named);
    ASSERT_TRUE(shape);
    const char* name = nullptr;
    named->Name(&name);
    EXPECT_STREQ("square", name);

    CComPtr<IUnknown> fromPolygon;
    CComPtr<IUnknown> fromNamed;
    polygon.QueryInterface(&fromPolygon);
    named.QueryInterface(&fromNamed);
    ASSERT_TRUE(fromPolygon);
    // Both queries for IUnknown must give the same pointer, which is the COM identity rule.
    EXPECT_EQ(fromPolygon.p, fromNamed.p);

    // Seeded non-null so the failure is seen to clear it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, polygon->QueryInterface(IID_IDispatch, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(E_POINTER, polygon->QueryInterface(IID_IUnknown, nullptr));
}

TEST(ComObject, LivesAsLongAsItsReferencesAndHoldsTheModuleLock)
{
    const LONG before = moduleLockCount();
    IComObjectTestPolygon* polygon = nullptr;
    ASSERT_EQ(S_OK, createComObject<Square>(nullptr, IID_IComObjectTestPolygon, reinterpret_cast<void**>(&polygon)));
    EXPECT_EQ(1, liveSquares);
    EXPECT_EQ(before + 1, moduleLockCount());
    // Creation left one reference, so AddRef returns 2. The second Release brings the count to 0,
    // which destroys the square and drops the module lock.
    EXPECT_EQ(2u, polygon->AddRef());
    EXPECT_EQ(1u, polygon->Release());
    EXPECT_EQ(0u, polygon->Release());
    EXPECT_EQ(0, liveSquares);
    EXPECT_EQ(before, moduleLockCount());
}

// A base that implements two interfaces for every shape class derived from it,
// and a final class that only adds its own data.
class PolygonBase : public IComObjectTestPolygon, public IComObjectTestNamed {
public:
    using ComInterfaces = InterfaceList<IComObjectTestPolygon, IComObjectTestNamed>;

    // Sides and Corners both give the corner count chosen by the derived class.
    HRESULT Sides(LONG* count) override
    {
        *count = corners;
        return S_OK;
    }
    HRESULT Corners(LONG* count) override { return Sides(count); }
    HRESULT Name(const char** name) override
    {
        *name = "polygon";
        return S_OK;
    }

protected:
    // Protected, so only a derived class such as Triangle can build one and choose the count.
    explicit PolygonBase(LONG cornerCount) : corners(cornerCount) {}
    // Virtual, so destroying through the base also runs the derived destructor and its counter
    // update.
    virtual ~PolygonBase() = default;

private:
    LONG corners;
};

int liveTriangles = 0;

class Triangle : public PolygonBase {
public:
    // Three corners; the constructor and destructor keep liveTriangles in step.
    Triangle() : PolygonBase(3) { ++liveTriangles; }
    ~Triangle() override { --liveTriangles; }
};

TEST(CComObject, MakesAClassTreeThatDerivesFromItsInterfacesAComObject)
{
    const LONG before = moduleLockCount();
    CComPtr<IComObjectTestNamed> named;
    // CComObject<Triangle> adds the counting and query answering that Triangle lacks, using the
    // ComInterfaces list of its base.
    ASSERT_EQ(S_OK, createComObject<CComObject<Triangle>>(nullptr, IID_IComObjectTestNamed,
                                                          reinterpret_cast<void**>(&named)));
    EXPECT_EQ(1, liveTriangles);
    EXPECT_EQ(before + 1, moduleLockCount());

    CComQIPtr<IComObjectTestPolygon> polygon(named);
    ASSERT_TRUE(polygon);
    LONG corners = 0;
    polygon->Corners(&corners);
    EXPECT_EQ(3, corners);
    CComPtr<IUnknown> fromPolygon;
    CComPtr<IUnknown> fromNamed;
    polygon.QueryInterface(&fromPolygon);
    named.QueryInterface(&fromNamed);
    EXPECT_EQ(fromPolygon.p, fromNamed.p);
    // The identity is the IUnknown of the polygon interface, the first one listed in
    // ComInterfaces.
    EXPECT_EQ(static_cast<IUnknown*>(polygon.p), fromPolygon.p);
    void* none = reinterpret_cast<void*>(1);
    // The shape interface is a base of the polygon interface but is not listed in ComInterfaces,
    // so unlike Square this object refuses it.
    EXPECT_EQ(E_NOINTERFACE, named->QueryInterface(IID_IComObjectTestShape, &none));
    EXPECT_EQ(nullptr, none);

    // Four references were taken here; all are released before the counts are checked.
    polygon.Release();
    fromPolygon.Release();
    fromNamed.Release();
    named.Release();
    EXPECT_EQ(0, liveTriangles);
    EXPECT_EQ(before, moduleLockCount());
}

TEST(ClassFactory, CreatesInstancesAndRefusesAggregation)
{
    // The factory wraps the same creator the earlier tests call directly.
    CComPtr<IClassFactory> factory(new ClassFactory(createComObject<Square>));
    // Read after the factory exists, so only objects it creates should move the count.
    const LONG before = moduleLockCount();
    {
        CComPtr<IComObjectTestNamed> named;
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IComObjectTestNamed, reinterpret_cast<void**>(&named)));
        EXPECT_EQ(before + 1, moduleLockCount());
    }
    // A real object used as a non-null outer; aggregation must be refused whatever interface is
    // asked for.
    CComPtr<IComObjectTestPolygon> outer;
    createComObject<Square>(nullptr, IID_IComObjectTestPolygon, reinterpret_cast<void**>(&outer));
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IComObjectTestNamed, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IUnknown, &object));
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IDispatch, &object));
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IUnknown, nullptr));
    // This is the last reference, so the live squares and the lock count return to where they
    // started.
    outer.Release();
    EXPECT_EQ(0, liveSquares);
    EXPECT_EQ(before, moduleLockCount());
}

TEST(ServerModule, HandsOutFactoriesAndCountsLocks)
{
    // The class table holds only kSquareClass, so kOtherClass has no class object.
    const ServerModule module(nullptr, {{kSquareClass, createComObject<Square>, ""}},
                              {kOtherClass, 1, 0, 0x409, "help"});
    ASSERT_EQ(S_OK, module.canUnloadNow());

    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, module.getClassObject(kOtherClass, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);

    CComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, module.getClassObject(kSquareClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(S_OK, module.canUnloadNow());  // a factory alone keeps nothing loaded
    // LockServer(TRUE) keeps the module loaded until the matching LockServer(FALSE).
    factory->LockServer(TRUE);
    EXPECT_EQ(S_FALSE, module.canUnloadNow());
    factory->LockServer(FALSE);
    {
        CComPtr<IComObjectTestShape> shape;
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IComObjectTestShape, reinterpret_cast<void**>(&shape)));
        // A live object made by the factory also keeps the module from unloading until it is
        // released at the end of this block.
        EXPECT_EQ(S_FALSE, module.canUnloadNow());
    }
    EXPECT_EQ(S_OK, module.canUnloadNow());
}

TEST(ServerModule, AClassWithoutCreatorHasNoClassObject)
{
    // A default ClassCreator() is empty, and a class listed with one gets no factory.
    const ServerModule module(nullptr, {{kOtherClass, ClassCreator(), ""}}, {kOtherClass, 1, 0, 0x409, "help"});
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, module.getClassObject(kOtherClass, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
}

} // namespace
