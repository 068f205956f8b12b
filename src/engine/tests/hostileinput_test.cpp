// Files a careless or hostile hand may put where the program looks for its inputs and its log:
// each ends in a clear error within seconds, with the memory it may take bounded.
#include "bankfixture.h"
#include "configurationfile.h"
#include "ioerror.h"
#include "randomsource.h"
#include "tempdir.h"
#include "textappender.h"
#include "ttest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin {
namespace {

using testing::BankFixture;
using testing::TempDir;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr unsigned kSecondsAllowed = 5;
constexpr rlim_t kMemoryAllowed = rlim_t(512) << 20;

// Runs `body` in a child process that is killed when it has not ended within a few seconds and
// that may take no more than 512 MiB (outside the sanitizers, which reserve far more address
// space than that). Returns what the body returned: the error it ended in, "" for none.
std::string RunBounded(const std::function<std::string()> &body)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(kSecondsAllowed);
        if (!kSanitized) {
            const rlimit limit{kMemoryAllowed, kMemoryAllowed};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::string report;
        try {
            report = "ok:" + body();
        } catch (const Error &error) {
            report = error.what();
        } catch (const std::exception &error) {
            report = std::string("unexpected: ") + error.what();
        }
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t put = ::write(channel[1], report.data() + done, report.size() - done);
            if (put <= 0)
                ::_exit(3);
            done += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char chunk[4096];
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0)
            report.append(chunk, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "did not end by itself within " << kSecondsAllowed << " seconds and "
                      << (kMemoryAllowed >> 20) << " MiB"
                      << (WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")"
                                              : std::string());
    }
    return report;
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
