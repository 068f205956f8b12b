/*
 * Lets a list's readers ignore whether it owns its records or names places in a store, by handing
 * out copies either way.
 */
#include "shownrecords.h"

#include "recordstore.h"

namespace tavelin::teacher {

ResultRecord ShownList::operator[](std::size_t index) const
{
    if (!m_store)
        return m_own[index];
    // Only the place is checked against the store, not the index against the list.
    const std::uint32_t place = m_places[index];
    return place < m_store->size() ? m_store->record(place) : ResultRecord{};
}

std::vector<ResultRecord> ShownList::Copies() const
{
    if (!m_store)
        return m_own;
    std::vector<ResultRecord> copies;
    copies.reserve(size());
    for (ResultRecord record : *this)
        copies.push_back(std::move(record));
    return copies;
}

} // namespace tavelin::teacher
