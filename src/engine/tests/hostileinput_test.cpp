// Files a careless or hostile hand may put where the program looks for its inputs and its log:
// each ends in a clear error within seconds, with the memory it may take bounded.
#include "bankfixture.h"
#include "boundedchild.h"
#include "configurationfile.h"
#include "ioerror.h"
#include "randomsource.h"
#include "resultrecord.h"
#include "sizelimits.h"
#include "tempdir.h"
#include "textappender.h"
#include "ttest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin {
namespace {

using testsupport::BankFixture;
using testsupport::TempDir;

constexpr unsigned kSecondsAllowed = 5;
constexpr std::uint64_t kMemoryAllowed = std::uint64_t(512) << 20;

// Runs `body` in a child process that is killed when it has not ended within a few seconds and
// that may take no more than 512 MiB. Returns what the body returned: the error it ended in, ""
// for none.
std::string RunBounded(const std::function<std::string()> &body)
{
    const testsupport::BoundedChildResult result = testsupport::RunInBoundedChild(
        [&body] {
            try {
                return "ok:" + body();
            } catch (const Error &error) {
                return std::string(error.what());
            } catch (const std::exception &error) {
                return std::string("unexpected: ") + error.what();
            }
        },
        kSecondsAllowed, kMemoryAllowed);
    if (!result.ended) {
        ADD_FAILURE() << "did not end by itself within " << kSecondsAllowed << " seconds and "
                      << (kMemoryAllowed >> 20) << " MiB"
                      << (result.how.empty() ? std::string() : " (" + result.how + ")");
    }
    return result.report;
}

const std::string kGoodAnswers = BankFixture::AnswerListFile({"one", "two", "three"});

std::string OneQuestionBank(const std::string &countsLine)
{
    BankFixture bank = BankFixture::Numbered({1, 0, 0, 0, 0, 0});
    bank.countsLine = countsLine;
    return bank.QuestionFile();
}

std::string Load(const std::string &questions, const std::string &answers)
{
    SeededRandomSource random(1);
    TTest test(questions, answers, random);
    return "loaded";
}

// What the program does at start with a folder's tavelin.ini: read it, then load the bank it
// names, then begin a test of its question count.
std::string Start(const TempDir &dir)
{
    Configuration configuration;
    ReadConfigurationFile(dir.File("tavelin.ini"), configuration);
    SeededRandomSource random(1);
    TTest test(dir.File(configuration.QuestionFile), dir.File(configuration.AnswerListFile),
               random);
    test.BeginTest(1, configuration.QuestionCount);
    return "a test began";
}

std::string Ini(const std::string &count)
{
    return "q.txt\r\na.txt\r\nresults.txt\r\n" + count + "\r\nanimation.gif\r\npicture.bmp\r\n";
}

TEST(HostileInput, CountsBeyondTheFile)
{
    struct Row {
        const char *name;
        std::string questions;
        std::string answers;
        std::string ini;
        std::string error; // the first line; the file named follows
        const char *file;
    };
    const std::string good = BankFixture::Numbered({3, 3, 3, 3, 3, 3}).QuestionFile();
    const Row rows[] = {
        {"answer list of 100000000 with one entry", good, "100000000\r\nonly\r\n", Ini("5"),
         "В списке ответов заявлено строк: 100000000, а найдено: 1", "a.txt"},
        {"answer list of 2147483647 with one entry", good, "2147483647\r\nonly\r\n", Ini("5"),
         "В списке ответов заявлено строк: 2147483647, а найдено: 1", "a.txt"},
        {"bank of 2147483647 questions, a test of as many", OneQuestionBank("2147483647 0 0 0 0 0"),
         kGoodAnswers, Ini("2147483647"),
         "В файле вопросов заявлено вопросов: 2147483647, а найдено: 1", "q.txt"},
        {"bank of 2e9 questions, a test of 100000000",
         OneQuestionBank("400000000 400000000 400000000 400000000 400000000 0"), kGoodAnswers,
         Ini("100000000"), "В файле вопросов заявлено вопросов: 2000000000, а найдено: 1", "q.txt"},
        // Counts past 32 bits: the promised and found numbers all the same.
        {"bank whose counts pass 2^31 together", OneQuestionBank("2147483647 15 15 15 15 15"),
         kGoodAnswers, Ini("5"), "В файле вопросов заявлено вопросов: 2147483722, а найдено: 1",
         "q.txt"},
        {"answer list of 2147483648", good, "2147483648\r\nonly\r\n", Ini("5"),
         "В списке ответов заявлено строк: 2147483648, а найдено: 1", "a.txt"},
        {"answer list of 99999999999", good, "99999999999\r\nonly\r\nnext\r\n", Ini("5"),
         "В списке ответов заявлено строк: 99999999999, а найдено: 2", "a.txt"},
        {"answer list with a count of 0", good, "0\r\n", Ini("5"),
         "Список ответов пуст: в нём нет ни одного варианта ответа", "a.txt"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.Write("q.txt", row.questions);
        dir.Write("a.txt", row.answers);
        dir.Write("tavelin.ini", row.ini);
        EXPECT_EQ(RunBounded([&] { return Start(dir); }), row.error + "\n" + dir.File(row.file));
    }
}

// A device or a FIFO in place of an input file is refused at once, naming the file; nothing
// reads /dev/zero for ever or waits for a FIFO's writer.
TEST(HostileInput, DevicesAndFifosAsInputFiles)
{
    for (const char *kind : {"/dev/zero", "fifo"}) {
        for (const char *name : {"tavelin.ini", "q.txt", "a.txt"}) {
            SCOPED_TRACE(std::string(name) + " is " + kind);
            TempDir dir;
            dir.Write("q.txt", BankFixture::Numbered({3, 3, 3, 3, 3, 3}).QuestionFile());
            dir.Write("a.txt", kGoodAnswers);
            dir.Write("tavelin.ini", Ini("5"));
            const std::string path = dir.File(name);
            ASSERT_EQ(::unlink(path.c_str()), 0);
            if (std::string(kind) == "fifo")
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else
                ASSERT_EQ(::symlink(kind, path.c_str()), 0);
            EXPECT_EQ(RunBounded([&] { return Start(dir); }), "File access denied\n" + path);
        }
    }
    // The same for a device named directly.
    EXPECT_EQ(RunBounded([] { return Load("/dev/zero", "/dev/null"); }),
              "File access denied\n/dev/zero");
}

// Every reader of the program, given each thing that is no usable file: refused at once with an
// error naming the file, never read for ever, waited on, or allocated for by its size.
TEST(HostileInput, EveryReaderRefusesWhatIsNoUsableFile)
{
    struct Reader {
        const char *name; // the file it reads in a folder of good files
        std::function<std::string(const TempDir &)> read;
        std::uint64_t limit; // 0: none of its own
    };
    const Reader readers[] = {
        {"tavelin.ini", Start, limits::kConfigurationFileBytes},
        {"q.txt", Start, limits::kQuestionFileBytes},
        {"a.txt", Start, limits::kAnswerListBytes},
        {"results.txt",
         [](const TempDir &dir) {
             ResultsLogParser parser(dir.File("results.txt"));
             ResultRecord record;
             std::size_t line = 0;
             while (parser.Next(record, line, [](const ResultsLogNote &) {}))
                 ;
             return std::string("read");
         },
         0},
    };
    enum class Kind { Device, Fifo, Socket, Folder, OverTheLimit };
    const std::pair<Kind, const char *> kinds[] = {{Kind::Device, "a device"},
                                                   {Kind::Fifo, "a FIFO"},
                                                   {Kind::Socket, "a socket"},
                                                   {Kind::Folder, "a folder"},
                                                   {Kind::OverTheLimit, "over the limit"}};
    for (const Reader &reader : readers) {
        for (const auto &[kind, kindName] : kinds) {
            if (kind == Kind::OverTheLimit && reader.limit == 0)
                continue;
            SCOPED_TRACE(std::string(reader.name) + " is " + kindName);
            TempDir dir;
            dir.Write("q.txt", BankFixture::Numbered({3, 3, 3, 3, 3, 3}).QuestionFile());
            dir.Write("a.txt", kGoodAnswers);
            dir.Write("results.txt", "");
            dir.Write("tavelin.ini", Ini("5"));
            const std::string path = dir.File(reader.name);
            std::string expected = "File access denied\n" + path;
            int server = -1;
            if (kind != Kind::OverTheLimit) {
                ASSERT_EQ(::unlink(path.c_str()), 0);
            }
            switch (kind) {
            case Kind::Device:
                ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
                break;
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                break;
            case Kind::Socket: {
                server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                ASSERT_LT(path.size(), sizeof(address.sun_path));
                std::strcpy(address.sun_path, path.c_str());
                ASSERT_EQ(
                    ::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof(address)),
                    0);
                break;
            }
            case Kind::Folder:
                ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
                break;
            case Kind::OverTheLimit:
                // Sparse: the size costs no disk space, and reading it would cost the memory.
                ASSERT_EQ(::truncate(path.c_str(), off_t(reader.limit + 1)), 0);
                expected = "Файл слишком велик: " + std::to_string(reader.limit + 1) +
                           " байт, а программа читает не больше " + std::to_string(reader.limit) +
                           " байт\n" + path;
                break;
            }
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(RunBounded([&] { return reader.read(dir); }), expected);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            if (server >= 0)
                ::close(server);
        }
    }
}

TEST(HostileInput, ResultsLogThatIsAFifoOrADevice)
{
    TempDir dir;
    const std::string fifo = dir.File("results.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto append = [](const std::string &path) {
        return [path] {
            TextAppender log(path);
            log.Append("record\r\n");
            return std::string("appended");
        };
    };
    // No reader: refused at once, not "I/O error 1006".
    EXPECT_EQ(RunBounded(append(fifo)), "File access denied\n" + fifo);
    // A full device still says why it cannot take the record.
    EXPECT_EQ(RunBounded(append("/dev/full")), "Disk full\n/dev/full");
}

// A log that may be written but not read could not have its end-of-file mark cut: refused.
// (The superuser reads any file: the mark is cut then.)
TEST(HostileInput, WriteOnlyLogIsRefusedOrCut)
{
    TempDir dir;
    const std::string path = dir.Write("results.txt", std::string("old\r\n\x1A", 6));
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    std::string error;
    try {
        TextAppender log(path);
        log.Append("new\r\n");
    } catch (const InOutError &e) {
        error = e.what();
    }
    ::chmod(path.c_str(), 0600);
    if (::geteuid() == 0) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(dir.Read("results.txt"), "old\r\nnew\r\n");
    } else {
        EXPECT_EQ(error, "File access denied\n" + path);
        EXPECT_EQ(dir.Read("results.txt"), std::string("old\r\n\x1A", 6));
    }
}

} // namespace
} // namespace tavelin
