/*
 * Tests how UpdateService finds, fetches and judges the release feed. The fixture's pointAt puts
 * an address into NIMBREL_UPDATE_FEED, usually that of a fake server whose queued answers are
 * taken in order by successive calls of check. That call returns a manifest for a newer release
 * and nullopt when the app is up to date, and it throws an UpdateError when the feed can't be used
 * or the system is too old. The tests without the fixture cover the rule for addresses and the
 * form of the system version.
 */
#include "Services/Update/UpdateService.h"
#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/UpdateBundleFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using nimbrel::test::FakeHttpServer;

constexpr const char *newerFeed = R"({"version": "1.5.0", "notes": "Faster scans.",
    "url": "https://h/Nimbrel-1.5.0.zip", "sha256": "ab", "size": 10})";

// The action's result is dropped, so "(no error)" covers a newer release as well as being up to
// date.
std::string messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const UpdateError &error) {
        return error.what();
    }
    return "(no error)";
}

// A loopback port that nobody listens on.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets bind choose a free one. getsockname then tells which it was,
    // and closing the socket without ever listening leaves a port that refuses connections.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    // The port is kept in network byte order and has to be turned into the host's order before it
    // goes into an address.
    return ntohs(address.sin_port);
}

class UpdateFeed : public testing::Test
{
protected:
    // check takes no address of its own, so the tests steer it through the variable that feedURL
    // reads.
    void pointAt(const std::string &url) { environment.set("NIMBREL_UPDATE_FEED", url); }

    FakeHttpServer server;
    nimbrel::test::ScopedEnvironment environment;
};

} // namespace

TEST_F(UpdateFeed, ANewerReleaseIsReturnedAndAskedForAsTheUpdater)
{
    server.enqueue({.status = 200, .body = newerFeed});
    pointAt(server.baseURL() + "/updates/latest.json");

    const auto manifest = UpdateService::check("1.4.2");

    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->version, "1.5.0");
    EXPECT_EQ(manifest->notes, "Faster scans.");
    // Stops the test on a wrong count, since the lines below index the first request.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/updates/latest.json");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Nimbrel-Updater");
}

TEST_F(UpdateFeed, TheSameVersionIsUpToDateWhateverSystemItNeeds)
{
    // The versions are compared before the system requirement. With a newer version, the minimum
    // of 999.0 would lead to an error, but an equal one ends the check with nullopt.
    server.enqueue(
        {.status = 200, .body = R"({"version": "1.5.0", "url": "https://h/N.zip", "sha256": "ab",
                    "minimum_macos": "999.0"})"});
    pointAt(server.baseURL() + "/f.json");
    EXPECT_EQ(UpdateService::check("1.5.0"), std::nullopt);
}

TEST_F(UpdateFeed, AReleaseForANewerSystemIsRefusedWithBothVersions)
{
    // Read at run time because the message quotes the version of the computer that runs the test.
    const std::string system = UpdateService::systemVersion();
    server.enqueue(
        {.status = 200, .body = R"({"version": "2.0", "url": "https://h/N.zip", "sha256": "ab",
                    "minimum_macos": "999.1"})"});
    // The same release with a minimum of 1 must be offered, which shows that the requirement alone
    // caused the refusal. The minimum_macos field is compared with the running system's version on
    // Linux too.
    server.enqueue(
        {.status = 200, .body = R"({"version": "2.0", "url": "https://h/N.zip", "sha256": "ab",
                    "minimum_macos": "1"})"});
    pointAt(server.baseURL() + "/f.json");

    EXPECT_EQ(messageOf([] { UpdateService::check("1.0"); }),
        "Nimbrel 2.0 needs Linux 999.1 or later (this computer has " + system + ").");
    EXPECT_TRUE(UpdateService::check("1.0"));
}

