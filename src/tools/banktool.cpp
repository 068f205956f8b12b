/*
 * Carries the command line tool that packs, unpacks and checks question banks and their set-up.
 * RunBankTool is the outer layer: it calls Run, makes sure the output arrived and turns exceptions
 * into a message and an exit status. Run splits the arguments once and hands the resulting
 * CommandLine to one function per command, which checks its operands and options before it opens a
 * file. Those functions hold no state in common; results go to the out stream, complaints to err,
 * and bad input leaves by throwing ToolError. The commands that write a named file go through
 * ReplacingFile and commit only after the whole content was written.
 */
#include "banktool.h"

#include "answersource.h"
#include "bankchecker.h"
#include "banksource.h"
#include "bankunpacker.h"
#include "commandline.h"
#include "configtool.h"
#include "configurationfile.h"
#include "cp1251.h"
#include "fileio.h"
#include "replacingfile.h"
#include "resultrecord.h"
#include "setupcheck.h"
#include "sizelimits.h"
#include "textreader.h"
#include "toolerror.h"
#include "translation.h"
#include "workbooksource.h"

#include <string_view>

namespace tavelin::tools {

using i18n::Format;
using i18n::N_;
using i18n::Tr;
using i18n::Trn;

namespace {

// Turns the value of --encoding into the enumeration that the readers and writers take. The
// comparison is exact, so only the spellings listed here pass: "UTF-8" and "utf8" are taken, while
// "UTF8" or "CP1251" ends in the usage error.
SourceEncoding ParseEncoding(const std::optional<std::string> &name)
{
    // An absent option is not an error. Detect leaves the choice to the code that receives it,
    // which for pack and answers means recognising the encoding from the bytes of the source.
    if (!name)
        return SourceEncoding::Detect;
    if (*name == "utf-8" || *name == "utf8" || *name == "UTF-8")
        return SourceEncoding::Utf8;
    if (*name == "windows-1251" || *name == "cp1251" || *name == "Windows-1251")
        return SourceEncoding::Windows1251;
    // The Usage kind matters beyond the text: it makes RunBankTool add the line that points to
    // --help.
    throw ToolError(Format(Tr("unknown encoding \"%1\": use utf-8 or windows-1251"), *name),
                    ErrorKind::Usage);
}

// Demands an exact number of operands after the command word. The command functions index
// operands() without further checks, so this call has to come first in each function that relies
// on it.
void ExpectOperands(const CommandLine &line, std::size_t count, const char *usage)
{
    // The command word is itself operand 0, hence the extra one. For check, count is 2 and the
    // list must hold 3 entries: "check", the question file and the answer list. Surplus operands
    // are refused just like missing ones.
    if (line.operands().size() != count + 1)
        throw ToolError(Format(Tr("usage: %1"), usage), ErrorKind::Usage);
}

// The command line is parsed with one set of options for all commands, so an option that means
// nothing to the chosen command gets through the parser. Each command names those options here,
// and the user is told instead of having the option silently ignored.
void Refuse(const CommandLine &line, std::initializer_list<std::string_view> options,
            const std::string &command)
{
    // Only the first hit is reported, in the order of the list and not of the command line. With
    // "pack --key --count 5" the message names --count, because pack lists it before --key.
    for (std::string_view option : options) {
        if (line.Has(option))
            throw ToolError(Format(Tr("the option %1 does not go with %2"), option, command),
                            ErrorKind::Usage);
    }
}

// Reports a source that could not be parsed and returns the exit status for the caller to pass on.
// Callers use it before they create a ReplacingFile, which is what makes the closing "was not
// written" true.
int PrintProblems(const SourceProblems &problems, const std::string &source,
                  const std::string &output, std::ostream &err)
{
    for (const SourceProblem &problem : problems.shown) {
        if (problem.line == 0)
            err << source << ": " << problem.message << "\n";
        else
            err << Format(Tr("%1, line %2, column %3: %4"), source, problem.line, problem.column,
                          problem.message)
                << "\n";
    }
    // The list of shown problems can be shorter than the number found, while total counts them
    // all. With 25 found and 20 kept, this line says that 5 more exist. The comparison also keeps
    // the unsigned subtraction from wrapping.
    if (problems.total > problems.shown.size()) {
        err << Trn("... and %n more mistake", "... and %n more mistakes",
                   problems.total - problems.shown.size())
            << "\n";
    }
    // The summary uses total, not the number of lines printed above, so it stays right when the
    // list was cut short.
    err << "tavelin-bank: "
        << Format(Trn("%n mistake in %1; %2 was not written",
                      "%n mistakes in %1; %2 was not written", problems.total),
                  source, output)
        << "\n";
    return static_cast<int>(ExitCode::Unusable);
}

// Names the encoding a source was read in, for the closing report. The names are not translated.
const char *EncodingName(SourceEncoding encoding, bool utf16)
{
    // UTF-16 is reported by a flag of its own, so it has to be tested before the enumeration,
    // which is then not looked at.
    if (utf16)
        return "UTF-16";
    // Whatever is not Utf8 is called Windows-1251 here, Detect included, so the caller must pass
    // the encoding that was settled on while parsing and not the one that was asked for.
    return encoding == SourceEncoding::Utf8 ? "UTF-8" : "Windows-1251";
}

// Makes an answer list from a plain list of answers. The source is parsed completely before the
// output is touched; after the commit come the report and the warnings about suspicious answers,
// which do not change the exit status.
int Answers(const CommandLine &line, std::ostream &out, std::ostream &err)
{
    ExpectOperands(line, 1, "tavelin-bank answers SOURCE -o ANSWERLIST");
    Refuse(line, {"--count", "--value", "--source", "--key"}, "answers");
    const std::string &source = line.operands()[1];
    const auto output = line.Value("-o");
    // An empty name, as a script passes when its variable is unset, is treated like a missing
    // option.
    if (!output || output->empty())
        throw ToolError(Tr("answers needs the answer list to write: -o ANSWERLIST"),
                        ErrorKind::Usage);
    // Checked before anything is read or written, since a successful commit would otherwise put
    // the answer list in place of the source it was made from.
    if (SameFile(source, *output))
        throw ToolError(Format(Tr("the answer list must not replace its own source %1"), source));
    AnswerSource answers;
    SourceProblems problems;
    // The whole source is read and judged first. On any mistake the function returns here, before
    // a ReplacingFile exists, so an older answer list of that name stays as it was.
    if (!answers.Parse(ReadWholeFile(source), ParseEncoding(line.Value("--encoding")), problems))
        return PrintProblems(problems, source, *output, err);
    ReplacingFile file(*output);
    answers.WriteAnswerList(file.stream());
    // Commit follows the last write. If writing throws, this line is not reached and the new
    // content does not take the place of the old file. The report comes after it, so "Wrote" is
    // printed only for a file that is in place.
    file.Commit();
    std::ostream &report = file.isStandardOutput() ? err : out;
    report << Format(Trn("Wrote %1: %n answer (source read as %2)",
                         "Wrote %1: %n answers (source read as %2)", answers.answers().size()),
                     *output, EncodingName(answers.encoding(), answers.readAsUtf16()))
           << "\n";
    // Written all the same, since such a text may be meant; the pupils see it as it stands.
    std::size_t reformatted = 0;
    for (std::size_t i = 0; i < answers.answers().size(); ++i) {
        const std::string why = SpreadsheetReformatting(answers.answers()[i]);
        // The order of the two tests matters. An ordinary answer has an empty reason and stops at
        // the first test, so it is not counted. A suspicious one is counted even when the limit is
        // passed and nothing more is printed, which gives the remainder below its correct number.
        if (why.empty() || ++reformatted > SourceProblems::kShown)
            continue;
        // The parsed answers are held in Windows-1251, the form in which they are written, and
        // must be converted for a message in UTF-8.
        err << Format(Tr("%1, line %2: warning: answer %3 \"%4\" looks like %5; the pupils see "
                         "it so"),
                      source, answers.lines()[i], i + 1, Cp1251ToUtf8(answers.answers()[i]), why)
            << "\n";
    }
    // Here reformatted holds the full number of suspicious answers. Three more than kShown means
    // kShown warnings above and "3 more" here; exactly kShown prints nothing.
    if (reformatted > SourceProblems::kShown) {
        err << Trn("... and %n more warning", "... and %n more warnings",
                   reformatted - SourceProblems::kShown)
            << "\n";
    }
    // The advice is given once, however many warnings there were, since one change to the column's
    // format cures them together.
    if (reformatted > 0) {
        err << "tavelin-bank: "
            << Tr("format the answer column as Text before typing, so that the spreadsheet keeps "
                  "each answer as typed")
            << "\n";
    }
    // Warnings leave the status at Fine, because the answer list was written as asked.
    return static_cast<int>(ExitCode::Fine);
}

// Builds a question file from a text source or a workbook. It follows the same order as Answers:
// check the command line, parse everything, write, commit, report.
int Pack(const CommandLine &line, std::ostream &out, std::ostream &err)
{
    ExpectOperands(line, 1, "tavelin-bank pack SOURCE -o QUESTIONFILE");
    Refuse(line, {"--count", "--value", "--source", "--key"}, "pack");
    const std::string &source = line.operands()[1];
    const auto output = line.Value("-o");
    if (!output || output->empty())
        throw ToolError(Tr("pack needs the question file to write: -o QUESTIONFILE"),
                        ErrorKind::Usage);
    // Packing onto the source would destroy the only readable copy of the questions, so this is
    // settled before the source is opened.
    if (SameFile(source, *output))
        throw ToolError(Format(Tr("the question file must not replace its own source %1"), source));
    // Parsed in a step of its own, so that a misspelt encoding is reported as such even when the
    // source does not exist.
    const SourceEncoding encoding = ParseEncoding(line.Value("--encoding"));

    BankSource bank;
    SourceProblems problems;
    // Receives the name of the sheet that was read when the source is a workbook. It stays empty
    // for a text source, and the choice of report below depends on that.
    std::string sheet;
    // A false result means mistakes in the source. Problems such as an unreadable file do not come
    // back this way but as exceptions, which RunBankTool reports.
    if (!ParseBankSourceFile(bank, source, encoding, problems, &sheet))
        return PrintProblems(problems, source, *output, err);

    // Created only now that the bank is known to be complete, so a faulty source cannot disturb an
    // existing question file.
    ReplacingFile file(*output);
    bank.WriteQuestionFile(file.stream());
    file.Commit();

    // A question file written to standard output keeps the report off it.
    std::ostream &report = file.isStandardOutput() ? err : out;
    // Joins the section counts with single blanks. The separator is chosen before the new number
    // is appended, so the first number gets none: counts of 4, 0 and 7 become "4 0 7". A section
    // without questions shows as 0, which keeps the positions matched to the section numbers.
    std::string counts;
    for (auto count : bank.sectionCounts())
        counts += (counts.empty() ? "" : " ") + std::to_string(count);
    // A workbook has no text encoding worth naming, so its report gives the sheet instead. The two
    // messages are kept as whole sentences, each with singular and plural, because a translation
    // cannot be put together from fragments.
    if (!sheet.empty()) {
        report << Format(Trn("Wrote %1: %n question, sections 1 to 6: %2 (from the workbook's "
                             "first sheet, \"%3\")",
                             "Wrote %1: %n questions, sections 1 to 6: %2 (from the workbook's "
                             "first sheet, \"%3\")",
                             bank.questionCount()),
                         *output, counts, sheet)
               << "\n";
        return static_cast<int>(ExitCode::Fine);
    }
    // Reached only for a text source. The encoding comes from the parsed bank, so with detection
    // at work the user learns what was actually recognised.
    report << Format(Trn("Wrote %1: %n question, sections 1 to 6: %2 (source read as %3)",
                         "Wrote %1: %n questions, sections 1 to 6: %2 (source read as %3)",
                         bank.questionCount()),
                     *output, counts, EncodingName(bank.encoding(), bank.readAsUtf16()))
           << "\n";
    return static_cast<int>(ExitCode::Fine);
}

// Writes a question file back as a source, to a file or to standard output. Oddities in the bank
// do not stop it: they are collected as notes while writing and printed afterwards.
int Unpack(const CommandLine &line, std::ostream &out, std::ostream &err)
{
    ExpectOperands(line, 1, "tavelin-bank unpack QUESTIONFILE [-o SOURCE]");
    Refuse(line, {"--count", "--value", "--source", "--key"}, "unpack");
    const std::string &questionFile = line.operands()[1];
    // Unlike pack and answers, this command may go without -o. The output then has no name, and
    // the tests below look at the value only when there is one.
    const auto output = line.Value("-o");
    // For this command the option names the encoding to write, not the one to read. Without it
    // Detect is passed on, and the help promises UTF-8 for that case.
    const SourceEncoding encoding = ParseEncoding(line.Value("--encoding"));
    if (output && SameFile(questionFile, *output))
        throw ToolError(
            Format(Tr("the source must not replace its own question file %1"), questionFile));

    // Must come before the unpacker opens the file: opening a FIFO for reading can block until
    // somebody writes to it. The limit is the one for question files, the larger of the two that
    // check uses.
    RequireRegularInput(questionFile, limits::kQuestionFileBytes);
    // Constructed ahead of the ReplacingFile, so a question file that cannot be opened fails
    // before the output is involved.
    BankUnpacker unpacker(questionFile);
    NoteList notes;
    if (output) {
        // The scope ends with this branch, so the replacement is finished before the notes are
        // printed.
        ReplacingFile file(*output);
        unpacker.Write(file.stream(), encoding, notes);
        file.Commit();
    } else {
        unpacker.Write(out, encoding, notes);
        // RunBankTool finishes the same stream again at the end. Doing it here as well brings up a
        // failed write, such as a full disk, before the notes could suggest that the source had
        // been delivered.
        FinishOutput(out, Tr("standard output"));
    }
    // Notes go to err in both cases, because out may be carrying the source itself and a stray
    // line would become part of it.
    for (const std::string &note : notes.shown)
        err << questionFile << ": " << note << "\n";
    if (notes.total > notes.shown.size())
        err << Format(Tr("... and %1 more"), notes.total - notes.shown.size()) << "\n";
    // The source was written either way. Problems tells a script that there were notes, as
    // distinct from Unusable, which stands for a run that failed.
    return static_cast<int>(notes.empty() ? ExitCode::Fine : ExitCode::Problems);
}

// Loads a question file and its answer list, optionally ties the questions to their source lines,
// and prints the findings. The exit status is whatever Print concludes from the report.
int Check(const CommandLine &line, std::ostream &out)
{
    ExpectOperands(
        line, 2,
        "tavelin-bank check QUESTIONFILE ANSWERLIST [--count N] [--source SOURCE] [--key]");
    Refuse(line, {"-o", "--encoding", "--value"}, "check");
    // Empty means that no test length was given, which Print must be able to tell from a number.
    // That is why the absence is not expressed as 0.
    std::optional<std::int32_t> count;
    if (const auto text = line.Value("--count")) {
        std::int32_t value = 0;
        // Text that is not an integer and numbers below 1 get the same message. "10" passes and
        // sets count to 10, while "0", "-3" and "ten" are refused. This happens before the files
        // are examined.
        if (!ParseInteger(*text, value) || value < 1) {
            throw ToolError(
                Format(Tr("--count needs a question count of 1 or more, not \"%1\""), *text),
                ErrorKind::Usage);
        }
        count = value;
    }
    // Both inputs are examined before either is loaded, each against its own size limit, so a
    // device or an oversized file is turned away early.
    RequireRegularInput(line.operands()[1], limits::kQuestionFileBytes);
    RequireRegularInput(line.operands()[2], limits::kAnswerListBytes);
    BankReport report =
        BankChecker::Check(line.operands()[1], line.operands()[2], line.Has("--key"));
    // Has to stand between Check and Print: it adds the source's details to a finished report, and
    // the printed lines then use them. The question file's name is passed again along with the
    // source's.
    if (const auto source = line.Value("--source"))
        BankChecker::AttachSource(report, line.operands()[1], *source);
    return static_cast<int>(BankChecker::Print(report, count, out));
}

// Shows the configuration, or with --value a single entry of it. The file name is optional, so the
// operand count is bounded here and not by ExpectOperands, which wants an exact number.
int Config(const CommandLine &line, std::ostream &out)
{
    if (line.operands().size() > 2)
        throw ToolError(Format(Tr("usage: %1"), "tavelin-bank config [INIFILE] [--value NAME]"),
                        ErrorKind::Usage);
    Refuse(line, {"-o", "--encoding", "--count", "--source", "--key"}, "config");
    // One operand is just the command word, and the default name is used, which is relative to the
    // current folder. Two operands mean that a file was named.
    const std::string path = line.operands().size() == 2 ? line.operands()[1] : kConfigurationFile;
    // The optional value is handed on as it is: empty asks for the full listing. The result is
    // already an int and needs no cast, unlike in the other commands.
    return ShowConfiguration(path, line.Value("--value"), out);
}

// Checks a whole set-up starting from its configuration file. The operands work as in Config, but
// no option is accepted, so every option that takes a value is refused along with --key.
int CheckConfig(const CommandLine &line, std::ostream &out)
{
    if (line.operands().size() > 2)
        throw ToolError(Format(Tr("usage: %1"), "tavelin-bank check-config [INIFILE]"),
                        ErrorKind::Usage);
    Refuse(line, {"-o", "--encoding", "--count", "--value", "--source", "--key"}, "check-config");
    const std::string path = line.operands().size() == 2 ? line.operands()[1] : kConfigurationFile;
    return static_cast<int>(CheckSetup(path, out));
}

// Asks whether the results log could take a record now, and passes the verdict on as the exit
// status so that a script can act on it without reading the text.
int CheckLog(const CommandLine &line, std::ostream &out)
{
    ExpectOperands(line, 1, "tavelin-bank check-log RESULTSLOG");
    Refuse(line, {"-o", "--encoding", "--count", "--value", "--source", "--key"}, "check-log");
    return static_cast<int>(CheckLogTakesRecord(line.operands()[1], out));
}

// Parses the arguments and picks the command. A command function is entered only when operand 0
// matched its name, so operands() is known to hold at least one entry there.
int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    // The first list holds the options that take a value, the second the plain switches. A new
    // option has to be added here, in the Refuse list of each command that does not use it, and in
    // the texts of BankHelp.
    const CommandLine line(args, {"-o", "--encoding", "--count", "--value", "--source"},
                           {"-h", "--help", "--version", "--key"});
    // Version and help are served before the command is looked at, so "pack --help" shows the help
    // without complaining about missing operands. If both are given, the version wins.
    if (line.Has("--version")) {
        out << "tavelin-bank " << TAVELIN_VERSION << "\n";
        return static_cast<int>(ExitCode::Fine);
    }
    if (line.Has("--help") || line.Has("-h") ||
        (!line.operands().empty() && line.operands()[0] == "help")) {
        out << i18n::RenderHelp(BankHelp());
        return static_cast<int>(ExitCode::Fine);
    }
    // With no operands the name becomes empty, which matches no command and ends in the advice
    // further down instead of reading past the end of the list.
    const std::string command = line.operands().empty() ? "" : line.operands()[0];
    if (command == "pack")
        return Pack(line, out, err);
    if (command == "unpack")
        return Unpack(line, out, err);
    if (command == "check")
        return Check(line, out);
    if (command == "answers")
        return Answers(line, out, err);
    if (command == "config")
        return Config(line, out);
    if (command == "check-config")
        return CheckConfig(line, out);
    if (command == "check-log")
        return CheckLog(line, out);
    // Separated from the unknown command below, since quoting an empty name would help nobody.
    if (command.empty()) {
        throw ToolError(Tr("say what to do: pack, unpack, answers, check, config, check-config or "
                           "check-log"),
                        ErrorKind::Usage);
    }
    throw ToolError(Format(Tr("unknown command \"%1\": use pack, unpack, answers, check, config, "
                              "check-config or check-log"),
                           command),
                    ErrorKind::Usage);
}

} // namespace

