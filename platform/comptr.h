// Smart COM pointers: one reference held for the pointer's lifetime.
#pragma once

#include "platform/unknown.h"

#include <utility>

// Owns one reference to p: constructing from a raw pointer or another CComPtr adds one, and
// destruction, Release or reassignment gives it back.
template <class T>
class CComPtr {
public:
    T* p = nullptr;

    CComPtr() = default;
    CComPtr(std::nullptr_t) {}
    CComPtr(T* raw) : p(raw)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    // Moving takes over the reference without AddRef and leaves the source empty.
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(const CComPtr& other)
    {
        // Copy-and-swap: the copy adds the new reference before the old one is released by the
        // copy's destructor, so assigning a pointer to itself never drops its last reference.
        CComPtr copy(other);
        std::swap(p, copy.p);
        return *this;
    }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        // The old pointer moves into other and is released when other is destroyed.
        std::swap(p, other.p);
        return *this;
    }
    CComPtr& operator=(T* raw)
    {
        CComPtr copy(raw);
        std::swap(p, copy.p);
        return *this;
    }

    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    operator T*() const { return p; }
    // For out parameters: the pointer must be empty, so no reference leaks.
    T** operator&() { return &p; }
    explicit operator bool() const { return p != nullptr; }

    void Release()
    {
        // p is cleared before the object's Release runs, so code reached from that Release finds
        // this pointer already empty.
        T* old = p;
        p = nullptr;
        if (old)
            old->Release();
    }
    // Takes over a reference the caller already owns.
    void Attach(T* raw)
    {
        // No AddRef follows: the reference handed in is kept as it is.
        Release();
        p = raw;
    }
    T* Detach()
    {
        // The caller now owns the reference, and nothing is released.
        T* old = p;
        p = nullptr;
        return old;
    }
    HRESULT CopyTo(T** out) const
    {
        if (!out)
            return E_POINTER;
        *out = p;
        if (p)
            p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** out) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!p)
            return E_POINTER;
        return p->QueryInterface(uuidof<Q>(), reinterpret_cast<void**>(out));
    }
};

// Queries the source for T on construction and assignment; empty when it has none.
template <class T>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() = default;
    CComQIPtr(T* raw) : CComPtr<T>(raw) {}
    CComQIPtr(IUnknown* source) { assign(source); }
    template <class U>
    CComQIPtr(const CComPtr<U>& source)
    {
        assign(source.p);
    }
    CComQIPtr& operator=(IUnknown* source)
    {
        assign(source);
        return *this;
    }

private:
    void assign(IUnknown* source)
    {
        T* found = nullptr;
        if (source)
            source->QueryInterface(uuidof<T>(), reinterpret_cast<void**>(&found));
        // Attach keeps the reference the query added and releases whatever was held before.
        this->Attach(found);
    }
};
