// Checks a shared object before it is mapped: a file cut short maps pages past its end, and the
// first touch of such a page kills the process with a bus error instead of a refusal.
#include "SharedObjectCheck.h"

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <vector>

namespace platform {

namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
constexpr uint16_t kMachine = EM_NONE; // not checked
#endif

// Program headers beyond this are no shared object a compiler makes.
constexpr uint16_t kMaxProgramHeaders = 256;

// Subtracting instead of adding offset and length keeps huge values from wrapping round. With size
// 100, offset 90 and length 20, the test is 20 <= 10, so the range is refused.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
    return offset <= size && length <= size - offset;
}

std::string CheckHeader(const Elf64_Ehdr& header, uint64_t size) {
    // Class and byte order come first, because the later fields have their meaning only in a
    // 64-bit little-endian header.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return "a shared object for another kind of machine";
    if (kMachine != EM_NONE && header.e_machine != kMachine) return "a shared object for another processor";
    if (header.e_type != ET_DYN) return "not a shared library";
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > kMaxProgramHeaders)
        return "damaged program headers";
    if (!Inside(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr), size))
        return "truncated: its program headers lie past the end of the file";
    // A file without section headers passes, since loading goes by the program headers.
    if (header.e_shnum != 0 && !Inside(header.e_shoff, uint64_t(header.e_shnum) * header.e_shentsize, size))
        return "truncated: its section headers lie past the end of the file";
    return {};
}

} // namespace

std::string CheckSharedObject(const std::string& path) {
    std::error_code error;
    // On failure this sets error and returns a meaningless size, so error is tested before size is
    // used.
    const uint64_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file) return "the binary cannot be read";
    Elf64_Ehdr header{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    // The magic is compared before the length, so a short file of another kind is not called
    // truncated. A failed read leaves the rest of header zero.
    if (size >= SELFMAG && std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not a shared object of this system";
    if (size < sizeof header || !file) return "truncated: shorter than a shared object's header";
    if (std::string why = CheckHeader(header, size); !why.empty()) return why;
    // CheckHeader has already limited the count to 1 through 256, which bounds this allocation.
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    file.seekg(std::streamoff(header.e_phoff));
    if (!file.read(reinterpret_cast<char*>(segments.data()), std::streamsize(segments.size() * sizeof(Elf64_Phdr))))
        return "truncated: its program headers cannot be read";
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        // The size in the file counts here, not the size in memory: a segment may be larger in
        // memory, and the excess is zero-filled rather than read from the file.
        if (!Inside(segment.p_offset, segment.p_filesz, size))
            return "truncated: a segment lies past the end of the file (" + std::to_string(size) + " bytes)";
    }
    return {};
}

} // namespace platform
