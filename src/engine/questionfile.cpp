#include "questionfile.h"

#include "ioerror.h"
#include "openfile.h"
#include "sizelimits.h"
#include "textreader.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelin {
namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kCtrlZ = 26;
// Read at a time: the line search follows each read while its bytes are still in the cache.
constexpr std::size_t kChunk = 256 * 1024;
// Room behind the text for the line search's whole 64-byte blocks.
constexpr std::size_t kSlack = 64;

// Bytes 0 to 32 (blanks, tabs, line ends) stand between the counts.
inline bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// The plain byte of a stored byte b, for base = 32 + shift (shift below 224): with
// x = (b - base) mod 224 it is 255 - x. Byte arithmetic without branches, so that the compiler
// vectorises the loops over whole lines.
inline unsigned char PlainByte(unsigned char b, unsigned char base)
{
    const auto t = static_cast<unsigned char>(b - base);
    const unsigned char below = t >= 32 ? t - 32 : t + 192; // b < base: wrap into 0..223
    return static_cast<unsigned char>(255 - (b >= base ? t : below));
}

// The CRs among the 64 bytes at p, bit i standing for byte i.
inline std::uint64_t CrMask(const char *p)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(kCR);
    const auto part = [&](int i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))));
    };
    return part(0) | part(1) << 16 | part(2) << 32 | part(3) << 48;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= static_cast<std::uint64_t>(p[i] == kCR) << i;
    return mask;
#endif
}

// The answer number of a stored answer line by the general rule.
[[gnu::noinline]] std::int32_t StoredAnswerNumber(const char *stored, std::size_t size,
                                                  std::int32_t shift)
{
    return QuestionFile::AnswerNumberFromLine(
        QuestionFile::Descramble(std::string_view(stored, size), shift));
}

// The usual answer line, a few plain digits, read at once: a large bank has a million of them.
// Looks at most kShortAnswer bytes from `start` for the line's CR, which must not be the last
// byte read (an LF may follow). Returns where the CR is, or 0 when the line is anything else.
constexpr std::size_t kShortAnswer = 9;
inline std::size_t ShortAnswer(const char *text, std::size_t start, std::size_t limit,
                               std::int32_t shift, std::int32_t &answer)
{
    const auto base = static_cast<unsigned char>(32 + shift);
    const std::size_t stop = std::min(limit, start + kShortAnswer + 1);
    std::uint32_t value = 0;
    bool digits = true;
    for (std::size_t i = start; i < stop; ++i) {
        if (text[i] == kCR) {
            if (i == start || !digits || i + 1 == limit)
                return 0;
            answer = static_cast<std::int32_t>(value);
            return i;
        }
        const unsigned digit = PlainByte(static_cast<unsigned char>(text[i]), base) - 48u;
        digits &= digit < 10;
        value = value * 10 + digit;
    }
    return 0;
}

} // namespace

void QuestionFile::DescrambleInto(const char *line, std::size_t size, std::int32_t shift,
                                  char *plain)
{
    assert(shift >= 0);
    const auto base = static_cast<unsigned char>(32 + shift % kShiftPeriod);
    for (std::size_t i = 0; i < size; ++i)
        plain[i] = static_cast<char>(PlainByte(static_cast<unsigned char>(line[i]), base));
}

std::string QuestionFile::Descramble(std::string_view line, std::int32_t shift)
{
    std::string plain(line.size(), '\0');
    DescrambleInto(line.data(), line.size(), shift, plain.data());
    return plain;
}

std::string QuestionFile::Scramble(std::string_view plain, std::int32_t shift)
{
    assert(shift >= 0);
    const int offset = shift % kShiftPeriod;
    std::string stored(plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const int p = static_cast<unsigned char>(plain[i]);
        stored[i] = static_cast<char>(32 + (255 - p + offset) % kShiftPeriod);
    }
    return stored;
}

