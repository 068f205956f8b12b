#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavelin::workbook::testing {

// A part of a ZIP archive the tests and the fuzz target make through libzip.
struct ZipEntry {
    ZipEntry(std::string name, std::string bytes, bool deflate = true, std::string password = {})
        : Name(std::move(name)), Bytes(std::move(bytes)), Deflate(deflate),
          Password(std::move(password))
    {}

    std::string Name;
    std::string Bytes;
    // Otherwise stored as it is.
    bool Deflate = true;
    // Encrypted with this password (AES-256) when not empty.
    std::string Password;
};

// The archive of the entries, in memory.
std::string MakeZip(const std::vector<ZipEntry> &entries);

// An archive of one entry `name` that unpacks to `zeros` zero bytes, deflated: a "ZIP bomb" of
// any size, made without holding the zeros in memory.
std::string MakeZipOfZeros(const std::string &name, std::uint64_t zeros);

} // namespace tavelin::workbook::testing
