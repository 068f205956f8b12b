// What the teachers' tools do with inputs and outputs that are not plain files: devices, FIFOs,
// sockets, folders, symbolic links, files beyond the size limits, a full disk.

#include "bankfixture.h"
#include "boundedchild.h"
#include "cp1251.h"
#include "fileio.h"
#include "ioerror.h"
#include "languagescope.h"
#include "openfile.h"
#include "tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin::tools {
namespace {

namespace fs = std::filesystem;
using testsupport::BankFixture;
using testsupport::TempDir;

// The failure text in RunBounded spells out "1 GiB" by hand, while the seconds come from the
// constant, so a change to kMemoryAllowed (1 << 30 is 1073741824 bytes) needs a change there too.
constexpr unsigned kSecondsAllowed = 10;
constexpr std::uint64_t kMemoryAllowed = std::uint64_t(1) << 30;

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A directory iterator gives entries in no fixed order, so the names are sorted to let the tests
// compare them with a literal list or an earlier call. Only the folder's direct entries count; a
// subfolder shows up as a name and is not entered.
std::vector<std::string> FilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, which does not follow a symbolic link, so a link reports S_IFLNK rather than the
// kind of its target. A path that cannot be examined gives 0, which equals none of the kinds the
// tests expect.
mode_t KindOf(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Runs a tool in a child process that is killed when it has not ended within a few seconds and
// that may take no more than 1 GiB of memory (outside the sanitizers, which reserve far more
// address space than that), so that a tool that waits or reads for ever fails the test instead
// of hanging it.
ToolRun RunBounded(const std::function<ToolRun()> &body)
{
    // The child hands back one string, so the run is packed as exit code, newline, length of
    // `out`, newline, `out`, `err`. The length is needed because `out` may itself hold newlines. A
    // run with code 2, no output and the error "bad" travels as "2\n0\nbad".
    const testsupport::BoundedChildResult result = testsupport::RunInBoundedChild(
        [&body] {
            const ToolRun run = body();
            return std::to_string(run.code) + "\n" + std::to_string(run.out.size()) + "\n" +
                   run.out + run.err;
        },
        kSecondsAllowed, kMemoryAllowed);
    // ADD_FAILURE does not leave the function, so an empty run is returned. Its code is -1, which
    // matches no exit code the callers expect, and their own checks fail as well.
    if (!result.ended) {
        ADD_FAILURE() << "the tool did not end by itself within " << kSecondsAllowed
                      << " seconds and 1 GiB"
                      << (result.how.empty() ? std::string() : " (" + result.how + ")");
        return {};
    }
    const std::string &report = result.report;
    ToolRun run;
    // Undoes the packing above. For "0\n5\nhellooops", pos is 1, sizeEnd is 3 and outSize is 5, so
    // `out` is the five characters from index 4, "hello", and `err` is the rest from index 9,
    // "oops".
    std::size_t pos = report.find('\n');
    run.code = std::stoi(report.substr(0, pos));
    const std::size_t sizeEnd = report.find('\n', pos + 1);
    const std::size_t outSize = std::stoul(report.substr(pos + 1, sizeEnd - pos - 1));
    run.out = report.substr(sizeEnd + 1, outSize);
    run.err = report.substr(sizeEnd + 1 + outSize);
    return run;
}

// Everything the tools read and write, made in a temporary folder.
struct Files {
    // Must stay the first member: members are initialised in the order of declaration, and
    // `source` below already writes into this folder.
    TempDir dir;
    std::string source = dir.Write("bank.tsv", "1\t2\tПервый\n2\t1\tВторой\n");
    std::string questionFile;
    std::string answerList;
    std::string log;
    // What the results tool must make of `log`, byte for byte: the three bytes of the UTF-8 byte
    // order mark, then a header and one record, each ended by CRLF. A change to the record in the
    // constructor has to be repeated here.
    std::string csv = "\xEF\xBB\xBF"
                      "Дата,Время,Ф.И.О.,Класс,ЮГП,Количество вопросов,Результат\r\n"
                      "01.02.2024,09:15:00,Иванов,8-9,5А,10,7\r\n";

    Files()
    {
        // The question file has to hold the same bank as `source`, since WritersOf expects packing
        // one to give the other and unpacking to give it back. The row "1, 2, Первый" corresponds
        // to sections[0] with the answer "2", and the row "2, 1, Вторая-style" order is kept by
        // sections[1] with "1".
        BankFixture bank;
        bank.sections[0] = {{*Utf8ToCp1251("Первый"), "2"}};
        bank.sections[1] = {{*Utf8ToCp1251("Второй"), "1"}};
        questionFile = dir.Write("questions.txt", bank.QuestionFile());
        answerList = dir.Write("answers.txt", BankFixture::AnswerListFile({"один", "два"}));
        // One record in Windows-1251 with CRLF line ends, closed by a line of 46 dashes.
        log = dir.Write("results.log",
                        *Utf8ToCp1251("Дата  : 01.02.2024\r\nВремя : 09:15:00\r\nФ.И.О.: Иванов\r\n"
                                      "Класс : 8-9\r\nЮГП   : 5А\r\nКоличество вопросов: 10\r\n"
                                      "Результат          : 7\r\n" +
                                      std::string(46, '-') + "\r\n"));
    }

    std::string Read(const std::string &path) const
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

// A tool run that writes a file with -o, and the bytes it writes.
struct Writer {
    const char *name;
    std::function<ToolRun(const std::string &target)> run;
    std::string bytes;
};

// The lambdas hold `files` by reference, so it must outlive the returned writers. The expected
// bytes are copies taken at the time of the call. Pack must reproduce the fixture's question file,
// and unpack must give back the text of `source`, so the two are checked as inverses of each
// other.
std::vector<Writer> WritersOf(const Files &files)
{
    return {
        {"pack",
         [&](const std::string &target) {
             return ToolRun::Bank({"pack", files.source, "-o", target});
         },
         files.Read(files.questionFile)},
        {"unpack",
         [&](const std::string &target) {
             return ToolRun::Bank({"unpack", files.questionFile, "-o", target});
         },
         "1\t2\tПервый\n2\t1\tВторой\n"},
        {"results",
         [&](const std::string &target) {
             return ToolRun::Results({files.log, "-o", target});
         },
         files.csv},
    };
}

// A socket in the file system, as a server leaves it.
class Socket {
public:
    explicit Socket(const std::string &path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        // The address starts zeroed and the copy leaves out the last byte of sun_path, so the path
        // stays terminated by a zero. It is bind that creates the entry in the file system. The
        // check is an EXPECT because googletest's fatal assertions cannot be used in a
        // constructor.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    }
    // Closing the descriptor does not remove the socket's name from its folder.
    ~Socket() { ::close(m_fd); }

private:
    int m_fd;
};

TEST(ToolInputs, WhatIsNoRegularFileIsRefusedAtOnce)
{
    Files files;
    const std::string fifo = files.dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = files.dir.File("socket");
    const Socket socket(socketPath);
    const std::string folder = files.dir.File("folder");
    fs::create_directory(folder);
    const std::string output = files.dir.File("out.txt");

    struct Input {
        std::string path;
        const char *is;
    };
    // Each kind comes with the reason the tool has to give for it. /dev/zero never reaches an end
    // and a FIFO without a writer blocks an ordinary open, so a tool that simply tried to read
    // them would not come back.
    const Input inputs[] = {
        {fifo, "it is a FIFO (named pipe), not a file"},
        {"/dev/zero", "it is a device, not a file"},
        {socketPath, "it is a socket, not a file"},
        {folder, "it is a folder"},
    };
    struct Command {
        const char *name;
        std::function<ToolRun(const std::string &input)> run;
    };
    // Each way a tool takes an input file is listed on its own. Check appears twice, with the bad
    // path once as the question file and once as the answer list, and the other argument is a good
    // file so that the refusal can only concern the path under test.
    const Command commands[] = {
        {"pack",
         [&](const std::string &in) {
             return ToolRun::Bank({"pack", in, "-o", output});
         }},
        {"unpack",
         [&](const std::string &in) {
             return ToolRun::Bank({"unpack", in});
         }},
        {"check a question file",
         [&](const std::string &in) {
             return ToolRun::Bank({"check", in, files.answerList});
         }},
        {"check an answer list",
         [&](const std::string &in) {
             return ToolRun::Bank({"check", files.questionFile, in});
         }},
        {"results",
         [&](const std::string &in) {
             return ToolRun::Results({in});
         }},
    };
    // Four inputs with five commands make 20 runs, each in its own bounded child, so one that
    // hangs costs its time limit and the others still run.
    for (const Input &input : inputs) {
        for (const Command &command : commands) {
            SCOPED_TRACE(std::string(command.name) + " " + input.path);
            const ToolRun run = RunBounded([&] { return command.run(input.path); });
            // The 2 is ExitCode::Unusable: nothing was done.
            EXPECT_EQ(run.code, 2);
            EXPECT_TRUE(Has(run.err, "cannot read " + input.path + ": " + input.is)) << run.err;
            EXPECT_TRUE(run.out.empty()) << run.out;
        }
    }
    // Pack was given this output with each of the four inputs, so a file here would mean that it
    // was created before the input was refused. The children share the file system with the test,
    // which is why their traces can be looked for here.
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(KindOf(fifo), S_IFIFO);
}

TEST(ToolInputs, FilesBeyondTheSizeLimitsAreRefused)
{
    Files files;
    // Sparse files: their size costs no disk space.
    const auto sized = [&](const char *name, std::uint64_t size) {
        const std::string path = files.dir.File(name);
        std::ofstream(path).close();
        fs::resize_file(path, size);
        return path;
    };
    const std::string source = sized("big.tsv", limits::kSourceBytes + 1);
    const std::string bank = sized("big.bank", limits::kQuestionFileBytes + 1);
    const std::string answers = sized("big.answers", limits::kAnswerListBytes + 1);
    const std::string log = sized("big.log", limits::kResultsLogBytes + 1);
    // Shifting right by 20 divides by 1048576 and drops the remainder: 536870912 bytes give "512
    // MiB". The text is therefore exact only for limits that are whole MiB.
    const auto limit = [](std::uint64_t bytes) {
        return "it is larger than " + std::to_string(bytes >> 20) +
               " MiB, the most this tool reads";
    };
    const std::string sourceLimit = limit(limits::kSourceBytes);
    struct Row {
        std::function<ToolRun()> run;
        std::string says;
    };
    const Row rows[] = {
        {[&] {
             return ToolRun::Bank({"pack", source, "-o", files.dir.File("q")});
         },
         "cannot read " + source + ": " + sourceLimit},
        {[&] {
             return ToolRun::Bank({"unpack", bank});
         },
         "cannot read " + bank + ": " + limit(limits::kQuestionFileBytes)},
        {[&] {
             return ToolRun::Bank({"check", bank, files.answerList});
         },
         limit(limits::kQuestionFileBytes)},
        {[&] {
             return ToolRun::Bank({"check", files.questionFile, answers});
         },
         limit(limits::kAnswerListBytes)},
        {[&] { return ToolRun::Results({log}); }, limit(limits::kResultsLogBytes)},
    };
    for (const Row &row : rows) {
        // The bounded child also caps memory, so a tool that tried to load far more than its limit
        // would fail here instead of burdening the machine.
        const ToolRun run = RunBounded(row.run);
        EXPECT_EQ(run.code, 2) << row.says;
        EXPECT_TRUE(Has(run.err, row.says)) << run.err;
    }
    EXPECT_FALSE(fs::exists(files.dir.File("q")));

    // The limits that the help states are the ones that hold, wherever its lines are broken.
    ToolRun bankHelp = ToolRun::Bank({"--help"});
    // Every run of white space becomes one blank, so a phrase that the help breaks over two lines
    // is still found as one string.
    bankHelp.out = std::regex_replace(bankHelp.out, std::regex("\\s+"), " ");
    EXPECT_TRUE(Has(bankHelp.out, "A source may be up to " +
                                      std::to_string(limits::kSourceBytes >> 20) +
                                      " MiB, a question file up to " +
                                      std::to_string(limits::kQuestionFileBytes >> 20) + " MiB"))
        << bankHelp.out;
    EXPECT_TRUE(Has(bankHelp.out, "answer list up to " +
                                      std::to_string(limits::kAnswerListBytes >> 20) + " MiB"));
    EXPECT_TRUE(Has(ToolRun::Results({"--help"}).out,
                    "of at most " + std::to_string(limits::kResultsLogBytes >> 20) + " MiB"));
}

// The engine's errors as the tools show them: the run-time's message and the program's sentences
// about a file's contents in the reader's language, the file on a line of its own. In Russian the
// sentences are the program's own, byte for byte, so that the teacher reads what the pupil's
// window says; what the tools have no words for stays as the engine put it.
TEST(ToolMessages, EngineErrorsInTheReadersLanguage)
{
    // This path is only text for the messages. The errors are built directly and nothing opens the
    // file, so it need not exist.
    const std::string path = "/srv/tavelin/7a/questions.txt";
    struct Row {
        const char *name;
        // An exception_ptr keeps the error's own type, so errors of different classes fit in one
        // table. Storing them as std::exception by value would cut off what DescribeError and the
        // cast below look at.
        std::exception_ptr error;
        std::string english;
        std::string russian;
    };
    // Most rows differ between the languages. The code 1005, the sentence without a kind and the
    // plain runtime_error have the same text in both columns, which pins down that they are passed
    // on untranslated. An empty path must add neither a second line nor a trailing newline.
    const Row rows[] = {
        {"questions missing",
         std::make_exception_ptr(FileContentError::QuestionsMissing(path, 12, 10)),
         "Questions announced in the question file: 12, found: 10\n" + path,
         "В файле вопросов заявлено вопросов: 12, а найдено: 10\n" + path},
        {"answers missing",
         std::make_exception_ptr(FileContentError::AnswersMissing(path, 100000000, 1)),
         "Lines announced in the answer list: 100000000, found: 1\n" + path,
         "В списке ответов заявлено строк: 100000000, а найдено: 1\n" + path},
        {"empty answer list", std::make_exception_ptr(FileContentError::EmptyAnswerList(path)),
         "The answer list is empty: it holds no answer at all\n" + path,
         "Список ответов пуст: в нём нет ни одного варианта ответа\n" + path},
        {"too large", std::make_exception_ptr(FileTooLargeError(path, 536870913, 536870912)),
         "The file is too large: 536870913 bytes, and the program reads no more than 536870912 "
         "bytes\n" +
             path,
         "Файл слишком велик: 536870913 байт, а программа читает не больше 536870912 байт\n" +
             path},
        {"run-time message", std::make_exception_ptr(InOutError(IoCode::FileNotFound, path)),
         "File not found\n" + path, "Файл не найден\n" + path},
        {"run-time code without a message", std::make_exception_ptr(InOutError(1005, path)),
         "I/O error 1005\n" + path, "I/O error 1005\n" + path},
        {"sentence without a kind",
         std::make_exception_ptr(FileContentError("Что-то не так", path)), "Что-то не так\n" + path,
         "Что-то не так\n" + path},
        {"no file named", std::make_exception_ptr(FileContentError::EmptyAnswerList("")),
         "The answer list is empty: it holds no answer at all",
         "Список ответов пуст: в нём нет ни одного варианта ответа"},
        {"not the engine's", std::make_exception_ptr(std::runtime_error("worded elsewhere")),
         "worded elsewhere", "worded elsewhere"},
    };
    struct Described {
        std::string text;
        std::string what;
        bool programSentence = false;
    };
    // Rethrowing is the way to get at the exception inside the pointer. The text is made on each
    // call, so the same stored error can be described first in one language and then in the other.
    const auto describe = [](const std::exception_ptr &error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &caught) {
            return Described{DescribeError(caught), caught.what(),
                             dynamic_cast<const FileContentError *>(&caught) != nullptr};
        }
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The English check has to come before the scope is opened. The scope ends with the loop's
        // body, and the next row relies on that for its own English check.
        EXPECT_EQ(describe(row.error).text, row.english);
        const i18n::LanguageScope russian("ru");
        const Described described = describe(row.error);
        EXPECT_EQ(described.text, row.russian);
        if (described.programSentence) {
            EXPECT_EQ(described.text, described.what);
        }
    }
}

TEST(ToolOutputs, SymbolicLinksAreFollowedAndStayLinks)
{
    Files files;
    for (const Writer &writer : WritersOf(files)) {
        SCOPED_TRACE(writer.name);
        // Every writer gets its own folder, such as "out-pack", so that the exact listings at the
        // end hold only its own files.
        const std::string out = files.dir.File(std::string("out-") + writer.name);
        fs::create_directories(out + "/real");
        const std::string target = out + "/real/target.txt";
        // The old content proves that the run really replaced what the file held.
        std::ofstream(target) << "old";
        // Relative link texts are resolved from the folder the link is in, not from the working
        // directory. So link-to-link leads to link and on to real/target.txt, while dangling names
        // a file in real that does not exist yet.
        fs::create_symlink("real/target.txt", out + "/link");
        fs::create_symlink("link", out + "/link-to-link");
        fs::create_symlink("real/made.txt", out + "/dangling");

        // The write has to pass through two links. Comparing the link texts afterwards shows that
        // neither link was replaced by a regular file, which writing a new file and renaming it
        // over the given name would do.
        ToolRun run = writer.run(out + "/link-to-link");
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(files.Read(target), writer.bytes);
        EXPECT_EQ(fs::read_symlink(out + "/link"), "real/target.txt");
        EXPECT_EQ(fs::read_symlink(out + "/link-to-link"), "link");

        // The missing file must be made where the link points, with the link itself left as it
        // was.
        run = writer.run(out + "/dangling");
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(fs::read_symlink(out + "/dangling"), "real/made.txt");
        EXPECT_EQ(files.Read(out + "/real/made.txt"), writer.bytes);

        // No temporary file is left beside the link or the file.
        EXPECT_EQ(FilesIn(out),
                  (std::vector<std::string>{"dangling", "link", "link-to-link", "real"}));
        EXPECT_EQ(FilesIn(out + "/real"), (std::vector<std::string>{"made.txt", "target.txt"}));
    }
}

TEST(ToolOutputs, DevicesAndFifosAreWrittenThroughNeverReplaced)
{
    Files files;
    const std::string fifo = files.dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFull = files.dir.File("full");
    fs::create_symlink("/dev/full", linkToFull);
    const std::string folder = files.dir.File("folder");
    fs::create_directory(folder);
    // Taken after the FIFO, the link and the folder are made, and compared at the end, so that any
    // file a writer leaves beside them shows up.
    const std::vector<std::string> before = FilesIn(files.dir.path());

    for (const Writer &writer : WritersOf(files)) {
        SCOPED_TRACE(writer.name);

        // Linux's /dev/full opens normally and fails each write with "No space left on device",
        // which stands for a full disk. The kind is checked afterwards because a tool that renamed
        // a finished file over the name would leave a regular file there.
        ToolRun run = writer.run("/dev/full");
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(Has(run.err, "cannot write /dev/full: No space left on device")) << run.err;
        EXPECT_EQ(KindOf("/dev/full"), S_IFCHR);

        // The message must name the path as given on the command line, the link, not the device
        // behind it.
        run = writer.run(linkToFull);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(Has(run.err, "cannot write " + linkToFull + ": No space left on device"))
            << run.err;
        EXPECT_EQ(KindOf(linkToFull), S_IFLNK);

        // Nobody reads the FIFO: refused at once instead of waiting for a reader.
        run = RunBounded([&] { return writer.run(fifo); });
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(Has(run.err, "cannot write " + fifo +
                                     ": it is a FIFO (named pipe) that nobody is reading from"))
            << run.err;

        // With a reader, the text goes through the FIFO.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        // Nothing is read until the tool has ended, so its whole text has to fit into the pipe's
        // buffer. The fixture's few lines do; a much larger text would make the writer wait until
        // its time ran out.
        run = RunBounded([&] { return writer.run(fifo); });
        EXPECT_EQ(run.code, 0) << run.err;
        std::string received;
        char chunk[4096];
        // With the writer gone, read returns 0 once the buffer is empty. Should a writer still
        // hold the FIFO open, the non-blocking read returns -1 instead of waiting, and that ends
        // the loop too.
        for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<std::size_t>(got));
        ::close(reader);
        EXPECT_EQ(received, writer.bytes);
        EXPECT_EQ(KindOf(fifo), S_IFIFO);

        run = writer.run(folder);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(Has(run.err, "cannot write " + folder + ": it is a folder")) << run.err;
        EXPECT_TRUE(fs::is_empty(folder));
    }
    EXPECT_EQ(FilesIn(files.dir.path()), before);
}

TEST(ToolOutputs, AFailedWriteToStandardOutputEndsInExitTwo)
{
    Files files;
    // One descriptor serves all the rows and is closed only after the loop.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // These runs take the streams as parameters because ToolRun collects output in a string
    // stream, where a full device cannot be imitated.
    struct Row {
        const char *name;
        std::function<int(std::ostream &out, std::ostream &err)> run;
    };
    // The returned lambda copies `args`: the parameter is gone by the time a row is run, so a
    // reference to it would dangle.
    const auto bank = [](std::vector<std::string> args) {
        return [args](std::ostream &out, std::ostream &err) {
            return RunBankTool(args, out, err);
        };
    };
    const auto results = [](std::vector<std::string> args) {
        return [args](std::ostream &out, std::ostream &err) {
            return RunResultsTool(args, out, err);
        };
    };
    // Pack writes its question file to an ordinary path here, so the only thing that can meet the
    // full device is the text it sends to standard output.
    const Row rows[] = {
        {"bank help", bank({"--help"})},
        {"check", bank({"check", files.questionFile, files.answerList})},
        {"pack's summary", bank({"pack", files.source, "-o", files.dir.File("q.txt")})},
        {"unpack", bank({"unpack", files.questionFile})},
        {"results help", results({"--help"})},
        {"results", results({files.log})},
        {"results summary", results({files.log, "--summary"})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new stream for each row keeps the error state of one failed run from reaching the
        // next. The error stream stays in memory, so the message can still be read.
        DescriptorStream out(full);
        std::ostringstream err;
        EXPECT_EQ(row.run(out, err), 2);
        EXPECT_TRUE(Has(err.str(), "cannot write to standard output: No space left on device"))
            << err.str();
    }
    ::close(full);
}

} // namespace
} // namespace tavelin::tools
