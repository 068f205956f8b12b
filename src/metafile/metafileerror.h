#pragma once

#include <stdexcept>
#include <string>

namespace tavelin {

// A metafile that cannot be shown: a file that cannot be read, a header that does not match, a
// record that runs past the end of the file or past its own size. Raised before anything is
// drawn. The message is plain ASCII.
class MetafileError : public std::runtime_error {
public:
    explicit MetafileError(const std::string &message) : std::runtime_error(message) {}

    static MetafileError Damaged(const std::string &detail)
    {
        return MetafileError("Metafile is not valid: " + detail);
    }
};

} // namespace tavelin
