/*
 * Renders one sample document as --help text and as a manual page and compares each whole result
 * with the expected text. The fixture switches to Russian from the tests' own catalogue before
 * either runs. Texts that this catalogue lacks come out in English, so the mixed output also shows
 * that a missing translation leaves the original in place.
 */
#include "helpdocument.h"
#include "translation.h"
#include "languagescope.h"

#include <gtest/gtest.h>

#include <string>

namespace tavelin::i18n {
namespace {

// Holds cases that differ in layout: a section without a heading, a paragraph too long for one
// line, an example with two depths of indent, an item text that starts with a dot, and one of two
// paragraphs.
HelpDocument Sample()
{
    return {
        .program = "tavelin-sample",
        .summary = "a test program",
        .usage = {"tavelin-sample check FILE [--count N]", "tavelin-sample --version"},
        .sections =
            {
                {nullptr,
                 {{nullptr, "This paragraph is long enough to be filled to the width of a terminal "
                            "window, so that the words go on to a second line.\n\n"
                            "  an example line -x\n"
                            "    kept as it stands"}}},
                {"Commands",
                 {{"check FILE", ".starts with a dot and holds a \\ and a -minus."},
                  {"--count N", "First paragraph.\n\nSecond one."}}},
            },
        .seeAlso = {"tavelin(1)", "tavelin-bank(1)"},
    };
}

class HelpDocumentTest : public ::testing::Test {
protected:
    // Runs once for the suite. The language is set in the process environment and is not put back
    // afterwards.
    static void SetUpTestSuite() { UseLanguage("ru", TEST_LOCALEDIR); }
};

TEST_F(HelpDocumentTest, HelpIsFilledAndTranslated)
{
    // The first filled line ends with "window," at column 77; a blank and "so" would take it to
    // 80, past the limit of 79.
    EXPECT_EQ(RenderHelp(Sample()),
              "tavelin-sample - программа для проверки\n"
              "\n"
              "Использование:\n"
              "  tavelin-sample check FILE [--count N]\n"
              "  tavelin-sample --version\n"
              "\n"
              "This paragraph is long enough to be filled to the width of a terminal window,\n"
              "so that the words go on to a second line.\n"
              "\n"
              "  an example line -x\n"
              "    kept as it stands\n"
              "\n"
              "Команды:\n"
              "  check FILE\n"
              "      .starts with a dot and holds a \\ and a -minus.\n"
              "\n"
              "  --count N\n"
              "      First paragraph.\n"
              "\n"
              "      Second one.\n"
              "\n"
              "See also: tavelin(1), tavelin-bank(1)\n");
}

TEST_F(HelpDocumentTest, ManualPageEscapesWhatRoffWouldTakeAsRequests)
{
    const std::string page = RenderManualPage(Sample(), "1.2.3", "2026-12-15");
    // The example loses the two blanks that marked it, so its second line keeps two of four.
    // "Second one." follows .IP and not .PP because it belongs to a tagged item.
    EXPECT_EQ(page,
              ".\\\" -*- coding: UTF-8 -*-\n"
              ".TH \"TAVELIN\\-SAMPLE\" 1 \"2026\\-12\\-15\" \"Tavelin 1.2.3\" \"User Commands\"\n"
              ".SH \"ИМЯ\"\n"
              "tavelin\\-sample \\- программа для проверки\n"
              ".SH \"SYNOPSIS\"\n"
              ".nf\n"
              "\\fBtavelin\\-sample\\fR check FILE [\\-\\-count N]\n"
              "\\fBtavelin\\-sample\\fR \\-\\-version\n"
              ".fi\n"
              ".SH \"DESCRIPTION\"\n"
              "This paragraph is long enough to be filled to the width of a terminal window,\n"
              "so that the words go on to a second line.\n"
              ".PP\n"
              ".nf\n"
              "an example line \\-x\n"
              "  kept as it stands\n"
              ".fi\n"
              ".SH \"КОМАНДЫ\"\n"
              ".TP\n"
              "\\fBcheck FILE\\fR\n"
              "\\&.starts with a dot and holds a \\e and a \\-minus.\n"
              ".TP\n"
              "\\fB\\-\\-count N\\fR\n"
              "First paragraph.\n"
              ".IP\n"
              "Second one.\n"
              ".SH \"SEE ALSO\"\n"
              ".BR tavelin (1),\n"
              ".BR tavelin\\-bank (1)\n");
}

} // namespace
} // namespace tavelin::i18n
