/*
 * Turns one HelpDocument into two texts, the plain answer to --help and a roff manual page. An
 * entry's text is translated first, then split into paragraphs, then written: examples keep their
 * lines, other paragraphs are broken into words and filled to the width. The plain text carries
 * its own indents, while the manual page leaves them to roff requests and has to escape what roff
 * would read as commands.
 */
#include "helpdocument.h"

#include "translation.h"

#include <cstddef>
#include <sstream>

namespace tavelin::i18n {
namespace {

// Counted in columns, not bytes; in the --help text the indent is part of it.
constexpr std::size_t kWidth = 79;

struct Paragraph {
    bool example = false;
    std::vector<std::string> lines;
};

// Keeps empty lines, which Paragraphs needs as separators. Empty text gives one empty line, and a
// text that ends in a line feed gives an empty last line, as start may equal the size.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A blank line ends a paragraph. Several in a row add no empty paragraphs, as finish returns at
// once when nothing is gathered.
std::vector<Paragraph> Paragraphs(std::string_view text)
{
    std::vector<Paragraph> paragraphs;
    Paragraph current;
    auto finish = [&] {
        if (current.lines.empty())
            return;
        current.example = true;
        for (const std::string &line : current.lines)
            current.example = current.example && line.starts_with("  ");
        paragraphs.push_back(std::move(current));
        current = {};
    };
    for (const std::string &line : SplitLines(text)) {
        if (line.find_first_not_of(' ') == std::string::npos)
            finish();
        else
            current.lines.push_back(line);
    }
    finish();
    return paragraphs;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). "Команды" is 14 bytes but 7
// columns; counted by bytes, Russian lines would break far too early.
std::size_t Columns(std::string_view text)
{
    std::size_t columns = 0;
    for (const char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

// Line breaks and runs of blanks vanish here, so the places where a translation breaks its lines
// do not matter.
std::vector<std::string> Words(const Paragraph &paragraph)
{
    std::vector<std::string> words;
    for (const std::string &line : paragraph.lines) {
        std::istringstream in(line);
        for (std::string word; in >> word;)
            words.push_back(word);
    }
    return words;
}

void Fill(std::ostream &out, const Paragraph &paragraph, std::size_t indent)
{
    const std::string margin(indent, ' ');
    if (paragraph.example) {
        for (const std::string &line : paragraph.lines)
            out << margin << line << '\n';
        return;
    }
    std::string line;
    for (const std::string &word : Words(paragraph)) {
        // The 1 is the blank before the word. At indent 6 a line holds up to 73 columns; a wider
        // word is not split but gets a line of its own.
        if (!line.empty() && indent + Columns(line) + 1 + Columns(word) > kWidth) {
            out << margin << line << '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        out << margin << line << '\n';
}

// Upper case for headings, in ASCII and Cyrillic.
std::string Upper(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        } else if (i + 1 < out.size() && (c == 0xD0 || c == 0xD1)) {
            // Decodes a two-byte character. For "я", bytes D1 8F, the code is 0x44F; less 0x20 it
            // is 0x42F, written back as D0 AF. The lead byte can change, so both bytes are
            // rewritten.
            const unsigned code =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(out[i + 1]) & 0x3Fu);
            unsigned upper = code;
            if (code >= 0x430 && code <= 0x44F)
                upper = code - 0x20;
            else if (code >= 0x450 && code <= 0x45F)
                upper = code - 0x50;
            out[i] = static_cast<char>(0xC0 | (upper >> 6));
            out[i + 1] = static_cast<char>(0x80 | (upper & 0x3F));
            ++i;
        }
    }
    return out;
}

// Text for roff: backslashes and minus signs escaped, no line taken for a request.
std::string Roff(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // Looks only at the start of the text, so callers pass one output line at a time. The added \&
    // prints nothing.
    if (out.starts_with('.') || out.starts_with('\''))
        out.insert(0, "\\&");
    return out;
}

// Makes one argument of a roff request. Quotes are replaced after Roff has run; in the other order
// Roff would escape the backslash of \(dq.
std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : Roff(text))
        out += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return out + "\"";
}

// Fills before escaping, so that the width counts what the reader sees and not the added
// backslashes, and each finished line gets its own guard from Roff. An empty request writes
// nothing.
void ManParagraph(std::ostream &out, const Paragraph &paragraph, const char *request)
{
    if (*request)
        out << request << '\n';
    if (paragraph.example) {
        out << ".nf\n";
        // Each line of an example begins with two blanks, so substr(2) is in range; deeper indents
        // keep the rest.
        for (const std::string &line : paragraph.lines)
            out << Roff(line.substr(2)) << '\n';
        out << ".fi\n";
        return;
    }
    std::string line;
    for (const std::string &word : Words(paragraph)) {
        if (!line.empty() && Columns(line) + 1 + Columns(word) > kWidth) {
            out << Roff(line) << '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        out << Roff(line) << '\n';
}

} // namespace

std::string RenderHelp(const HelpDocument &document)
{
    std::ostringstream out;
    out << document.program << " - " << Tr(document.summary) << "\n\n" << Tr("Usage:") << '\n';
    for (const char *usage : document.usage)
        for (const std::string &line : SplitLines(usage))
            out << "  " << line << '\n';
    for (const HelpSection &section : document.sections) {
        // Under a heading, tags stand at indent 2 and their text at 2 + 4 = 6; a section without
        // one starts at the margin.
        const std::size_t indent = section.heading ? 2 : 0;
        out << '\n';
        if (section.heading)
            out << Tr(section.heading) << ":\n";
        bool first = true;
        for (const HelpEntry &entry : section.entries) {
            if (!first)
                out << '\n';
            first = false;
            if (entry.tag)
                out << std::string(indent, ' ') << entry.tag << '\n';
            bool firstParagraph = true;
            for (const Paragraph &paragraph : Paragraphs(Tr(entry.text))) {
                if (!firstParagraph)
                    out << '\n';
                firstParagraph = false;
                Fill(out, paragraph, indent + (entry.tag ? 4 : 0));
            }
        }
    }
    if (!document.seeAlso.empty()) {
        out << '\n' << Tr("See also:") << ' ';
        for (std::size_t i = 0; i < document.seeAlso.size(); ++i)
            out << (i ? ", " : "") << document.seeAlso[i];
        out << '\n';
    }
    return out.str();
}

std::string RenderManualPage(const HelpDocument &document, std::string_view version,
                             std::string_view date)
{
    std::ostringstream out;
    // The page is UTF-8 in every language; man and groff's preconv read this line.
    out << ".\\\" -*- coding: UTF-8 -*-\n";
    out << ".TH " << Quoted(Upper(document.program)) << " 1 " << Quoted(date) << ' '
        << Quoted(std::string("Tavelin ") + std::string(version)) << ' '
        << Quoted(Tr("User Commands")) << '\n';
    out << ".SH " << Quoted(Tr("NAME")) << '\n'
        << Roff(document.program) << " \\- " << Roff(Tr(document.summary)) << '\n';
    out << ".SH " << Quoted(Tr("SYNOPSIS")) << "\n.nf\n";
    for (const char *usage : document.usage) {
        for (std::string line : SplitLines(usage)) {
            const std::string program = document.program;
            // A usage line that does not start with the program's name, such as a continuation,
            // goes out without bold.
            if (line.starts_with(program))
                out << "\\fB" << Roff(program) << "\\fR" << Roff(line.substr(program.size()))
                    << '\n';
            else
                out << Roff(line) << '\n';
        }
    }
    out << ".fi\n";
    for (const HelpSection &section : document.sections) {
        out << ".SH " << Quoted(Upper(Tr(section.heading ? section.heading : "DESCRIPTION")))
            << '\n';
        bool first = true;
        for (const HelpEntry &entry : section.entries) {
            const std::vector<Paragraph> paragraphs = Paragraphs(Tr(entry.text));
            for (std::size_t i = 0; i < paragraphs.size(); ++i) {
                // roff takes the line after .TP as the tag, and the text must follow it directly.
                // Later paragraphs use .IP to keep the item's indent, where .PP would go back to
                // the margin.
                if (entry.tag && i == 0) {
                    out << ".TP\n\\fB" << Roff(entry.tag) << "\\fR\n";
                    ManParagraph(out, paragraphs[0], "");
                } else {
                    ManParagraph(out, paragraphs[i],
                                 entry.tag ? ".IP" : (first && i == 0 ? "" : ".PP"));
                }
            }
            first = false;
        }
    }
    if (!document.seeAlso.empty()) {
        out << ".SH " << Quoted(Tr("SEE ALSO")) << '\n';
        for (std::size_t i = 0; i < document.seeAlso.size(); ++i) {
            const std::string reference = document.seeAlso[i];
            const std::size_t parenthesis = reference.find('(');
            // .BR sets its arguments in bold and roman by turns: "tavelin(1)" is cut at 7 into a
            // bold name and a roman "(1)". The comma joins the second argument so that no gap
            // appears. Each reference must hold a parenthesis.
            out << ".BR " << Roff(reference.substr(0, parenthesis)) << ' '
                << reference.substr(parenthesis) << (i + 1 < document.seeAlso.size() ? "," : "")
                << '\n';
        }
    }
    return out.str();
}

} // namespace tavelin::i18n
