// nimbrel-scan-benchmark SCANS
//
// Runs one warm-up scan and then SCANS scans against AWS_ENDPOINT_URL with the steps whose
// answers run_benchmark.py serves, and prints the process's CPU time for the SCANS scans.

#include "Services/InfrastructureScanner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Adds user and system time over all threads of the process, so work done on worker threads counts
// too. 2 s and 250000 µs become 2.25.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// True only when the scan was not cancelled, skipped no step and reported no error.
bool scanOnce(const ScanPlan &plan, const AWSCredentials &credentials)
{
    InfrastructureScanner scanner(plan);
    auto future = scanner.scan(credentials);
    // Sleep in the event loop until the scan ends, so that waiting costs no CPU of its own.
    QEventLoop loop;
    QFutureWatcher<InfrastructureGraph> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    // A scan that ends between this check and exec() still stops the loop, because the watcher
    // delivers finished() through this thread's event loop.
    if (!future.isFinished())
        loop.exec();
    // Handles events still queued from the scan before the scanner is read and destroyed.
    QCoreApplication::processEvents();
    return !future.isCanceled() && scanner.skippedSteps().empty() && !scanner.error();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int scans = argc > 1 ? std::atoi(argv[1]) : 20;

    // Compared with each step's text exactly; a step whose text differs in any character is
    // dropped from the plan.
    const std::set<std::string> served = {
        "Scanning VPCs...",
        "Scanning subnets...",
        "Scanning EC2 instances...",
        "Scanning security groups...",
        "Scanning internet gateways...",
        "Scanning NAT gateways...",
        "Scanning route tables...",
        "Scanning S3 buckets...",
        "Scanning RDS databases...",
        "Scanning Lambda functions...",
        "Scanning load balancers...",
        "Scanning API Gateways...",
        "Scanning DynamoDB tables...",
        "Scanning ElastiCache clusters...",
        "Scanning Redshift clusters...",
        "Scanning DocumentDB clusters...",
        "Scanning Neptune clusters...",
    };
    ScanPlan plan = ScanPlan::standard();
    std::erase_if(plan.steps, [&](const ScanStep &step) { return !served.contains(step.text); });

    const char *key = std::getenv("AWS_ACCESS_KEY_ID");
    const char *secret = std::getenv("AWS_SECRET_ACCESS_KEY");
    // getenv() returns null for an unset variable, which a std::string cannot be built from, so an
    // empty text stands in.
    const AWSCredentials credentials {key ? key : "", secret ? secret : "", "us-east-1", {}};

    // Runs before the clock is read, which keeps first-use costs out of the figure and stops early
    // if the endpoint does not answer every step.
    if (!scanOnce(plan, credentials)) {
        std::fprintf(stderr, "nimbrel-scan-benchmark: the warm-up scan did not end cleanly\n");
        return 1;
    }
    const double start = cpuSeconds();
    for (int i = 0; i < scans; ++i)
        scanOnce(plan, credentials);
    // The time is the total for all scans, not an average.
    std::printf("cpu_seconds=%.6f scans=%d\n", cpuSeconds() - start, scans);
    return 0;
}
