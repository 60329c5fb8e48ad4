/*
 * Reads text resources stored in a named section of a 64-bit little-endian ELF file. ModuleFile
 * checks every byte range against the size the file had when opened and turns each problem into a
 * ModuleResourceError that carries the path. The header, then the whole section table, then the
 * section-name table are read, and the first section with the resource name is taken. Its bytes
 * are split at NULs into texts, each parsed into a type, an id and content.
 */
#include "platform/moduleresources.h"

#include "platform/regularfile.h"

#include <elf.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kSectionName[] = ".kxresources";
// Section names are short; a name table beyond this is not a module's.
constexpr uint64_t kMaxNameTableBytes = 1u << 20;

// Reads byte ranges of one file, each checked against the file's size.
class ModuleFile {
public:
    explicit ModuleFile(const std::string& path) : path_(path), file_(path), size_(file_.size())
    {
        // Missing and non-regular files get their own message; any other state that leaves the
        // file closed falls to the next check.
        if (file_.state() == RegularFile::State::NotRegular || file_.state() == RegularFile::State::Missing)
            fail("not a file");
        if (!file_.isOpen())
            fail("cannot be opened");
    }

    std::string read(uint64_t offset, uint64_t length, const char* what)
    {
        // offset is checked first so the subtraction cannot wrap, and comparing with size_ -
        // offset keeps offset + length from overflowing.
        if (offset > size_ || length > size_ - offset)
            fail(std::string(what) + " lies beyond the end of the file");
        std::string bytes(static_cast<size_t>(length), '\0');
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t got = ::pread(file_.descriptor(), bytes.data() + done, bytes.size() - done,
                                        static_cast<off_t>(offset + done));
            // A read interrupted by a signal is retried; a 0 means the file ends before the range
            // does, and fails like an error.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                fail(std::string("cannot read its ") + what);
            done += static_cast<size_t>(got);
        }
        return bytes;
    }

    template <class Record>
    Record readRecord(uint64_t offset, const char* what)
    {
        const std::string bytes = read(offset, sizeof(Record), what);
        Record record;
        // Copied, not cast, since the string's bytes need not be aligned for the record.
        std::memcpy(&record, bytes.data(), sizeof record);
        return record;
    }

    [[noreturn]] void fail(const std::string& problem) const
    {
        throw ModuleResourceError(path_ + ": " + problem);
    }

private:
    std::string path_;
    RegularFile file_;
    // As the file was opened: every range is checked against it.
    uint64_t size_;
};

Elf64_Ehdr readHeader(ModuleFile& file)
{
    const Elf64_Ehdr header = file.readRecord<Elf64_Ehdr>(0, "header");
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        file.fail("not a module (no ELF header)");
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        file.fail("not a 64-bit little-endian module");
    // Each entry must be exactly Elf64_Shdr's size, since sectionHeader steps through the table by
    // that size.
    if (header.e_shnum == 0 || header.e_shentsize != sizeof(Elf64_Shdr))
        file.fail("has no section table");
    if (header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= header.e_shnum)
        file.fail("has no section names");
    return header;
}

// The whole section table, read at once: at most 65535 entries.
std::string sectionTable(ModuleFile& file, const Elf64_Ehdr& header)
{
    // e_shnum is widened first; 65535 entries of 64 bytes come to about 4 MiB.
    return file.read(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), "section table");
}

Elf64_Shdr sectionHeader(const std::string& table, unsigned index)
{
    Elf64_Shdr section;
    // index is below e_shnum by the checks in readHeader and the loop in resourceSection, so the
    // copy stays inside the table.
    std::memcpy(&section, table.data() + size_t{index} * sizeof section, sizeof section);
    return section;
}

std::string sectionBytes(ModuleFile& file, const Elf64_Shdr& section, uint64_t limit, const char* what)
{
    // A NOBITS section takes no bytes in the file, so its sh_size is not read.
    if (section.sh_type == SHT_NOBITS)
        return {};
    // The limit is checked before reading, so a header claiming a huge size fails without
    // allocating it.
    if (section.sh_size > limit)
        file.fail(std::string(what) + " is larger than " + std::to_string(limit) + " bytes");
    return file.read(section.sh_offset, section.sh_size, what);
}

std::string resourceSection(ModuleFile& file)
{
    const Elf64_Ehdr header = readHeader(file);
    const std::string table = sectionTable(file, header);
    const std::string names =
        sectionBytes(file, sectionHeader(table, header.e_shstrndx), kMaxNameTableBytes, "section names");
    // Only the first section with the resource name is used.
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr section = sectionHeader(table, i);
        // c_str() ends the last name even when the table does not.
        if (section.sh_name < names.size() && std::strcmp(names.c_str() + section.sh_name, kSectionName) == 0)
            return sectionBytes(file, section, kMaxResourceBytes, "resource section");
    }
    // fail does not return, so reaching here throws.
    file.fail("has no resources");
}

// "TYPE ID\ncontent"; a header without a space has an empty id.
ModuleResource parseResource(const std::string& text)
{
    const size_t lineEnd = text.find('\n');
    const std::string header = text.substr(0, lineEnd);
    const size_t space = header.find(' ');
    // Example: "icon main\nabc" gives type "icon", id "main" and content "abc"; "icon" alone gives
    // type "icon" with an empty id and empty content.
    return {header.substr(0, space), space == std::string::npos ? "" : header.substr(space + 1),
            lineEnd == std::string::npos ? "" : text.substr(lineEnd + 1)};
}

} // namespace

std::vector<ModuleResource> readModuleResources(const std::string& path)
{
    ModuleFile file(path);
    const std::string section = resourceSection(file);
    // The texts end with their NUL; the linker may pad between them with more.
    std::vector<ModuleResource> resources;
    for (size_t start = 0; start < section.size();) {
        size_t end = section.find('\0', start);
        if (end == std::string::npos)
            end = section.size();
        // A run of NULs yields no empty resources.
        if (end > start)
            resources.push_back(parseResource(section.substr(start, end - start)));
        // After a last text with no NUL, end is the size, so start passes the end and the loop
        // stops.
        start = end + 1;
    }
    return resources;
}

const ModuleResource* findResource(const std::vector<ModuleResource>& resources, const std::string& type,
                                   const std::string& id)
{
    // When a type and id repeat, the first match wins.
    for (const ModuleResource& resource : resources)
        if (resource.type == type && resource.id == id)
            return &resource;
    return nullptr;
}
