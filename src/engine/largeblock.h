#pragma once

#include <cstddef>
#include <new>

namespace tavelin {

// Memory for the few big arrays of a loaded bank. Blocks of a few megabytes come straight from
// the system and are marked for huge pages where the system offers them: a million-question
// bank then costs a few hundred page faults instead of tens of thousands, which otherwise take
// as long as reading and descrambling the whole file.
void *AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void *block, std::size_t bytes) noexcept;

} // namespace tavelin

namespace tavelin {

// A growable array of plain values in large-block memory. Unlike a vector it leaves new room
// untouched, so that reserving for the most a file can hold costs nothing until it is used.
template<class T> class LargeArray {
public:
    LargeArray() = default;
    ~LargeArray() { FreeLargeBlock(m_data, m_capacity * sizeof(T)); }
    LargeArray(const LargeArray &) = delete;
    LargeArray &operator=(const LargeArray &) = delete;

    void reserve(std::size_t n)
    {
        if (n <= m_capacity)
            return;
        T *grown = static_cast<T *>(AllocateLargeBlock(n * sizeof(T)));
        for (std::size_t i = 0; i < m_size; ++i)
            grown[i] = m_data[i];
        FreeLargeBlock(m_data, m_capacity * sizeof(T));
        m_data = grown;
        m_capacity = n;
    }
    // Room for at least one more value.
    void EnsureRoom() { reserve(m_size < m_capacity ? m_capacity : 2 * m_capacity + 16); }
    void push_back(T value)
    {
        EnsureRoom();
        m_data[m_size++] = value;
    }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    const T &operator[](std::size_t i) const { return m_data[i]; }
    // Sets the size after values were written through data(), below capacity().
    void SetSize(std::size_t n) { m_size = n; }

private:
    T *m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

} // namespace tavelin
