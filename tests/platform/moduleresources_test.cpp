// Resources read from module files: the test plug-in's own, and module files
// that are damaged, truncated or not modules at all, which must fail with a
// message and never crash or read past what the file holds.
#include "platform/moduleresources.h"
#include "tests/support/scopedtempdir.h"

#include <elf.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using ::testing::HasSubstr;

namespace {

std::string readFile(const std::string& path)
{
    // Binary mode, so every byte is kept untranslated.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Copies by memcpy rather than casting, so the offset need not be aligned; offset plus the
// record's size must lie within bytes.
template <class Record>
Record recordAt(const std::string& bytes, size_t offset)
{
    Record record;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

// Writes a record back in place; the range must already lie within bytes.
template <class Record>
void storeAt(std::string& bytes, size_t offset, const Record& record)
{
    std::memcpy(bytes.data() + offset, &record, sizeof record);
}

// The test plug-in's bytes with the ELF header and the resource section's
// header at hand for damaging.
class ModuleImage {
public:
    // Finds the resource section by looking up each header's name in the name table at e_shstrndx.
    // resourceIndex stays 0 if no section is named .kxresources, which the damage test asserts
    // against.
    ModuleImage() : bytes(readFile(KX_TEST_PLUGIN)), header(recordAt<Elf64_Ehdr>(bytes, 0))
    {
        const Elf64_Shdr names = sectionHeader(header.e_shstrndx);
        for (unsigned i = 0; i < header.e_shnum; ++i)
            if (std::strcmp(bytes.c_str() + names.sh_offset + sectionHeader(i).sh_name, ".kxresources") == 0)
                resourceIndex = i;
    }

    // Headers sit one after another from e_shoff, so entry i starts at e_shoff + i * 64.
    Elf64_Shdr sectionHeader(unsigned index) const
    {
        return recordAt<Elf64_Shdr>(bytes, header.e_shoff + index * sizeof(Elf64_Shdr));
    }
    // Writes the changed copy back at offset 0 and keeps it, so later section lookups follow the
    // damaged values.
    void changeHeader(const std::function<void(Elf64_Ehdr&)>& change)
    {
        change(header);
        storeAt(bytes, 0, header);
    }
    void changeResourceSection(const std::function<void(Elf64_Shdr&)>& change)
    {
        Elf64_Shdr section = sectionHeader(resourceIndex);
        change(section);
        storeAt(bytes, header.e_shoff + resourceIndex * sizeof(Elf64_Shdr), section);
    }

    std::string bytes;
    Elf64_Ehdr header;
    unsigned resourceIndex = 0;
};

class ModuleResourcesTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder_.path() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The message of the error reading the file gives.
    static std::string failure(const std::string& path)
    {
        try {
            readModuleResources(path);
        } catch (const ModuleResourceError& error) {
            return error.what();
        }
        // Returned when reading succeeds, so no expected message can match it.
        return "no error";
    }

    ScopedTempDir folder_;
};

TEST_F(ModuleResourcesTest, ReadsEveryResourceOfAModuleByTypeAndId)
{
    const std::vector<ModuleResource> resources = readModuleResources(KX_TEST_PLUGIN);
    // Exactly two resources: a version record with id 1, and a marker whose id and content are
    // both empty.
    ASSERT_EQ(2u, resources.size());

    const ModuleResource* version = findResource(resources, "VERSIONINFO", "1");
    ASSERT_NE(nullptr, version);
    EXPECT_EQ("FILEVERSION 1,2,3,4\nVALUE \"InternalName\", \"KxTestPlugin\"", version->content);

    const ModuleResource* marker = findResource(resources, "MARKER", "");
    ASSERT_NE(nullptr, marker);
    EXPECT_EQ("", marker->content);

    EXPECT_EQ(nullptr, findResource(resources, "VERSIONINFO", "2"));
    EXPECT_EQ(nullptr, findResource(resources, "TYPELIB", "1"));
}

TEST_F(ModuleResourcesTest, FilesThatAreNotModulesAreNamedWithTheReason)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "header lies beyond the end of the file"},
        {"short", "\x7f" "ELF", "header lies beyond the end of the file"},
        {"text", std::string(200, 'x'), "not a module (no ELF header)"},
    };
    // Each message is the path, a colon and the reason; the empty file and the four-byte one both
    // lack room for the header.
    for (const auto& c : cases) {
        const std::string path = write(c.name, c.bytes);
        EXPECT_EQ(path + ": " + c.reason, failure(path)) << c.name;
    }
    // A missing path and the folder itself both count as not a file.
    EXPECT_THAT(failure(folder_.path() + "missing.so"), HasSubstr("not a file"));
    EXPECT_THAT(failure(folder_.path()), HasSubstr("not a file"));
    // A module without resources.
    EXPECT_THAT(failure(KX_TIMELINE_MODULE), HasSubstr("has no resources"));
}

