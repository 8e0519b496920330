/*
 * Runs whole scans against a fake account that refuses chosen operations, and checks what the
 * scanner reports afterwards. A refused bucket listing is noted as a skipped step and the scan
 * completes, while a refused subnet listing ends it with an error. Each test installs the refusals
 * with serve before calling scan, and reads the scanner's counts, progress and errors once scan
 * has returned.
 */
#include "Services/ScannerTestSupport.h"

#include "Services/InfrastructureScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using nimbrel::test::FakeHttpServer;

class ScanRunFailure : public ScannerTest
{
protected:
    void serve(std::vector<std::string> failing) { server.setFallback(emptyAccount(failing)); }

    // Waits at most 60 seconds while processing events. On a timeout the future comes back
    // unfinished, and result() on it would block.
    QFuture<InfrastructureGraph> scan(InfrastructureScanner &scanner)
    {
        auto future = scanner.scan({"AKIDSCANRUN", "scan-run-secret", "us-east-1", {}});
        QElapsedTimer timer;
        timer.start();
        while (!future.isFinished() && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // One more pass runs events still queued when the future finished, before the caller looks
        // at the scanner.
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
    // This is an ASSERT because front() on an empty list is undefined.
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
        // result() rethrows the exception that ended the scan.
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
