// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionRecord.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The key looked up among the record's key and value pairs.
constexpr const char *kFileVersionKey = "StringFileInfo\\040904E4\\FileVersion";

// The bytes of the named section of a 64-bit little-endian ELF file.
bool ReadSection(const std::string &path, const char *wanted, std::string &contents)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The whole file is read into memory; every offset below is checked against its size.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    if (file.size() < sizeof header)
        return false;
    std::memcpy(&header, file.data(), sizeof header);
    // Files that are not ELF, not 64-bit, not little-endian, or whose section header size is not
    // the standard one are refused.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    // Reads section header number index. It fails when the index is past e_shnum or the header
    // lies outside the file. Its data range must fit inside the file, checked by subtraction so
    // offset plus size cannot overflow.
    auto sectionAt = [&](size_t index, Elf64_Shdr &section) {
        const uint64_t offset = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (index >= header.e_shnum || offset > file.size() || file.size() - offset < sizeof section)
            return false;
        std::memcpy(&section, file.data() + offset, sizeof section);
        return section.sh_offset <= file.size() && section.sh_size <= file.size() - section.sh_offset;
    };
    Elf64_Shdr names;
    // Section names are offsets into the section-name string table at e_shstrndx.
    if (!sectionAt(header.e_shstrndx, names))
        return false;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        // Skipped: unreadable headers, name offsets outside the table, and SHT_NOBITS sections,
        // which hold no bytes in the file.
        if (!sectionAt(i, section) || section.sh_name >= names.sh_size || section.sh_type == SHT_NOBITS)
            continue;
        const char *name = file.data() + names.sh_offset + section.sh_name;
        const size_t room = names.sh_size - section.sh_name;
        // strnlen is bounded by the rest of the table, so an unterminated name cannot read past
        // it; equal length plus strncmp means an exact match.
        if (strnlen(name, room) == std::strlen(wanted) && std::strncmp(name, wanted, room) == 0) {
            contents = file.substr(section.sh_offset, section.sh_size);
            return true;
        }
    }
    return false;
}

std::string TrimBlanks(std::string text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string GetVersionText(const std::string &executablePath)
{
    std::string record;
    if (!ReadSection(executablePath, kVersionSection, record) || record.empty())
        return "n/a";
    std::vector<std::string> strings;
    // Splits at each NUL: "A\0\0B\0" gives "A", "", "B". A final NUL adds no empty string, and a
    // last piece without a NUL is kept.
    for (size_t start = 0; start < record.size();) {
        const size_t end = record.find('\0', start);
        strings.push_back(record.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (strings.empty() || strings.front() != kVersionTag)
        return "n/a";
    // Keys sit at odd indexes with their values right after: tag, key, value gives i=1 with value
    // 2. An odd key without a value is never matched.
    for (size_t i = 1; i + 1 < strings.size(); i += 2)
        if (strings[i] == kFileVersionKey)
            return TrimBlanks(strings[i + 1]);
    return "n/a";
}
