/*
 * Exercises the platform layer's BSTR, CComBSTR, VARIANT and byte SAFEARRAY functions. BSTRs keep
 * a length prefix and a terminator after the counted characters. Owners and variant copies
 * duplicate what they hold, and clearing or destroying frees it.
 */
#include "platform/bstr.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Bstr, KeepsLengthPrefixAndTerminator)
{
    BSTR s = SysAllocString(u"Fade");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(4u, SysStringLen(s));
    // Byte length counts two bytes per UTF-16 unit, so 4 characters give 8.
    EXPECT_EQ(8u, SysStringByteLen(s));
    EXPECT_EQ(0, s[4]);
    SysFreeString(s);
}

TEST(Bstr, EmbeddedNulAndNullSource)
{
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(text, 3);
    EXPECT_EQ(3u, SysStringLen(s));
    EXPECT_EQ(u'b', s[2]);
    SysFreeString(s);

    BSTR zeros = SysAllocStringLen(nullptr, 5);
    EXPECT_EQ(5u, SysStringLen(zeros));
    // Index 5 is included, so the terminator after the five zero characters is checked too.
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(0, zeros[i]);
    SysFreeString(zeros);

    // A null source gives a null BSTR, and the length and free calls accept null.
    EXPECT_EQ(nullptr, SysAllocString(nullptr));
    EXPECT_EQ(0u, SysStringLen(nullptr));
    SysFreeString(nullptr);
}

TEST(Bstr, OwnerCopiesDeeply)
{
    CComBSTR a(u"Vol");
    CComBSTR b = a;
    // The copy owns a separate buffer with equal text, so assigning to b leaves a untouched.
    EXPECT_NE(a.m_str, b.m_str);
    EXPECT_EQ(a.str(), b.str());
    b = u"Color";
    EXPECT_EQ(u"Vol", a.str());
    // Detach hands over the string and leaves the owner empty, so the caller must free it.
    BSTR taken = b.Detach();
    EXPECT_EQ(nullptr, b.m_str);
    SysFreeString(taken);
}

TEST(Variant, CopyDuplicatesStringsAndClearFreesThem)
{
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_BSTR;
    src.bstrVal = SysAllocString(u"PictureFile");
    VARIANT dst;
    VariantInit(&dst);
    ASSERT_EQ(S_OK, VariantCopy(&dst, &src));
    EXPECT_EQ(VT_BSTR, dst.vt);
    EXPECT_NE(src.bstrVal, dst.bstrVal);
    EXPECT_EQ(std::u16string(u"PictureFile"), std::u16string(dst.bstrVal));
    // Clearing src frees its string and resets its type, while dst keeps its own copy.
    EXPECT_EQ(S_OK, VariantClear(&src));
    EXPECT_EQ(VT_EMPTY, src.vt);

    VARIANT number;
    VariantInit(&number);
    number.vt = VT_R8;
    number.dblVal = 0.25;
    ASSERT_EQ(S_OK, VariantCopy(&dst, &number));  // frees the string it held
    EXPECT_EQ(VT_R8, dst.vt);
    EXPECT_EQ(0.25, dst.dblVal);

    number.vt = 0x4000;  // a by-reference type this layer never makes
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantCopy(&dst, &number));
}

TEST(Variant, ByteArraysAreCopiedDeeplyAndFreedWithTheVariant)
{
    // Only byte arrays are made here; any other element type gives null.
    EXPECT_EQ(nullptr, SafeArrayCreateVector(VT_I4, 0, 4)) << "only byte arrays";
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_ARRAY | VT_UI1;
    src.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(nullptr, src.parray);
    EXPECT_EQ(1, src.parray->cDims);
    EXPECT_EQ(3u, src.parray->rgsabound[0].cElements);
    void* data = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(src.parray, &data));
    std::memcpy(data, "abc", 3);
    // While access is open the array is locked and the clear is refused; after one unaccess, a
    // second has nothing to undo and fails.
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, VariantClear(&src)) << "not while its bytes are accessed";
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(src.parray));
    EXPECT_EQ(E_UNEXPECTED, SafeArrayUnaccessData(src.parray));

    VARIANT dst;
    VariantInit(&dst);
    ASSERT_EQ(S_OK, VariantCopy(&dst, &src));
    ASSERT_NE(src.parray, dst.parray);
    ASSERT_EQ(S_OK, SafeArrayAccessData(dst.parray, &data));
    EXPECT_EQ("abc", std::string(static_cast<const char*>(data), dst.parray->rgsabound[0].cElements));
    SafeArrayUnaccessData(dst.parray);
    EXPECT_EQ(S_OK, VariantClear(&src));
    EXPECT_EQ(VT_EMPTY, src.vt);
    EXPECT_EQ(S_OK, VariantClear(&dst));

    SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, empty->rgsabound[0].cElements);
    EXPECT_EQ(S_OK, SafeArrayDestroy(empty));
    EXPECT_EQ(S_OK, SafeArrayDestroy(nullptr));
}

} // namespace
