#pragma once

#include <stdexcept>
#include <string>

namespace tavelin {

// A picture that will not load: unknown format, unreadable file, damaged content. The message
// is UTF-8, ready for the default error handler.
class PictureError : public std::runtime_error {
public:
    explicit PictureError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace tavelin
