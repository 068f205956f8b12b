/*
 * Packs the five texts of each appended record back to back into heap blocks and remembers, per
 * record, the block, the offset and the five lengths. Append fixes the order of the texts, and
 * view walks the lengths in that same order to find them again, so the two must change together. A
 * full block is left where it is and a new one started, so views stay valid across Append until
 * Clear frees the blocks.
 */
#include "recordstore.h"

#include <algorithm>
#include <cstring>

namespace tavelin::teacher {

// The index must be below size(); nothing checks it here or in record.
RecordStore::View RecordStore::view(std::size_t index) const
{
    const Entry &entry = m_entries[index];
    const char *at = m_blocks[entry.block].get() + entry.offset;
    // No separators are stored: with lengths 10, 5 and 7 the texts begin at 0, 10 and 15 from the
    // entry's offset.
    std::string_view texts[5];
    for (std::size_t i = 0; i < 5; ++i) {
        texts[i] = std::string_view(at, entry.lengths[i]);
        at += entry.lengths[i];
    }
    return {texts[0],    texts[1],  texts[2], texts[3], texts[4], entry.questionCount,
            entry.score, entry.line};
}

ResultRecord RecordStore::record(std::size_t index) const
{
    const View view = this->view(index);
    ResultRecord record;
    record.Date = view.Date;
    record.Time = view.Time;
    record.Name = view.Name;
    record.ClassBand = view.ClassBand;
    record.ThirdField = view.ThirdField;
    record.QuestionCount = view.QuestionCount;
    record.Score = view.Score;
    return record;
}

void RecordStore::Append(const tools::FollowedRecord &followed)
{
    const ResultRecord &record = followed.record;
    const std::string *texts[5] = {&record.Date, &record.Time, &record.Name, &record.ClassBand,
                                   &record.ThirdField};
    std::size_t total = 0;
    for (const std::string *text : texts)
        total += text->size();
    // A record never spans two blocks, so the rest of the old one stays unused: with 1048570 of
    // 1048576 bytes taken, a record of 40 bytes opens a new block at offset 0, while one of 6
    // still fits.
    if (m_blocks.empty() || m_used + total > m_blockSize) {
        // A record longer than a block (a log of very long lines) gets a block of its own size.
        m_blockSize = std::max(kBlockBytes, total);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_blockSize));
        m_used = 0;
    }
    Entry entry;
    entry.block = static_cast<std::uint32_t>(m_blocks.size() - 1);
    entry.offset = static_cast<std::uint32_t>(m_used);
    char *to = m_blocks.back().get() + m_used;
    for (std::size_t i = 0; i < 5; ++i) {
        std::memcpy(to, texts[i]->data(), texts[i]->size());
        to += texts[i]->size();
        entry.lengths[i] = static_cast<std::uint32_t>(texts[i]->size());
    }
    m_used += total;
    entry.questionCount = record.QuestionCount;
    entry.score = record.Score;
    // The results log the tools read is far below 2^32 lines (sizelimits.h).
    entry.line = static_cast<std::uint32_t>(followed.line);
    m_entries.push_back(entry);
}

void RecordStore::Clear()
{
    // Every view handed out before dangles from here on.
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_blocks.clear();
    m_blockSize = 0;
    m_used = 0;
}

} // namespace tavelin::teacher