TEST_F(ModuleResourcesTest, DamagedModulesFailWithoutReadingPastTheFile)
{
    const struct {
        const char* name;
        std::function<void(ModuleImage&)> damage;
        const char* reason;
    } cases[] = {
        {"32-bit", [](ModuleImage& m) { m.changeHeader([](Elf64_Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASS32; }); },
         "not a 64-bit little-endian module"},
        {"no sections", [](ModuleImage& m) { m.changeHeader([](Elf64_Ehdr& h) { h.e_shnum = 0; }); },
         "has no section table"},
        {"odd entries", [](ModuleImage& m) { m.changeHeader([](Elf64_Ehdr& h) { h.e_shentsize = 32; }); },
         "has no section table"},
        {"names out of range",
         [](ModuleImage& m) { m.changeHeader([](Elf64_Ehdr& h) { h.e_shstrndx = h.e_shnum; }); },
         "has no section names"},
        {"table past the end",
         [](ModuleImage& m) {
             // Ten bytes from the end leaves too little room for even one section header.
             const uint64_t end = m.bytes.size();
             m.changeHeader([&](Elf64_Ehdr& h) { h.e_shoff = end - 10; });
         },
         "section table lies beyond the end of the file"},
        {"table far away", [](ModuleImage& m) { m.changeHeader([](Elf64_Ehdr& h) { h.e_shoff = ~uint64_t{0} - 8; }); },
         "section table lies beyond the end of the file"},
        {"section past the end",
         [](ModuleImage& m) { m.changeResourceSection([](Elf64_Shdr& s) { s.sh_offset = ~uint64_t{0} - 4; }); },
         "resource section lies beyond the end of the file"},
        {"huge section", [](ModuleImage& m) { m.changeResourceSection([](Elf64_Shdr& s) { s.sh_size = 1u << 30; }); },
         "resource section is larger than 1048576 bytes"},
        {"renamed section",
         [](ModuleImage& m) { m.changeResourceSection([](Elf64_Shdr& s) { s.sh_name = 0; }); }, "has no resources"},
        {"name out of the table",
         [](ModuleImage& m) { m.changeResourceSection([](Elf64_Shdr& s) { s.sh_name = 0xFFFFFFF0; }); },
         "has no resources"},
    };
    // Each case damages a fresh copy of the plug-in; offsets near the top of the 64-bit range
    // expect the same beyond-the-end message as offsets just past the file.
    for (const auto& c : cases) {
        ModuleImage image;
        // A nonzero index shows the resource section was found, so changeResourceSection damages
        // it and not entry 0.
        ASSERT_NE(0u, image.resourceIndex);
        c.damage(image);
        const std::string path = write(c.name, image.bytes);
        EXPECT_EQ(path + ": " + c.reason, failure(path)) << c.name;
    }
}

TEST_F(ModuleResourcesTest, TruncatedModulesFail)
{
    const std::string bytes = readFile(KX_TEST_PLUGIN);
    // 1 and 63 leave the 64-byte ELF header incomplete, 64 holds just the header, and half or all
    // but one byte cut into the sections; only that some ModuleResourceError is thrown is checked.
    for (size_t length : {size_t{1}, size_t{63}, size_t{64}, bytes.size() / 2, bytes.size() - 1}) {
        const std::string path = write("cut", bytes.substr(0, length));
        EXPECT_THROW(readModuleResources(path), ModuleResourceError) << length;
    }
}

} // namespace