std::int32_t QuestionFile::AnswerNumberFromLine(std::string_view plain)
{
    if (!plain.empty() && plain.size() <= 9) {
        std::int32_t value = 0;
        std::size_t i = 0;
        for (; i < plain.size() && plain[i] >= '0' && plain[i] <= '9'; ++i)
            value = value * 10 + (plain[i] - '0');
        if (i == plain.size())
            return value;
    }
    std::size_t i = 0;
    while (i < plain.size() && plain[i] == ' ')
        ++i;
    plain.remove_prefix(i);
    std::int32_t value = 0;
    if (ParseInteger(plain, value))
        return value;
    // Not wholly an integer: the value of the digits before the first byte that does not fit.
    i = 0;
    if (i < plain.size() && (plain[i] == '+' || plain[i] == '-'))
        ++i;
    const bool hex = i < plain.size() && plain[i] == '$';
    if (hex)
        ++i;
    std::int64_t magnitude = 0;
    for (; i < plain.size(); ++i) {
        const char c = plain[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        const std::int64_t next = magnitude * (hex ? 16 : 10) + digit;
        if (next > std::numeric_limits<std::int32_t>::max())
            break;
        magnitude = next;
    }
    return static_cast<std::int32_t>(magnitude);
}

std::string QuestionFile::CountsLine(const SectionCounts &counts)
{
    std::string line;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        // Appended piece by piece: GCC 12 warns -Wrestrict on "literal" + std::string at -O3.
        if (s)
            line += ' ';
        line += std::to_string(counts[s]);
    }
    return line;
}

QuestionFile::Block::~Block()
{
    FreeLargeBlock(data, capacity);
}

void QuestionFile::Block::Reserve(std::size_t bytes)
{
    bytes += kSlack;
    if (bytes <= capacity)
        return;
    auto *grown = static_cast<char *>(AllocateLargeBlock(bytes));
    if (size)
        std::memcpy(grown, data, size);
    FreeLargeBlock(data, capacity);
    data = grown;
    capacity = bytes;
}

QuestionFile::QuestionFile(const std::string &path)
{
    OpenedFile file = OpenRegularFile(path, OpenFor::Reading, limits::kQuestionFileBytes);
    m_fileSize = file.size;
    const int fd = file.fd.get();
    // One byte more than the file holds shows when it has grown since.
    m_text.Reserve(m_fileSize + 1);
    for (;;) {
        if (m_text.size + kSlack == m_text.capacity)
            m_text.Reserve(std::max(2 * m_text.size, m_text.size + kChunk));
        char *fresh = m_text.data + m_text.size;
        const std::size_t room = m_text.capacity - kSlack - m_text.size;
        const std::size_t got = ReadSome(fd, fresh, std::min(kChunk, room), path);
        // A file that grew past the limit after it was opened.
        if (m_text.size + got > limits::kQuestionFileBytes)
            throw FileTooLargeError(path, m_text.size + got, limits::kQuestionFileBytes);
        const void *ctrlZ = std::memchr(fresh, kCtrlZ, got);
        m_text.size +=
            ctrlZ ? static_cast<std::size_t>(static_cast<const char *>(ctrlZ) - fresh) : got;
        std::memset(m_text.data + m_text.size, 0, kSlack);
        if (got == 0 || ctrlZ) {
            Advance(true);
            return;
        }
        if (Advance(false))
            return;
    }
}

QuestionFile::~QuestionFile() = default;

bool QuestionFile::Advance(bool final)
{
    if (!m_countsRead) {
        // A run of blanks before the counts longer than a read is parsed again only once the
        // text has doubled, so that no file costs more than twice its length here.
        if (!final && m_text.size < 2 * m_countsTriedAt)
            return false;
        m_countsTriedAt = m_text.size;
        if (!ParseCounts(final))
            return false;
        m_countsRead = true;
        if (m_promised < 0)
            return true;
        // Every question the file holds, but for the last, takes two bytes at least: its two
        // line ends.
        const std::uint64_t bound = std::max<std::uint64_t>(m_fileSize, m_text.size) / 2 + 1;
        const auto reserved = static_cast<std::size_t>(std::min<std::uint64_t>(m_total, bound));
        m_answer.reserve(reserved);
        m_textIndex.reserve(reserved / kIndexStep + 1);
    }
    if (!AllQuestionsRead()) {
        ScanLines(final);
        if (!AllQuestionsRead())
            return final;
        m_restPos = m_lineStart;
    }
    return ScanRest(final);
}

