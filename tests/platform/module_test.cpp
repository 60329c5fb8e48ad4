/*
 * Checks how modules are identified: currentModule and GetModuleFileNameA name the test executable
 * as /proc/self/exe resolves it, moduleContaining maps a code address to the library holding it,
 * names are cut to the buffer with a terminator, and addresses in no module give a null handle and
 * an empty name.
 */
#include "platform/module.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

std::string executable()
{
    char path[PATH_MAX];
    return realpath("/proc/self/exe", path) ? path : "";
}

TEST(ModuleIdentity, CurrentModuleIsTheFileThisCodeIsLinkedInto)
{
    char path[PATH_MAX];
    DWORD length = GetModuleFileNameA(currentModule(), path, sizeof path);
    EXPECT_EQ(executable(), std::string(path));
    EXPECT_EQ(executable().size(), length);
    EXPECT_EQ(executable(), moduleFileName(nullptr));

    // A function of the C library lies in another module.
    HMODULE libm = moduleContaining(reinterpret_cast<const void*>(&::cbrt));
    ASSERT_NE(nullptr, libm);
    EXPECT_NE(currentModule(), libm);
    EXPECT_NE(std::string::npos, moduleFileName(libm).find("libm"));
}

TEST(ModuleIdentity, FileNameIsCutToTheBufferWithItsTerminator)
{
    const std::string full = executable();
    char path[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // A buffer of 5 gets four characters and a terminator and the call returns 5; path[5] keeps
    // its 'x', so nothing is written past the size given.
    EXPECT_EQ(5u, GetModuleFileNameA(currentModule(), path, 5));
    EXPECT_EQ(full.substr(0, 4), std::string(path));
    EXPECT_EQ('x', path[5]);
    EXPECT_EQ(0u, GetModuleFileNameA(currentModule(), path, 0));
}

TEST(ModuleIdentity, AddressesOutsideEveryModuleNameNoFile)
{
    int onTheStack = 0;
    EXPECT_EQ(nullptr, moduleContaining(&onTheStack));
    char path[PATH_MAX];
    EXPECT_EQ(0u, GetModuleFileNameA(reinterpret_cast<HMODULE>(&onTheStack), path, sizeof path));
    EXPECT_EQ("", moduleFileName(reinterpret_cast<HMODULE>(&onTheStack)));
}

} // namespace
