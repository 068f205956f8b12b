#pragma once

// A file of the fuzz input's bytes for readers that take a path, kept in memory-backed storage
// when the system has it, so that writing it costs little next to the reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavelin::fuzz {

inline std::string FuzzFilePath(const char *name)
{
    struct stat st {};
    const char *folder = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/tavelin-fuzz-" + std::to_string(::getpid()) + "-" + name;
}

// Writes the bytes to the named file of this process (replaced each time) and returns its path.
inline std::string WriteFuzzFile(const char *name, const std::uint8_t *data, std::size_t size)
{
    // The files go when the process ends, so that no run leaves any behind.
    static struct Cleanup {
        std::vector<std::string> paths;
        ~Cleanup()
        {
            for (const std::string &path : paths)
                std::remove(path.c_str());
        }
    } cleanup;
    const std::string path = FuzzFilePath(name);
    if (std::find(cleanup.paths.begin(), cleanup.paths.end(), path) == cleanup.paths.end())
        cleanup.paths.push_back(path);
    if (std::FILE *file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace tavelin::fuzz
