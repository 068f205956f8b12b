#pragma once

#include <string_view>

namespace tavelin {

// A list control that the engine fills with the answer list, seen without any window toolkit.
class AnswerListTarget {
public:
    virtual ~AnswerListTarget() = default;
    virtual void Clear() = 0;
    // Appends one entry; the text is Windows-1251.
    virtual void Add(std::string_view entry) = 0;
};

} // namespace tavelin
