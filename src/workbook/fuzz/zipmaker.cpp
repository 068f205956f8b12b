/*
 * Builds ZIP archives wholly in memory with libzip and returns their bytes as a string. Make owns
 * the common path: it creates a growing buffer, opens an archive over it, lets a callback add
 * entries, closes the archive and reads the buffer back. The two public functions differ only in
 * that callback, one adding given byte strings, the other a run of zeros produced on demand.
 * libzip reads entry data when the archive is closed, so whatever a callback hands over must
 * outlive zip_close. Failures surface as std::runtime_error.
 */
#include "zipmaker.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tavelin::workbook::testing {

namespace {

[[noreturn]] void Fail(const char *what)
{
    throw std::runtime_error(std::string("making a ZIP archive: ") + what);
}

// Adds entries through `add`, then returns the archive's bytes.
template<typename Add> std::string Make(Add add)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        Fail("no buffer");
    // The archive takes over one reference to the buffer and drops it on closing; this extra one
    // keeps the written bytes readable afterwards.
    zip_source_keep(buffer);
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(buffer);
        Fail("cannot open");
    }
    add(zip);
    // Entries are compressed and written here, not in add. A failed close leaves the archive open,
    // hence the discard.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(buffer);
        Fail("cannot close");
    }
    std::string bytes;
    if (zip_source_open(buffer) != 0)
        Fail("cannot reopen");
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t got = zip_source_read(buffer, chunk, sizeof chunk);
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

// A source of `left` zero bytes for libzip, read as it deflates them.
struct Zeros {
    // Stays fixed, so that each open can start the count again.
    std::uint64_t size = 0;
    std::uint64_t left = 0;
};

zip_int64_t ReadZeros(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *zeros = static_cast<Zeros *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        zeros->left = zeros->size;
        return 0;
    case ZIP_SOURCE_READ: {
        // With 100000 zeros and requests of 8192, twelve reads are full, the thirteenth gives 1696
        // and the next 0, which ends the data.
        const auto n = std::min<std::uint64_t>(length, zeros->left);
        std::memset(data, 0, static_cast<std::size_t>(n));
        zeros->left -= n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = zeros->size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    // Nothing to release: the state belongs to the caller's stack.
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

} // namespace

std::string MakeZip(const std::vector<ZipEntry> &entries)
{
    return Make([&](zip_t *zip) {
        for (const ZipEntry &entry : entries) {
            zip_source_t *source =
                zip_source_buffer(zip, entry.Bytes.data(), entry.Bytes.size(), 0);
            const zip_int64_t index =
                source ? zip_file_add(zip, entry.Name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
            if (index < 0) {
                // Only a successful add takes over the source.
                zip_source_free(source);
                Fail("cannot add an entry");
            }
            const auto at = static_cast<zip_uint64_t>(index);
            zip_set_file_compression(zip, at, entry.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
            if (!entry.Password.empty() &&
                zip_file_set_encryption(zip, at, ZIP_EM_AES_256, entry.Password.c_str()) != 0)
                Fail("cannot encrypt");
        }
    });
}

std::string MakeZipOfZeros(const std::string &name, std::uint64_t zeros)
{
    // Lives until Make returns, and so through the close that reads it.
    Zeros state{zeros, zeros};
    return Make([&](zip_t *zip) {
        zip_source_t *source = zip_source_function(zip, ReadZeros, &state);
        const zip_int64_t index =
            source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_source_free(source);
            Fail("cannot add the zeros");
        }
        // The fastest deflating: zeros shrink a thousandfold at any level.
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    });
}

} // namespace tavelin::workbook::testing
