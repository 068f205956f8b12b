#pragma once

#include "marks.h"
#include "resultrecord.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace tavelin::teacher {

class RecordStore;

// A list of tests, newest first. The class page's list names records of the class log's store
// by their places, so that showing a million tests costs four bytes each rather than a copy of
// every record; a list may also hold its records itself (a page under test, a small set).
class ShownList {
public:
    ShownList() = default;
    ShownList(std::vector<ResultRecord> records) : m_own(std::move(records)) {}
    ShownList(std::initializer_list<ResultRecord> records) : m_own(records) {}
    // `places` are places among `store`'s records; the store outlives the list.
    ShownList(const RecordStore *store, std::vector<std::uint32_t> places)
        : m_store(store), m_places(std::move(places))
    {}

    std::size_t size() const { return m_store ? m_places.size() : m_own.size(); }
    bool empty() const { return size() == 0; }
    // The record at `index`, a copy. A place the store no longer has (the log was read anew
    // and the page has not caught up) gives an empty record.
    ResultRecord operator[](std::size_t index) const;
    ResultRecord front() const { return (*this)[0]; }
    ResultRecord back() const { return (*this)[size() - 1]; }
    // The records of the list in its order, copied.
    std::vector<ResultRecord> Copies() const;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ResultRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ResultRecord;

        Iterator(const ShownList *list, std::size_t index) : m_list(list), m_index(index) {}
        ResultRecord operator*() const { return (*m_list)[m_index]; }
        Iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterator &other) const { return m_index == other.m_index; }

    private:
        const ShownList *m_list;
        std::size_t m_index;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

private:
    std::vector<ResultRecord> m_own;
    const RecordStore *m_store = nullptr;
    std::vector<std::uint32_t> m_places;
};

// The tests the class page shows: those of the dates chosen, newest first, with the marks'
// thresholds of the class folder. The chart, the exports and the printed page take these, so
// that what is printed is what the teacher sees.
struct ShownRecords {
    ShownList records;
    tools::MarkThresholds thresholds;
    // The dates chosen, as the page words them ("15.12.2026", "15.12.2026 - 16.12.2026"), for
    // titles; UTF-8.
    QString dates;
};

} // namespace tavelin::teacher
