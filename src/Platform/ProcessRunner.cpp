/*
 * Starts programs with posix_spawn and waits for them in one of two ways. run() gives the child
 * two pipes and its own process group, reads both pipes until they close, then polls for the exit;
 * passing the deadline or the output cap ends in the kill and reap at its bottom. runDetaching()
 * ties the child to the null device and simply blocks until it exits. Both build on SpawnSetup for
 * the spawn options, resetSignals() for the child's signal state and pointers() for the argument
 * vector.
 */
#include "Platform/ProcessRunner.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace ProcessRunner {
namespace {

using Clock = std::chrono::steady_clock;

// Closes its descriptor when it goes out of scope.
class Descriptor
{
public:
    Descriptor() = default;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }
    int get() const { return m_fd; }
    // Closes the held descriptor and takes ownership of fd; called without an argument it only
    // closes.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

struct Pipe
{
    Descriptor read;
    Descriptor write;
};

void openPipe(Pipe &pipe)
{
    int fds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; a write end inherited
    // there would hold the stream open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw StartError(std::string("Could not create a pipe: ") + std::strerror(errno) + ".");
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
}

// Owns the spawn attribute and file-action objects for the duration of one start.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
};

std::vector<char *> pointers(const std::vector<std::string> &texts)
{
    std::vector<char *> result;
    // The pointers borrow from texts, which must stay alive and unchanged until the spawn call
    // returns; the extra slot is for the null that ends the vector.
    result.reserve(texts.size() + 1);
    for (const std::string &text : texts)
        result.push_back(const_cast<char *>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

// A fresh signal state for the child: nothing blocked, SIGPIPE at its default.
void resetSignals(posix_spawnattr_t &attributes, short flags)
{
    posix_spawnattr_setflags(&attributes, flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so a SIGPIPE ignored in this process would
    // otherwise be ignored in the child too.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

} // namespace

Result run(const std::vector<std::string> &arguments, const Limits &limits)
{
    if (arguments.empty() || arguments.front().empty())
        throw StartError("No program was given to run.");

    Pipe output;
    Pipe error;
    openPipe(output);
    openPipe(error);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // dup2 leaves close-on-exec off on the copies, so they survive into the program while the
    // pipe's original descriptors do not.
    posix_spawn_file_actions_adddup2(&setup.actions, output.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, error.write.get(), STDERR_FILENO);
    // Its own process group, so that stopping it also stops what it started.
    resetSignals(setup.attributes, POSIX_SPAWN_SETPGROUP);
    // Zero makes the child's own pid its group id, which kill(-pid) below relies on.
    posix_spawnattr_setpgroup(&setup.attributes, 0);

    std::vector<char *> argv = pointers(arguments);

    pid_t pid = 0;
    const int started
        = ::posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    // posix_spawnp returns the error number instead of setting errno.
    if (started != 0)
        throw StartError(
            "Could not start " + arguments.front() + ": " + std::strerror(started) + ".");
    // While the parent holds a write end, read() can never report the end of that stream, and the
    // loop would run to the deadline.
    output.write.reset();
    error.write.reset();

    Result result;
    const auto deadline = Clock::now() + limits.timeout;
    std::array<pollfd, 2> streams {
        pollfd {output.read.get(), POLLIN, 0}, pollfd {error.read.get(), POLLIN, 0}};
    std::array<std::string *, 2> buffers {&result.standardOutput, &result.standardError};
    int open = 2;
    bool stopped = false;
    while (open > 0) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.outcome = Result::Outcome::timedOut;
            stopped = true;
            break;
        }
        const int ready = ::poll(streams.data(), streams.size(), int(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char chunk[4096];
            // A hang-up also sets revents; read() then drains what is left and finally returns 0.
            const ssize_t count = ::read(streams[i].fd, chunk, sizeof chunk);
            if (count > 0) {
                buffers[i]->append(chunk, std::size_t(count));
                // Exactly the cap is allowed: with 1048576, that many bytes pass, and one more
                // trims the text back and stops the process.
                if (buffers[i]->size() > limits.maxOutputBytes) {
                    buffers[i]->resize(limits.maxOutputBytes);
                    result.outcome = Result::Outcome::outputTooLarge;
                    stopped = true;
                }
            } else if (count == 0 || errno != EINTR) {
                // poll() skips negative descriptors and clears their revents, so this stream is
                // done; the Descriptor still closes the real one.
                streams[i].fd = -1;
                --open;
            }
        }
        if (stopped)
            break;
    }

    // Both streams closed does not mean it has exited; give it what is left of the time.
    while (!stopped) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, which leads to the deadline check and a 5 ms
        // pause.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFSIGNALED(status)) {
                result.outcome = Result::Outcome::signalled;
                result.status = WTERMSIG(status);
            } else {
                result.status = WEXITSTATUS(status);
            }
            return result;
        }
        if (done < 0 && errno != EINTR)
            throw StartError("Could not learn how " + arguments.front() + " ended.");
        if (Clock::now() >= deadline) {
            result.outcome = Result::Outcome::timedOut;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // Reaps the killed child so that no zombie stays behind; its status is dropped, as the outcome
    // already tells why it was stopped.
    waitFor(pid);
    return result;
}

int runDetaching(
    const std::vector<std::string> &arguments, const std::vector<std::string> &environment)
{
    if (arguments.empty() || arguments.front().empty())
        throw StartError("No program was given to run.");
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // No process group flag here: the child starts in the caller's group.
    resetSignals(setup.attributes, 0);

    std::vector<char *> argv = pointers(arguments);
    std::vector<char *> envp = pointers(environment);
    pid_t pid = 0;
    const int started
        = ::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (started != 0)
        throw StartError(
            "Could not start " + arguments.front() + ": " + std::strerror(started) + ".");
    const int status = waitFor(pid);
    // Signal 9 gives 137, as in a shell; an exit status of 3 gives 3.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace ProcessRunner
