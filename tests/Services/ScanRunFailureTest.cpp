#include "ScannerTestSupport.h"

#include "Services/InfrastructureScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using nimbrel::test::FakeHttpServer;

// The standard plan against a server that answers every listing with nothing, except the
// operations named in `failing`, which are refused.
class ScanRunFailure : public ScannerTest
{
protected:
    void serve(std::vector<std::string> failing)
    {
        server.setFallback([failing](const FakeHttpServer::Request &request) {
            const std::string target = request.header("X-Amz-Target").value_or("");
            const bool isS3 = request.method == "GET" && request.path == "/";
            for (const auto &operation : failing) {
                const bool named
                    = request.body.find("Action=" + operation + "&") != std::string::npos
                    || target.ends_with("." + operation) || (operation == "ListBuckets" && isS3);
                if (!named)
                    continue;
                if (isS3)
                    return FakeHttpServer::Answer {.status = 403,
                        .body = "<Error><Code>AccessDenied</Code><Message>Access Denied</Message>"
                                "</Error>"};
                return FakeHttpServer::Answer {.status = 403,
                    .body = "<Response><Errors><Error><Code>UnauthorizedOperation</Code><Message>"
                            "not allowed</Message></Error></Errors><RequestID>r</RequestID>"
                            "</Response>"};
            }
            if (!target.empty() || request.path.starts_with("/2015-03-31")
                || request.path.starts_with("/restapis") || request.path.starts_with("/clusters")
                || request.path.starts_with("/v1/clusters"))
                return FakeHttpServer::Answer {.body = "{}"};
            // The CloudFront and Route 53 listings answer in XML.
            if (request.path.starts_with("/2020-05-31/")
                || request.path.starts_with("/2013-04-01/"))
                return FakeHttpServer::Answer {.body = "<Empty/>"};
            const auto start = request.body.find("Action=") + 7;
            const std::string action
                = request.body.substr(start, request.body.find('&', start) - start);
            if (isS3)
                return FakeHttpServer::Answer {.body = "<ListAllMyBucketsResult/>"};
            if (action == "DescribeVpcs")
                return FakeHttpServer::Answer {.body
                    = "<DescribeVpcsResponse><vpcSet><item><vpcId>vpc-1</vpcId></item>"
                      "</vpcSet></DescribeVpcsResponse>"};
            return FakeHttpServer::Answer {
                .body = "<" + action + "Response><" + action + "Result/></" + action + "Response>"};
        });
    }

    QFuture<InfrastructureGraph> scan(InfrastructureScanner &scanner)
    {
        auto future = scanner.scan({"AKIDSCANRUN", "scan-run-secret", "us-east-1", {}});
        QElapsedTimer timer;
        timer.start();
        while (!future.isFinished() && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return future;
    }
};

TEST_F(ScanRunFailure, RefusedBucketListingIsCountedZeroAndReported)
{
    serve({"ListBuckets"});
    InfrastructureScanner scanner;
    testing::internal::CaptureStdout();
    auto future = scan(scanner);
    const std::string printed = testing::internal::GetCapturedStdout();

    const InfrastructureGraph graph = future.result();
    EXPECT_TRUE(graph.resources.contains("vpc-1"));
    EXPECT_EQ(scanner.discoveredCounts().at(AWSServiceType::s3), 0);
    EXPECT_EQ(scanner.discoveredCounts().at(AWSServiceType::vpc), 1);
    EXPECT_EQ(scanner.progress(), 1.0);
    ASSERT_FALSE(scanner.skippedSteps().empty());
    const SkippedScanStep &skipped = scanner.skippedSteps().front();
    EXPECT_EQ(skipped.stepText, "Scanning S3 buckets...");
    EXPECT_NE(skipped.errorText.find("AccessDenied"), std::string::npos) << skipped.errorText;
    EXPECT_NE(printed.find("[Scan] Scanning S3 buckets... failed: " + skipped.errorText + "\n"),
        std::string::npos)
        << printed;
    // No key reaches the diagnostics.
    EXPECT_EQ(printed.find("scan-run-secret"), std::string::npos);
}

TEST_F(ScanRunFailure, RefusedSubnetListingEndsTheScan)
{
    serve({"DescribeSubnets"});
    InfrastructureScanner scanner;
    auto future = scan(scanner);

    try {
        future.result();
        FAIL() << "the scan should have failed";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("UnauthorizedOperation"), std::string::npos);
    }
    EXPECT_TRUE(scanner.error());
    EXPECT_EQ(scanner.progress(), 0.02);
    EXPECT_EQ(scanner.currentStep(), "Scanning subnets...");
    EXPECT_FALSE(scanner.isScanning());
    // Nothing after the subnets was asked.
    for (const auto &request : requests())
        EXPECT_EQ(request.body.find("DescribeInstances"), std::string::npos);
}

} // namespace
