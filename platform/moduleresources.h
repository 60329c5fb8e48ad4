// Resources: texts compiled into a module that a program reads from the
// module's file without loading it, as the original platform reads a library's
// version block and type library.
//
// A module defines each resource as a constant text marked KX_MODULE_RESOURCE;
// the linker gathers them into the ELF section ".kxresources". A resource's
// first line names it, as its type and its id separated by a space
// ("VERSIONINFO 1"); the lines after it are its content. See docs/resources.md.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#define KX_MODULE_RESOURCE __attribute__((section(".kxresources"), used))

struct ModuleResource {
    std::string type;
    std::string id;
    std::string content;
};

class ModuleResourceError : public std::runtime_error {
public:
    explicit ModuleResourceError(const std::string& message) : std::runtime_error(message) {}
};

// The most a resource section may hold.
constexpr size_t kMaxResourceBytes = 1u << 20;

// The resources of a module file (64-bit little-endian ELF), in the order the
// file holds them. A file that cannot be read, is not such a module, is
// malformed or has no resource section is a ModuleResourceError saying which.
std::vector<ModuleResource> readModuleResources(const std::string& path);

// The first resource of the type and id, or null.
const ModuleResource* findResource(const std::vector<ModuleResource>& resources, const std::string& type,
                                   const std::string& id);