bool QuestionFile::ParseCounts(bool final)
{
    const char *text = m_text.data;
    const std::size_t size = m_text.size;
    std::size_t p = 0;
    SectionCounts counts{};
    bool valid = true;
    std::int64_t total = 0;
    for (auto &count : counts) {
        while (p < size && IsBlank(text[p]))
            ++p;
        const std::size_t start = p;
        while (p < size && !IsBlank(text[p]))
            ++p;
        if (p == size && !final)
            return false;
        const std::string_view run(text + start, p - start);
        if (!run.empty() && !ParseInteger(run, count)) {
            count = 0;
            valid = false;
        }
        if (count < 0)
            valid = false;
        total += count;
    }
    // The rest of the sixth count's line.
    if (const void *cr = std::memchr(text + p, kCR, size - p)) {
        p = static_cast<std::size_t>(static_cast<const char *>(cr) - text) + 1;
        if (p == size && !final)
            return false; // an LF may follow
        if (p < size && text[p] == kLF)
            ++p;
    } else if (!final) {
        return false;
    } else {
        p = size;
    }

    m_counts = counts;
    m_countsValid = valid && total <= std::numeric_limits<std::int32_t>::max();
    m_promised = valid ? total : -1;
    // Counts each valid but past 32 bits together: the questions the file holds are still
    // counted (however many, the file's size bounds them).
    m_total = m_countsValid ? static_cast<std::int32_t>(total)
              : valid       ? std::numeric_limits<std::int32_t>::max()
                            : 0;
    m_lineStart = p;
    m_searchFrom = p;
    m_restPos = p;
    return true;
}