// Runs the tool and returns its exit status. Errors derived from std::exception end here as one
// message on err and the status Unusable, so a caller needs no handler for them.
int RunBankTool(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    try {
        // The code is held back until the output has been finished. Even when Run reported Fine, a
        // failure to write then replaces that result with Unusable.
        const int code = Run(args, out, err);
        // A report that did not reach its reader is no success.
        FinishOutput(out, Tr("standard output"));
        return code;
    } catch (const ToolError &error) {
        // ToolError has a handler of its own, ahead of the general one, because only it carries a
        // kind.
        err << "tavelin-bank: " << error.what() << "\n";
        // The pointer to --help is added for mistakes on the command line only; for an unreadable
        // file or a full disk it would lead the user astray.
        if (error.kind() == ErrorKind::Usage)
            err << Tr("Try: tavelin-bank --help") << "\n";
        return static_cast<int>(ExitCode::Unusable);
    } catch (const std::exception &error) {
        // Reached by errors from the libraries, for instance running out of memory, whose own text
        // is often too terse to print as it is.
        err << "tavelin-bank: " << DescribeError(error) << "\n";
        return static_cast<int>(ExitCode::Unusable);
    }
}

// Supplies the text behind --help as structured data, which RenderHelp lays out. It describes the
// behaviour of the functions above, so a change to a command's operands, options or exit status
// has to be carried over here.
const i18n::HelpDocument &BankHelp()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. Because it is built only once, the texts are marked with N_ and not translated with
    // Tr on the spot. A null heading or term stands for a paragraph without one. Command syntax,
    // option names and file names are left unmarked, as they must read the same in every language.
    static const i18n::HelpDocument document{
        .program = "tavelin-bank",
        .summary = N_("build, read back and check Tavelin's question banks"),
        .usage =
            {
                "tavelin-bank pack SOURCE -o QUESTIONFILE [--encoding utf-8|windows-1251]",
                "tavelin-bank unpack QUESTIONFILE [-o SOURCE] [--encoding utf-8|windows-1251]",
                "tavelin-bank answers SOURCE -o ANSWERLIST [--encoding utf-8|windows-1251]",
                "tavelin-bank check QUESTIONFILE ANSWERLIST [--count N] [--source SOURCE] [--key]",
                "tavelin-bank config [INIFILE] [--value NAME]",
                "tavelin-bank check-config [INIFILE]",
                "tavelin-bank check-log RESULTSLOG",
                "tavelin-bank -h | --help | --version",
            },
        .sections =
            {
                {nullptr,
                 {{nullptr,
                   N_("Tavelin keeps its questions in a scrambled question file, so that pupils "
                      "cannot read the answers in it. This tool makes that file from a plain "
                      "source that you write in a text editor or a spreadsheet, turns a question "
                      "file back into such a source, writes the answer list from a plain list of "
                      "answers, checks a question file against its answer list, shows what "
                      "Tavelin reads from its configuration file and checks a room's whole "
                      "set-up.")}}},
                {N_("The source"),
                 {
                     {nullptr,
                      N_("One question per line, three fields separated by tabs (or by the \";\" "
                         "or \",\" of a spreadsheet's CSV export, recognised from the first "
                         "lines):\n"
                         "\n"
                         "  SECTION <tab> ANSWER <tab> QUESTION TEXT")},
                     {"SECTION",
                      N_("1 to 6. Class band 6-7 draws on sections 1 to 3, class band 8-9 on "
                         "sections 1 to 5, class band 10-11 on all six; a right answer moves the "
                         "pupil on to harder sections (see check).")},
                     {"ANSWER", N_("The number of the right answer: its place in the answer "
                                   "list, counting from 1.")},
                     {"QUESTION TEXT",
                      N_("The question as the pupil sees it, on one line, without tabs.")},
                     {nullptr,
                      // TRANSLATORS: the example's lines are a source as it stands, with a tab
                      // between the fields; translate its comment and its question if you like.
                      N_("Blank lines and lines starting with \"#\" are ignored. For example:\n"
                         "\n"
                         "  # section, answer, text\n"
                         "  1\t3\tСколько будет 2 + 2?\n"
                         "\n"
                         "The demo's source, /usr/share/tavelin/demo/bank.tsv, is written so.")},
                     {nullptr,
                      N_("From a spreadsheet, pack and check --source take the workbook "
                         "itself, .ods or .xlsx: its first sheet is read, every cell as the "
                         "spreadsheet shows it, as if the sheet were saved as tab-separated "
                         "text. Or save the sheet as tab-separated text or CSV, in UTF-8, "
                         "Windows-1251 or as Unicode text (an old .xls workbook is refused, and "
                         "so is a workbook given to answers). Such files are read as the "
                         "spreadsheet wrote "
                         "them: a field that begins with a quote ends at its closing quote, and a "
                         "doubled quote inside it is one quote; a quoted \"#\" line is a comment; "
                         "empty columns after the text and rows of empty cells are ignored. A "
                         "quote anywhere else in a field is part of the text. A cell holding a "
                         "line break is a mistake of its own.")},
                 }},
                {N_("Commands"),
                 {
                     {"pack SOURCE -o QUESTIONFILE",
                      N_("Builds the question file. The source may be in UTF-8 or in "
                         "Windows-1251: valid UTF-8 is read as UTF-8, anything else as "
                         "Windows-1251, unless --encoding says which; UTF-16 with a byte order "
                         "mark (Unicode text) is read as such. A source with some lines in UTF-8 "
                         "and others not is a mistake (named at its first line that is not "
                         "UTF-8), and so is UTF-16 without a byte order mark.\n"
                         "\n"
                         "The questions are written section by section, in their source order "
                         "within a section. Every mistake is reported with its line and column "
                         "(counted in characters from 1), and then nothing is written; a question "
                         "file of that name is replaced only once the new one is complete.")},
                     {"unpack QUESTIONFILE [-o SOURCE]",
                      N_("Writes the questions as a source, one line each in file order, to "
                         "standard output or to SOURCE, in UTF-8 or as --encoding says. Packing "
                         "that source gives the same question file back. Anything that pack "
                         "would refuse or that Tavelin reads differently than it looks (an answer "
                         "that is not a number, a file that ends early) is reported.")},
                     {"answers SOURCE -o ANSWERLIST",
                      N_("Writes the answer list in the form Tavelin reads (Windows-1251, CR LF "
                         "line ends, the number of answers on the first line) from a plain list: "
                         "one answer a line, in the order of the answer numbers, in UTF-8, "
                         "Windows-1251 or UTF-16 with a byte order mark, as an editor or a "
                         "spreadsheet column saves it (a cell in quotes is unquoted; lines "
                         "starting with \"#\" are comments).\n"
                         "\n"
                         "Empty lines at the end are ignored; an empty line before the last "
                         "answer is a mistake, since it would move every answer number after it, "
                         "and so is a first line that is a heading (\"Ответы\") or the count line "
                         "of a file that is an answer list already. Mistakes are reported with "
                         "line and column, and then nothing is written. Answers that look like a "
                         "spreadsheet's reformatting of what was typed (1.00E+03, 12:30:00, "
                         "10.00%) are written, with a warning.")},
                     {"check QUESTIONFILE ANSWERLIST [--count N] [--source SOURCE] [--key]",
                      N_("Loads both files exactly as Tavelin does and reports the section "
                         "counts, how many questions each tier of each class band draws from, "
                         "the largest test each class band can serve, questions with an empty "
                         "text, answer numbers outside the answer list, empty answer-list "
                         "entries, entries that look like a spreadsheet's reformatting (1.00E+03, "
                         "12:30:00, 10.00%), a first entry that moves every answer number by one "
                         "(a heading, or the count line of an answer list packed again) and "
                         "questions with the same text. An answer list saved as UTF-8, with a "
                         "byte order mark or with LF-only line ends, and lines after its last "
                         "entry, are reported. Files that Tavelin refuses (a question file or an "
                         "answer list that holds fewer questions or entries than its counts "
                         "promise, an answer list without entries) are an error here too.\n"
                         "\n"
                         "Questions are numbered from 1 in file order, like the lines that unpack "
                         "writes; with --source SOURCE (the source the question file was packed "
                         "from) each is also named by its line in the source and the start of its "
                         "text. --key lists every question with its section, its answer number, "
                         "that answer's text and the start of the question, so that answers "
                         "moved by one are seen at a glance. With --count N (the question count, "
                         "line 4 of tavelin.ini) it also checks that every class band can serve "
                         "a test of N questions.")},
                     {"config [INIFILE] [--value NAME]",
                      N_("Reads a configuration file (tavelin.ini in the current folder unless "
                         "INIFILE is given) exactly as Tavelin does at start and shows its six "
                         "values: QuestionFile, AnswerListFile, ResultFile (the results log), "
                         "QuestionCount, AnimationFile and PictureFile. Tavelin takes each path "
                         "line whole, blanks included (shown here between quotes), and seeks the "
                         "question count past blank lines, so an empty line 4 shifts the lines "
                         "after it. The file is Windows-1251; paths are shown as file names in "
                         "UTF-8. With --value NAME only that value is written, unquoted, for use "
                         "in a script.")},
                     {"check-config [INIFILE]",
                      N_("Checks a room's set-up before the pupils arrive: reads the "
                         "configuration file (tavelin.ini in the current folder unless INIFILE "
                         "is given) exactly as Tavelin does at start and reports, line by line "
                         "and naming each file: a file saved in UTF-8 or UTF-16, with a byte "
                         "order mark or with LF-only line ends (it must be Windows-1251 with CR "
                         "LF); a NUL byte in a name; blanks around a name, which Tavelin keeps; "
                         "files that are missing, not regular files or unreadable; a results log "
                         "that does not exist or cannot be appended to (nothing is written to "
                         "it); the bank and its answer list as check reports them, with the "
                         "question count against every class band; an animation that is not a "
                         "GIF picture and a background picture whose extension or first bytes "
                         "are not .bmp, .ico, .gif, .wmf or .emf. Relative names are taken from "
                         "INIFILE's folder, the folder Tavelin is started in.\n"
                         "\n"
                         "It warns of a file beside the configuration file that would give a "
                         "pupil the answers and that anyone but its owner can read: a bank's "
                         "plain source or a plain answer key saved as text (.tsv, .csv, .txt) and "
                         "any workbook (.ods, .xlsx); move such a file out of the class folder. A "
                         "warning leaves the exit status alone: it is 0 only when a pupil's test "
                         "would run and be recorded.")},
                     {"check-log RESULTSLOG",
                      N_("Tells whether the results log can take a record now, asked exactly as "
                         "Tavelin asks when a pupil presses \"Начать\": the log must exist, be a "
                         "regular file, and be readable as well as writable (Tavelin looks at its "
                         "last bytes before appending). Nothing is written. Prints the reason "
                         "Tavelin would give and exits with 1 when it cannot; the menu launcher "
                         "asks this before it starts Tavelin in a class folder.")},
                 }},
                {N_("Options"),
                 {
                     {"-o FILE",
                      N_("The file that pack, answers or unpack writes; without it, unpack "
                         "writes to standard output.")},
                     {"--encoding utf-8|windows-1251",
                      N_("The encoding of the source that pack or answers reads, instead of the "
                         "one recognised from its bytes, or of the source that unpack writes "
                         "(UTF-8 without it).")},
                     {"--count N",
                      N_("With check: the question count of the test (line 4 of tavelin.ini), "
                         "which every class band must be able to serve.")},
                     {"--source SOURCE",
                      N_("With check: the source the question file was packed from, so that "
                         "each question is also named by its line there.")},
                     {"--key",
                      N_("With check: lists every question in file order with its section, its "
                         "answer number, that answer's text and the start of the question.")},
                     {"--value NAME",
                      N_("With config: writes only the value NAME (QuestionFile, "
                         "AnswerListFile, ResultFile, QuestionCount, AnimationFile or "
                         "PictureFile), unquoted.")},
                     {"-h, --help", N_("Shows this description and ends.")},
                     {"--version", N_("Shows the version and ends.")},
                 }},
                {N_("Files"),
                 {{nullptr,
                   N_("The files read must be regular files: a device, a FIFO or a socket is "
                      "refused. A source may be up to 64 MiB, a question file up to 512 MiB and "
                      "an answer list up to 64 MiB, as in the program.\n"
                      "\n"
                      "The file that -o names is replaced only once the new one is complete; a "
                      "symbolic link is followed and the file it leads to is replaced. -o may "
                      "also name a device such as /dev/stdout, or a FIFO that is being read.")}}},
                {N_("Exit status"),
                 {
                     {"0", N_("Done, nothing to report.")},
                     {"1", N_("Done, but problems were found (check, check-config, check-log) or "
                              "reported (unpack).")},
                     {"2", N_("Nothing done: a file could not be read or written, the source has "
                              "mistakes, or the command line is wrong; also when the output could "
                              "not be written in full.")},
                 }},
                {N_("Example"),
                 {{nullptr,
                   N_("Pack a bank and its answer list, check them for a test of 10 questions "
                      "with the questions named by their source lines, then check a class "
                      "folder's set-up:\n"
                      "\n"
                      "  tavelin-bank pack bank.tsv -o questions.txt\n"
                      "  tavelin-bank answers answers.tsv -o answers.txt\n"
                      "  tavelin-bank check questions.txt answers.txt --count 10 --source "
                      "bank.tsv\n"
                      "  tavelin-bank check-config /srv/tavelin/7a/tavelin.ini")}}},
            },
        .seeAlso = {"tavelin(1)", "tavelin-results(1)"},
    };
    return document;
}

} // namespace tavelin::tools
