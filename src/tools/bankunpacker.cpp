/*
 * Opening and writing are separate stages: the constructor loads the question file and rejects
 * unusable section counts, so Write can rely on them. Write then walks the questions once, undoing
 * the scrambling of each text and answer, working out the section from the running counts, and
 * gathering tab-separated lines in a buffer. Doubtful content goes to the note list without
 * stopping the output, and the file's length is judged after the last question.
 */
#include "bankunpacker.h"

#include "cp1251.h"
#include "fileio.h"
#include "ioerror.h"
#include "textreader.h"
#include "toolerror.h"
#include "translation.h"

namespace tavelin::tools {

using i18n::Format;
using i18n::Tr;
using i18n::Trn;

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;

// A field that begins with a quote is put in quotes, its quotes doubled, since pack takes a
// field that begins with one as a spreadsheet's quoted cell.
std::string QuotedIfNeeded(std::string field)
{
    // Only a leading quote matters: a"b passes unchanged, while "a" b becomes """a"" b".
    if (!field.starts_with('"'))
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

// The answer line as pack writes it: decimal digits of a number of 1 or more, nothing else.
bool IsCanonicalAnswer(std::string_view plain)
{
    // The leading-zero test refuses both 0 and 07. Ten digits can still exceed a 32-bit integer,
    // as 9999999999 does, so ParseInteger has the last word.
    if (plain.empty() || plain.size() > 10 || plain[0] == '0')
        return false;
    for (char c : plain) {
        if (c < '0' || c > '9')
            return false;
    }
    std::int32_t value = 0;
    return ParseInteger(plain, value);
}

// The first byte of a plain text that pack refuses (DEL, or the byte Windows-1251 leaves
// unassigned), or npos.
std::size_t RefusedByteAt(std::string_view plain)
{
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The cast matters where char is signed: 0x98 would otherwise be negative and never match.
        const auto b = static_cast<unsigned char>(plain[i]);
        if (b == 0x7F || b == 0x98)
            return i;
    }
    return std::string_view::npos;
}

} // namespace

BankUnpacker::BankUnpacker(const std::string &path) : m_path(path)
{
    try {
        m_file = std::make_unique<QuestionFile>(m_path);
    } catch (const InOutError &error) {
        // Callers get the file's name with the reason, as a ToolError instead of the reader's own
        // exception.
        throw ToolError(Format(Tr("cannot read %1: %2"), m_path, RunTimeMessage(error)));
    }
    if (!m_file->countsValid()) {
        throw ToolError(Format(Tr("%1 is not a question file: it must begin with six section "
                                  "counts, whole numbers of 0 or more"),
                               m_path));
    }
    // This is the number the counts announce, which can exceed the number of questions the file
    // really holds.
    m_total = m_file->totalCount();
}

void BankUnpacker::Write(std::ostream &out, SourceEncoding encoding, NoteList &notes)
{
    const QuestionFile::SectionCounts &counts = m_file->sectionCounts();
    std::string chunk;
    int section = 1;
    std::int64_t sectionEnd = counts[0];
    m_file->ForEachQuestion([&](std::int32_t q, std::string_view storedText,
                                std::string_view storedAnswer) {
        // A loop, not a single step, because sections may be empty: with counts 2, 0, 3, question
        // index 2 moves the end from 2 to 2 to 5 and lands in section 3. It relies on indexes that
        // rise and stay below the sum of the counts.
        while (q >= sectionEnd)
            sectionEnd += counts[static_cast<std::size_t>(section++)];
        // The shifts depend on the zero-based index, so q must be passed as it is; only the notes
        // add 1.
        const std::string text = QuestionFile::Descramble(storedText, QuestionFile::TextShift(q));
        const std::string answer =
            QuestionFile::Descramble(storedAnswer, QuestionFile::AnswerShift(q));

        if (!IsCanonicalAnswer(answer)) {
            notes.Add(Format(Tr("question %1 (section %2): the answer line \"%3\" is not a whole "
                                "number of 1 or more (the program reads it as %4)"),
                             q + 1, section, Cp1251ToUtf8(answer), m_file->Answer(q)));
        }
        // The check runs on the Windows-1251 bytes, before any conversion, and reports just the
        // first refused byte of a question.
        if (const std::size_t at = RefusedByteAt(text); at != std::string::npos) {
            notes.Add(Format(Tr("question %1 (section %2): the text holds the control character "
                                "%3, which pack refuses"),
                             q + 1, section, text[at] == 0x7F ? "U+007F" : "U+0098"));
        }

        chunk += std::to_string(section);
        chunk += '\t';
        chunk +=
            QuotedIfNeeded(encoding == SourceEncoding::Windows1251 ? answer : Cp1251ToUtf8(answer));
        chunk += '\t';
        chunk +=
            QuotedIfNeeded(encoding == SourceEncoding::Windows1251 ? text : Cp1251ToUtf8(text));
        chunk += '\n';
        // Tested after a whole line is added, so a chunk may exceed the limit by part of a line
        // but never splits one.
        if (chunk.size() >= kWriteChunk) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    });
    // Writes what is left below the chunk limit; without it the last lines would be lost.
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));

    // A short file and trailing text are alternatives, so at most one of these notes is added.
    if (m_file->questionsInFile() < m_total) {
        notes.Add(Format(Trn("the file ends after %1 of the %n question its section counts "
                             "announce; the program shows the missing ones as empty questions",
                             "the file ends after %1 of the %n questions its section counts "
                             "announce; the program shows the missing ones as empty questions",
                             static_cast<unsigned long long>(m_total)),
                         m_file->questionsInFile()));
    } else if (m_file->textAfterLastQuestion()) {
        notes.Add(Tr("the file goes on after its last question; the program ignores the rest (are "
                     "the section counts too small?)"));
    }
}

BankUnpacker::~BankUnpacker() = default;

} // namespace tavelin::tools
