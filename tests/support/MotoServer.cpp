#include "MotoServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

extern char **environ;

namespace nimbrel::test {

namespace {

std::string g_reason;

std::uint16_t freeLoopbackPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    std::uint16_t port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        socklen_t length = sizeof address;
        ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ::close(probe);
    return port;
}

bool accepts(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return ok;
}

} // namespace

std::string MotoServer::executable()
{
    if (const char *path = std::getenv("PATH")) {
        std::string rest(path);
        size_t start = 0;
        while (start <= rest.size()) {
            const size_t end = std::min(rest.find(':', start), rest.size());
            const std::filesystem::path candidate
                = std::filesystem::path(rest.substr(start, end - start)) / "moto_server";
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate.string();
            }
            start = end + 1;
        }
    }
    const char *shim = "/root/.pyenv/shims/moto_server";
    return ::access(shim, X_OK) == 0 ? shim : "";
}

std::string MotoServer::unavailableReason()
{
    return g_reason;
}

// The free port is found before moto binds it, so another process may take it in between:
// a start that dies early is tried again on a new port.
std::unique_ptr<MotoServer> MotoServer::start(
    const std::map<std::string, std::string> &environment, bool tls)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto server = launch(environment, tls)) {
            return server;
        }
        if (g_reason != "moto_server exited at start") {
            break;
        }
    }
    return nullptr;
}

std::unique_ptr<MotoServer> MotoServer::launch(
    const std::map<std::string, std::string> &environment, bool tls)
{
    const std::string program = executable();
    if (program.empty()) {
        g_reason = "moto_server is not installed (not on PATH, no pyenv shim)";
        return nullptr;
    }
    const std::uint16_t port = freeLoopbackPort();
    const std::string portText = std::to_string(port);

    std::vector<std::string> variables;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (!environment.contains(name)) {
            variables.push_back(text);
        }
    }
    if (std::getenv("PYENV_ROOT") == nullptr && !environment.contains("PYENV_ROOT")) {
        variables.push_back("PYENV_ROOT=/root/.pyenv");
    }
    for (const auto &[name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    std::vector<char *> envp;
    for (auto &variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {program, "-H", "127.0.0.1", "-p", portText};
    if (tls) {
        arguments.emplace_back("-s");
    }
    std::vector<char *> argv;
    for (auto &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned
        = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        g_reason = "moto_server could not be started";
        return nullptr;
    }
    std::unique_ptr<MotoServer> server(new MotoServer(pid, port, tls));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(port)) {
            return server;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            server->m_pid = 0;
            g_reason = "moto_server exited at start";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    g_reason = "moto_server did not listen within 30 seconds";
    return nullptr;
}

MotoServer::MotoServer(pid_t pid, std::uint16_t port, bool tls)
    : m_pid(pid)
    , m_port(port)
    , m_tls(tls)
{ }

MotoServer::~MotoServer()
{
    if (m_pid <= 0) {
        return;
    }
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

std::string MotoServer::baseURL() const
{
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port);
}

} // namespace nimbrel::test
