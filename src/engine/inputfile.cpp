#include "inputfile.h"

#include <algorithm>

namespace tavelin {

InputFile::InputFile(const std::string &path) : m_path(path)
{
    OpenedFile opened = OpenRegularFile(path, OpenFor::Reading);
    m_fd = std::move(opened.fd);
    m_reportedSize = static_cast<std::int64_t>(opened.size);
}

std::string InputFile::Read(std::size_t limit, bool *more)
{
    std::string bytes;
    // The reported size only sizes the first buffer; the limit bounds what is read.
    const auto expected = static_cast<std::size_t>(std::max<std::int64_t>(m_reportedSize, 0));
    bytes.resize(std::min(limit, expected) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit) {
                break; // one byte past the limit proves there is more
            }
            bytes.resize(std::min(limit + 1, std::max<std::size_t>(filled * 2, 4096)));
        }
        const std::size_t got =
            ReadSome(m_fd.get(), bytes.data() + filled, bytes.size() - filled, m_path);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    if (more != nullptr) {
        *more = filled > limit;
    }
    bytes.resize(std::min(filled, limit));
    return bytes;
}

} // namespace tavelin
