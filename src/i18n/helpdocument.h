#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavelin::i18n {

// One paragraph or one item of a help text. The texts are marked with N_ and translated when
// shown. Within a text, an empty line separates paragraphs; a paragraph whose lines all begin
// with two blanks is an example and is shown as it stands, others are filled to the width.
struct HelpEntry {
    const char *tag = nullptr; // an item's tag, as typed ("--csv", "pack SOURCE -o FILE"); none
                               // for a plain paragraph. Not translated.
    const char *text = nullptr;
};

struct HelpSection {
    const char *heading = nullptr; // N_("Commands"); none for the description after the usage
    std::vector<HelpEntry> entries;
};

// What a program says of itself: shown by --help and made into its manual page, in the
// reader's language, so that the two never tell different things.
struct HelpDocument {
    const char *program = nullptr;   // "tavelin-bank"
    const char *summary = nullptr;   // N_(), one line: what the program is for
    std::vector<const char *> usage; // the command lines, as typed; not translated
    std::vector<HelpSection> sections;
    std::vector<const char *> seeAlso; // "tavelin(1)"
};

// The text of --help, filled to 79 columns.
std::string RenderHelp(const HelpDocument &document);

// The manual page in roff (section 1), in the language of the catalogue now in use.
std::string RenderManualPage(const HelpDocument &document, std::string_view version,
                             std::string_view date);

} // namespace tavelin::i18n
