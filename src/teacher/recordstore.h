#pragma once

#include "logfollower.h"
#include "resultrecord.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace tavelin::teacher {

// A results log's records as the teacher's window keeps them while it follows the log: their
// texts side by side in large blocks and 40 bytes of place, numbers and line each, about a third
// of what a ResultRecord of five strings costs. A log of a million tests so stays within the
// window's memory. Nothing is moved as the store grows.
class RecordStore {
public:
    // A record's texts (Windows-1251, as the log holds them) and numbers; the texts live as long
    // as the store's records.
    struct View {
        std::string_view Date;
        std::string_view Time;
        std::string_view Name;
        std::string_view ClassBand;
        std::string_view ThirdField;
        std::int32_t QuestionCount = 0;
        std::int32_t Score = 0;
        std::size_t line = 0; // where the record begins in the log, from 1
    };

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    View view(std::size_t index) const;
    // The record as the engine holds one.
    ResultRecord record(std::size_t index) const;

    void Append(const tools::FollowedRecord &followed);
    void Clear();

private:
    static constexpr std::size_t kBlockBytes = 1 << 20;
    struct Entry {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t lengths[5] = {};
        std::int32_t questionCount = 0;
        std::int32_t score = 0;
        std::uint32_t line = 0;
    };

    std::deque<Entry> m_entries;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockSize = 0; // of the last block
    std::size_t m_used = 0;      // of the last block
};

} // namespace tavelin::teacher
