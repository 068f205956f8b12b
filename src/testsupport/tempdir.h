#pragma once

#include <string>
#include <string_view>

namespace tavelin::testsupport {

// A fresh directory under the system's temporary folder, removed with everything in it when
// the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    std::string File(std::string_view name) const;
    // Writes `bytes` to the named file (created or replaced) and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    std::string Read(std::string_view name) const;

private:
    std::string m_path;
};

} // namespace tavelin::testsupport
