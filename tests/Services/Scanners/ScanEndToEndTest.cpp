/*
 * Runs the built scan tool as a separate process against a moto server on the loopback interface
 * and compares the graph it prints with expected records. A fixture script is run against the
 * server first and prints those records as JSON; the tool then gets the server's address and test
 * keys through its environment. The graph is checked for its kinds, then record by record, and the
 * raw output is searched for secrets. The test is skipped when python3 cannot import moto.
 */
#include "Models/AWSServiceType.h"
#include "Models/InfrastructureGraph.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const QString fixtures = QStringLiteral(NIMBREL_SOURCE_DIR "/tests/Services/Scanners/fixtures");

// Binds to port 0 so that the kernel picks a free port, reads the choice back with getsockname,
// and closes the socket so that the server can bind the port itself.
int freeLoopbackPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    // The port comes back in network byte order.
    return ntohs(address.sin_port);
}

// Tells whether something listens on the port by opening a TCP connection and closing it again.
bool accepts(int port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected
        = ::connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

// moto, in a server of its own on a free loopback port, stopped with the test.
class MotoAccount
{
public:
    MotoAccount()
        : port(freeLoopbackPort())
    {
        // The emulator logs every request; none of it is of use here.
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(QStringLiteral("python3"),
            {fixtures + QStringLiteral("/moto_server_with_docdb.py"), QStringLiteral("-H"),
                QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port)});
        // A started process is not yet a listening one, hence the polling below. It allows 150
        // rounds of 100 ms, about 15 seconds, and ends at once if python3 could not be started.
        server.waitForStarted(10000);
        for (int i = 0; i < 150 && server.state() != QProcess::NotRunning && !accepts(port); ++i)
            std::this_thread::sleep_for(100ms);
    }
    ~MotoAccount()
    {
        // Asks politely first and kills after five seconds. The last wait lets a killed process be
        // collected before the QProcess is destroyed.
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(2000);
    }
    // Both parts are needed: a live process may not be listening yet, and a listening port alone
    // does not show that this process is alive.
    bool isRunning() const { return server.state() == QProcess::Running && accepts(port); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    const int port;

private:
    QProcess server;
};

struct Finished
{
    // Stays -1 for a run that crashed, so a check against 0 fails.
    int exitCode = -1;
    std::string out;
    std::string err;
};

Finished run(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(180000);
    // The two channels are kept apart because callers parse standard output as JSON and use
    // standard error as the failure message.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput().toStdString(),
        process.readAllStandardError().toStdString()};
}

} // namespace

// The whole scan against an emulated account holding a resource of every kind a scan can find.
TEST(ScanEndToEnd, AMotoAccountWithEveryKindIsScannedWithTheExpectedRecords)
{
    // The tool is looked up relative to the test binary, so both must come from the same build
    // tree.
    const QString scanTool
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/scan/nimbrel-scan");
    ASSERT_TRUE(QFileInfo(scanTool).isExecutable()) << scanTool.toStdString();
    NIMBREL_REQUIRE_OR_SKIP(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"), QStringLiteral("import moto")})
            == 0,
        "python3 with moto is not installed");
    // Lives in the test body, so the server is stopped even when an assertion below returns early.
    MotoAccount moto;
    ASSERT_TRUE(moto.isRunning()) << "moto did not start";

    const auto environment = QProcessEnvironment::systemEnvironment();
    const Finished built = run(QStringLiteral("python3"),
        {fixtures + QStringLiteral("/moto_account.py"), moto.url()}, environment);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const json expected = json::parse(built.out);

    // A copy, so the settings below reach only the scan tool.
    auto scanEnvironment = environment;
    scanEnvironment.insert(QStringLiteral("AWS_ACCESS_KEY_ID"), QStringLiteral("testing"));
    scanEnvironment.insert(QStringLiteral("AWS_SECRET_ACCESS_KEY"), QStringLiteral("testing"));
    // A session token from the caller's shell would not belong to the test keys.
    scanEnvironment.remove(QStringLiteral("AWS_SESSION_TOKEN"));
    // Sends the tool's requests to the emulator instead of AWS.
    scanEnvironment.insert(QStringLiteral("AWS_ENDPOINT_URL"), moto.url());
    const Finished scanned
        = run(scanTool, {QStringLiteral("--region"), QStringLiteral("us-east-1")}, scanEnvironment);
    ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
    const auto graph = InfrastructureGraph::fromJSON(scanned.out);
    ASSERT_TRUE(graph);

    // Every kind but the Glue table, which no scan produces.
    std::set<AWSServiceType> found;
    for (const auto &[id, resource] : graph->resources)
        found.insert(resource.serviceType);
    for (AWSServiceType kind : allCases<AWSServiceType>()) {
        if (kind != AWSServiceType::glueTable) {
            EXPECT_TRUE(found.contains(kind)) << "no " << rawValue(kind);
        }
    }
    // Pins the count as well: a new kind needs a resource in the account and a higher number here.
    EXPECT_EQ(found.size(), 42u);

    // The expected JSON is keyed by the kind's raw value and then by resource id.
    for (const auto &[kindText, records] : expected.items()) {
        const auto kind = fromRawValue<AWSServiceType>(kindText);
        ASSERT_TRUE(kind) << kindText;
        for (const auto &[id, want] : records.items()) {
            SCOPED_TRACE(kindText + " " + id);
            const AWSResource *resource = graph->resources.find(id);
            ASSERT_NE(resource, nullptr);
            EXPECT_EQ(resource->serviceType, *kind);
            EXPECT_EQ(resource->name, want["name"].get<std::string>());
            // Null stands for no parent and needs its own branch, since reading it as a string
            // would throw.
            if (want["parentID"].is_null()) {
                EXPECT_FALSE(resource->parentID);
            } else {
                EXPECT_EQ(resource->parentID, want["parentID"].get<std::string>());
            }
            EXPECT_EQ(
                resource->associatedIDs, want["associatedIDs"].get<std::vector<std::string>>());
            // The extra parentheses keep the comma between the template arguments from splitting
            // the macro's arguments.
            EXPECT_EQ(resource->properties,
                (want["properties"].get<std::map<std::string, std::string>>()));
        }
    }

    // Only metadata is kept: secret values and environment variables never reach the graph.
    for (const char *secret :
        {"lambda-env-secret-value", "codebuild-env-secret-value", "secret-value-never-kept"}) {
        // The raw text is searched, so a secret is found wherever it sits in the output.
        EXPECT_EQ(scanned.out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(scanned.err.find(secret), std::string::npos) << secret;
    }
}
