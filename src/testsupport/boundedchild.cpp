/*
 * Forks a child that runs the body under a time and memory limit and sends the returned text back
 * through a pipe. The parent reads to the end of the pipe, then collects the exit status, which
 * decides whether the child ended by itself.
 */
#include "boundedchild.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin::testsupport {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces these sanitizers with macros, Clang through __has_feature, which is tested in a
// nested #if because other preprocessors can't parse the call.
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

} // namespace

BoundedChildResult RunInBoundedChild(const std::function<std::string()> &body, unsigned seconds,
                                     std::uint64_t memoryBytes)
{
    BoundedChildResult result;
    int channel[2];
    if (::pipe(channel) != 0) {
        result.how = "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(seconds);
        if (!kSanitized) {
            const rlimit limit{static_cast<rlim_t>(memoryBytes), static_cast<rlim_t>(memoryBytes)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const std::string report = body();
        // A pipe may take only part of a long report at once, so the rest is offered again.
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t put = ::write(channel[1], report.data() + done, report.size() - done);
            if (put <= 0)
                ::_exit(3);
            done += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    char chunk[4096];
    // Reading comes before waitpid: a child with a report larger than the pipe's buffer would
    // otherwise block for ever.
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0)
            result.report.append(chunk, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // An expired alarm shows up here as SIGALRM.
    if (!result.ended && WIFSIGNALED(status))
        result.how = "signal " + std::to_string(WTERMSIG(status));
    return result;
}

} // namespace tavelin::testsupport