void QuestionFile::ScanLines(bool final)
{
    const char *text = m_text.data;
    const std::size_t limit = m_text.size; // text[limit] is a zero byte of the room behind
    std::size_t from = m_searchFrom;
    std::size_t lineStart = m_lineStart;
    bool inAnswer = m_inAnswer;
    std::int32_t shift = m_answerShift;
    std::size_t answers = m_answer.size();
    const auto total = static_cast<std::size_t>(m_total);

    // A text line starting at `lineStart` is indexed every kIndexStep questions.
    const auto indexText = [&] {
        if (answers % kIndexStep == 0)
            m_textIndex.push_back(lineStart);
    };
    // Ends a question with its answer number; the next answer line has the next odd shift.
    const auto storeAnswer = [&](std::int32_t answer) {
        if (answers == m_answer.capacity()) {
            m_answer.SetSize(answers);
            m_answer.EnsureRoom();
        }
        m_answer.data()[answers++] = answer;
        shift += 2;
        if (shift >= kShiftPeriod)
            shift -= kShiftPeriod;
    };
    // Ends the line that runs to `lineEnd`; the next one starts at `next`. False once the
    // last question is read.
    const auto endLine = [&](std::size_t lineEnd, std::size_t next) {
        if (!inAnswer) {
            indexText();
        } else {
            std::int32_t answer = 0;
            const std::size_t size = lineEnd - lineStart;
            if (!size || ShortAnswer(text, lineStart, lineEnd + 2, shift, answer) != lineEnd)
                answer = StoredAnswerNumber(text + lineStart, size, shift);
            storeAnswer(answer);
        }
        inAnswer = !inAnswer;
        lineStart = next;
        return answers < total;
    };

    bool more = answers < total;
    bool waiting = false;
    // Whole 64-byte blocks of the text, counted from its start; the bits of a block's CRs
    // before `from` or from `limit` on are dropped.
    while (more && !waiting && from < limit) {
        const std::size_t block = from & ~std::size_t(63);
        std::uint64_t mask = CrMask(text + block) & (~std::uint64_t(0) << (from - block));
        if (limit - block < 64)
            mask &= (std::uint64_t(1) << (limit - block)) - 1;
        from = block + 64;
        while (mask) {
            const std::size_t cr = block + static_cast<std::size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (cr + 1 == limit && !final) {
                from = cr; // whether an LF follows is not known yet
                waiting = true;
                break;
            }
            const std::size_t next = text[cr + 1] == kLF ? cr + 2 : cr + 1;
            std::int32_t answer = 0;
            std::size_t answerEnd = 0;
            if (!inAnswer && (answerEnd = ShortAnswer(text, next, limit, shift, answer))) {
                // The text line and its short answer line at once.
                indexText();
                storeAnswer(answer);
                lineStart = text[answerEnd + 1] == kLF ? answerEnd + 2 : answerEnd + 1;
                if (!(more = answers < total))
                    break;
                if (lineStart >= block + 64) {
                    from = lineStart;
                    break;
                }
                mask &= ~std::uint64_t(0) << (lineStart - block);
                continue;
            }
            if (!(more = endLine(cr, next)))
                break;
        }
    }
    if (more && final) {
        // A last line without a line end; then a text line without its answer line.
        if (lineStart < limit)
            more = endLine(limit, limit);
        if (more && inAnswer)
            endLine(limit, limit);
    }
    m_searchFrom = std::min(from, limit);
    m_lineStart = lineStart;
    m_inAnswer = inAnswer;
    m_answerShift = shift;
    m_answer.SetSize(answers);
}

bool QuestionFile::ScanRest(bool final)
{
    const char *text = m_text.data;
    for (; m_restPos < m_text.size; ++m_restPos) {
        const char c = text[m_restPos];
        if (c == ' ' || c == '\t' || c == kCR)
            continue;
        if (c == kLF && m_restPos > m_lineStart && text[m_restPos - 1] == kCR)
            continue;
        m_textAfter = true;
        return true;
    }
    return final;
}

std::string_view QuestionFile::LineAt(std::size_t start, std::size_t *next) const
{
    const char *text = m_text.data;
    const std::size_t size = m_text.size;
    if (start >= size) {
        if (next)
            *next = size;
        return {};
    }
    const void *cr = std::memchr(text + start, kCR, size - start);
    const std::size_t end =
        cr ? static_cast<std::size_t>(static_cast<const char *>(cr) - text) : size;
    if (next)
        *next = !cr ? end : end + 1 < size && text[end + 1] == kLF ? end + 2 : end + 1;
    return std::string_view(text + start, end - start);
}

std::size_t QuestionFile::TextStart(std::int32_t ordinal) const
{
    std::size_t start = m_textIndex[static_cast<std::size_t>(ordinal >> kIndexShift)];
    for (std::int32_t lines = 2 * (ordinal & (kIndexStep - 1)); lines > 0; --lines)
        LineAt(start, &start);
    return start;
}

std::string_view QuestionFile::StoredText(std::int32_t ordinal) const
{
    if (!InFile(ordinal))
        return {};
    return LineAt(TextStart(ordinal));
}

std::string_view QuestionFile::StoredAnswer(std::int32_t ordinal) const
{
    if (!InFile(ordinal))
        return {};
    std::size_t next = 0;
    LineAt(TextStart(ordinal), &next);
    return LineAt(next);
}

std::string QuestionFile::Text(std::int32_t ordinal) const
{
    const std::string_view stored = StoredText(ordinal);
    std::string plain(stored.size(), '\0');
    DescrambleInto(stored.data(), stored.size(), TextShift(ordinal), plain.data());
    return plain;
}

} // namespace tavelin
