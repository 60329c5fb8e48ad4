/*
 * Finds which loaded image holds an address and which file that image came from, through the
 * dynamic loader's dladdr and link map, with /proc/self/exe for the main program. The path can
 * then be copied into a caller's buffer, cut short where it does not fit, or split into folder and
 * bare name.
 */
#include "platform/module.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

namespace {

std::string executablePath()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink writes no NUL, and a result that fills the whole buffer may be cut short, so it
    // counts as unknown.
    return length > 0 && static_cast<size_t>(length) < sizeof path ? std::string(path, static_cast<size_t>(length))
                                                                    : std::string();
}

std::string absolutePath(const char* path)
{
    char resolved[PATH_MAX];
    // A path realpath cannot resolve is returned as given.
    return realpath(path, resolved) ? resolved : path;
}

} // namespace

HMODULE moduleContaining(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

std::string moduleFileName(HMODULE module)
{
    if (!module)
        return executablePath();
    Dl_info info{};
    link_map* map = nullptr;
    // An address inside an image that is not its load address is refused.
    if (!dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || info.dli_fbase != module || !map)
        return "";
    // The loader gives the main program an empty name.
    return map->l_name[0] ? absolutePath(map->l_name) : executablePath();
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    std::string path = moduleFileName(module);
    if (path.empty() || !fileName || size == 0)
        return 0;
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

ModulePathParts splitModulePath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string file = path.substr(nameStart);
    // Example: "/opt/a/lib.x.so" gives folder "/opt/a/" and name "lib.x"; a name with no dot stays
    // whole, since npos takes everything.
    return {path.substr(0, nameStart), file.substr(0, file.find_last_of('.'))};
}
