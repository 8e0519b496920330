#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <sys/types.h>

namespace nimbrel::test {

// A moto_server process on 127.0.0.1 and a free port, started for one test (or suite) and
// stopped by the destructor. Its output goes to /dev/null.
//
// moto_server comes from pyenv's shims: a test that changes HOME must keep PYENV_ROOT set,
// or the shim no longer finds its Python.
//
//   auto moto = MotoServer::start({{"INITIAL_NO_AUTH_ACTION_COUNT", "3"}});
//   NIMBREL_REQUIRE_OR_SKIP(moto, MotoServer::unavailableReason());
//   env.set("AWS_ENDPOINT_URL", moto->baseURL());
class MotoServer
{
public:
    // nullptr when moto_server cannot be found or does not come up within 30 seconds.
    // With tls, it serves HTTPS with a self-signed certificate of its own.
    static std::unique_ptr<MotoServer> start(
        const std::map<std::string, std::string> &environment = {}, bool tls = false);
    // Why the last start() gave nullptr.
    static std::string unavailableReason();
    // The moto_server executable: on PATH, else pyenv's shim; empty when neither exists.
    static std::string executable();

    // One start on one port, without the retry of start().
    static std::unique_ptr<MotoServer> launch(
        const std::map<std::string, std::string> &environment, bool tls);

    ~MotoServer();
    MotoServer(const MotoServer &) = delete;
    MotoServer &operator=(const MotoServer &) = delete;

    std::uint16_t port() const noexcept { return m_port; }
    // "http://127.0.0.1:<port>", or https with tls.
    std::string baseURL() const;

private:
    MotoServer(pid_t pid, std::uint16_t port, bool tls);

    pid_t m_pid;
    std::uint16_t m_port;
    bool m_tls;
};

} // namespace nimbrel::test
