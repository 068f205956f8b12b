#include "filestamp.h"

#include <sys/stat.h>

namespace tavelin::teacher {

std::string FileStamp(const std::string &path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return "-";
    return std::to_string(info.st_ino) + ':' + std::to_string(info.st_mode) + ':' +
           std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
           std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(info.st_ctim.tv_sec) + '.' +
           std::to_string(info.st_ctim.tv_nsec);
}

std::vector<std::string> FileStamps(const std::vector<std::string> &paths)
{
    std::vector<std::string> stamps;
    stamps.reserve(paths.size());
    for (const std::string &path : paths)
        stamps.push_back(FileStamp(path));
    return stamps;
}

} // namespace tavelin::teacher
