#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavelin::tools {

// Findings for the terminal: the first ones in full, the rest only counted, so that a file in
// the wrong format cannot flood the memory or the terminal.
struct NoteList {
    static constexpr std::size_t kShown = 100;
    std::vector<std::string> shown; // UTF-8
    std::size_t total = 0;

    void Add(std::string note)
    {
        ++total;
        if (shown.size() < kShown)
            shown.push_back(std::move(note));
    }
    bool empty() const { return total == 0; }
};

} // namespace tavelin::tools
