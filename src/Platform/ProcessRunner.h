#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// Runs a program with an argument vector (never through a shell), with a time limit and a cap on
// what it may write, and collects its output. Standard input is empty; the environment is
// inherited. Blocking; safe to call from any thread.
namespace ProcessRunner {

struct Limits
{
    std::chrono::milliseconds timeout {60'000};
    // Per stream; a process that writes more is stopped.
    std::size_t maxOutputBytes = 1 << 20;
};

struct Result
{
    enum class Outcome {
        exited,
        // Ended by a signal it did not ask for.
        signalled,
        // Stopped because the time limit passed.
        timedOut,
        // Stopped because it wrote more than the cap.
        outputTooLarge,
    };
    Outcome outcome = Outcome::exited;
    // The exit status when it exited, the signal number when signalled.
    int status = 0;
    std::string standardOutput;
    std::string standardError;
};

// The program could not be started (not found, not executable, no resources). what() names
// the program and the reason, never its arguments.
class StartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// `arguments[0]` is the program, looked up on PATH when it holds no "/".
Result run(const std::vector<std::string> &arguments, const Limits &limits);

// Runs a program whose own children are meant to outlive it (setsid -f, pkexec starting a
// detached shell): its standard streams are the null device, so nothing it leaves running
// holds a pipe of ours, and `environment` ("NAME=value" each) is all it gets. Waits for the
// program itself, however long it takes, and returns its exit status (128 + the signal when a
// signal ended it). `arguments[0]` must be a path.
int runDetaching(
    const std::vector<std::string> &arguments, const std::vector<std::string> &environment);

} // namespace ProcessRunner
