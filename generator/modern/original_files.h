#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace generator {

// The photo files themselves, offered as downloads beside the modern album: each copied
// byte for byte under its own name, and all of them in one ZIP. Both are made again only
// when a photo changed: a rerun of an unchanged album copies and writes nothing.

// Copies the regular file at source into the open folder as name, through a temporary
// file renamed over it, with the source's modification time. Nothing is copied when a
// regular file of the same size and modification time already stands there. Returns
// whether it copied. GenerationError naming the file at fault; the earlier copy stays.
bool copyOriginal(const std::string& source, int folder, const std::string& name, const std::string& shownPath);

// A file of the ZIP: its name in the archive and where its bytes are read.
struct ZipEntry {
    std::string name; // UTF-8 as the file's name has it
    std::string path;
};

// What the ZIP holds, one line per file (name, size, modification time): the ZIP is made
// again when this changes. GenerationError when a file cannot be read.
std::string zipContentsLine(const std::vector<ZipEntry>& entries);

// Writes a stored (uncompressed) ZIP of the entries at path, read and written a piece at a
// time, with ZIP64 records when sizes or offsets need them. progress(done, total) is told
// the bytes copied so far. Through a temporary file renamed over path; GenerationError
// naming the file at fault, and the earlier ZIP stays.
void writeStoredZip(const std::vector<ZipEntry>& entries, int folder, const std::string& name,
                    const std::string& shownPath, const std::function<void(std::uint64_t, std::uint64_t)>& progress);

// The CRC-32 of ZIP (and PNG), continued from crc over the bytes.
std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size);

} // namespace generator