TEST_F(UpdateFeed, FailuresSayWhatWentWrong)
{
    // The four calls below take these in order. A 304 isn't an error in HTTP, but it brings no
    // feed and so counts as a failure. The third answer is valid JSON that lacks sha256.
    server.enqueue({.status = 404, .body = "missing"});
    server.enqueue({.status = 304});
    server.enqueue({.status = 200, .body = R"({"version": "2.0", "url": "https://h/N.zip"})"});
    server.enqueue({.status = 200, .body = "<html>"});
    pointAt(server.baseURL() + "/f.json");

    EXPECT_EQ(messageOf([] { UpdateService::check("1.0"); }),
        "The update server answered with status 404.");
    EXPECT_EQ(messageOf([] { UpdateService::check("1.0"); }),
        "The update server answered with status 304.");
    EXPECT_EQ(
        messageOf([] { UpdateService::check("1.0"); }), "The update information is not valid.");
    EXPECT_EQ(
        messageOf([] { UpdateService::check("1.0"); }), "The update information is not valid.");

    pointAt("http://127.0.0.1:" + std::to_string(closedPort()) + "/f.json");
    const std::string unreachable = messageOf([] { UpdateService::check("1.0"); });
    EXPECT_TRUE(unreachable.starts_with("Couldn't reach the update server: ")) << unreachable;
    // A reason has to follow the colon. Its wording isn't fixed here.
    EXPECT_GT(unreachable.size(), std::string("Couldn't reach the update server: ").size());

    pointAt("http://updates.example.com/f.json");
    EXPECT_EQ(messageOf([] { UpdateService::check("1.0"); }), "The update address is not valid.");
}

TEST_F(UpdateFeed, AFileAddressIsReadWithoutAStatus)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/latest.json";
    nimbrel::test::writeFile(path, newerFeed);
    // The path begins with a slash, so the address has three slashes and an empty host. Reading a
    // file yields no HTTP status, and its absence must not be taken for a failed request.
    pointAt("file://" + path);
    const auto manifest = UpdateService::check("1.0");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->version, "1.5.0");
}

TEST_F(UpdateFeed, TheAddressComesFromTheEnvironmentUnlessItIsEmpty)
{
    // An empty variable counts as unset and gives the built-in address.
    pointAt("");
    EXPECT_EQ(UpdateService::feedURL(),
        "https://" + UpdateService::updateHost() + "/updates/latest.json");
    environment.unset("NIMBREL_UPDATE_FEED");
    EXPECT_EQ(UpdateService::feedURL(),
        "https://" + UpdateService::updateHost() + "/updates/latest.json");
    pointAt("https://mirror.example.org/latest.json");
    EXPECT_EQ(UpdateService::feedURL(), "https://mirror.example.org/latest.json");
    // The leading space isn't trimmed. An unusable address gives nullopt and doesn't fall back to
    // the built-in one, so a mistake in the variable is noticed.
    pointAt(" https://mirror.example.org/latest.json");
    EXPECT_EQ(UpdateService::feedURL(), std::nullopt);
}

TEST(UpdateServiceAddresses, HttpsOnlyExceptLoopbackAndFiles)
{
    // Plain http is accepted for localhost, ::1 and addresses starting with 127, such as
    // 127.3.4.5. The host must be judged as a whole: 127.0.0.1.example.org merely begins like a
    // loopback address. A file address must have no host, and https needs one.
    const std::vector<std::pair<const char *, bool>> cases {
        {"https://updates.example.org/updates/latest.json", true},
        {"https://", false},
        {"http://127.0.0.1:8080/latest.json", true},
        {"http://127.3.4.5/latest.json", true},
        {"http://localhost:9000/latest.json", true},
        {"http://[::1]:9000/latest.json", true},
        {"http://updates.example.org/latest.json", false},
        {"http://127.0.0.1.example.org/latest.json", false},
        {"http://128.0.0.1/latest.json", false},
        {"file:///tmp/latest.json", true},
        {"file://otherhost/tmp/latest.json", false},
        {"ftp://updates.example.org/latest.json", false},
        {"/tmp/latest.json", false},
        {"", false},
        {"https://exa mple.org/", false},
    };
    for (const auto &[url, allowed] : cases)
        EXPECT_EQ(UpdateService::isAllowedAddress(url), allowed) << url;
}

TEST(UpdateServiceSystemVersion, HasThreeNumbers)
{
    const std::string version = UpdateService::systemVersion();
    // Two dots separate three numbers, as in 6.1.0. The value 0.0.0 has that form too, so it is
    // ruled out separately.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
    EXPECT_NE(version, "0.0.0");
}
