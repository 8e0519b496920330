// nimbrel-scan --region REGION [--profile NAME]
//
// Runs one scan and writes the graph's JSON (the form a project stores) to standard output;
// the progress texts and every diagnostic line go to standard error. Without a profile the
// keys come from AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY and AWS_SESSION_TOKEN. Endpoints
// follow AWS_ENDPOINT_URL and AWS_ENDPOINT_URL_<SERVICE>. Exit status 0 on success, 1 when the
// scan fails (its error on standard error), 2 for a wrong command line.

#include "Platform/Diagnostics.h"
#include "Services/InfrastructureScanner.h"
#include "Services/ScanPlan.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

struct Options
{
    std::string region;
    std::optional<std::string> profile;
};

std::optional<Options> parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--region" || argument == "--profile") && i + 1 < argc) {
            (argument == "--region" ? options.region : options.profile.emplace()) = argv[++i];
            continue;
        }
        return std::nullopt;
    }
    if (options.region.empty())
        return std::nullopt;
    return options;
}

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << "usage: nimbrel-scan --region REGION [--profile NAME]\n";
        return 2;
    }

    // The graph alone goes to the real standard output; everything the scan prints as a
    // diagnostic is sent to standard error so that it cannot corrupt the JSON.
    const int jsonDescriptor = dup(STDOUT_FILENO);
    if (jsonDescriptor < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::cerr << "nimbrel-scan: cannot set up standard output\n";
        return 1;
    }
    FILE *json = fdopen(jsonDescriptor, "w");

    AWSCredentials credentials;
    credentials.region = options->region;
    std::string sessionToken;
    if (options->profile) {
        credentials.profileName = options->profile;
    } else {
        credentials.accessKeyID = environment("AWS_ACCESS_KEY_ID");
        credentials.secretAccessKey = environment("AWS_SECRET_ACCESS_KEY");
        if (credentials.accessKeyID.empty() || credentials.secretAccessKey.empty()) {
            std::cerr << "nimbrel-scan: set AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY, or "
                         "give --profile\n";
            return 1;
        }
        sessionToken = environment("AWS_SESSION_TOKEN");
    }

    InfrastructureScanner scanner(
        sessionToken.empty() ? ScanPlan::standard() : ScanPlan::withSessionToken(sessionToken));
    QObject::connect(&scanner, &InfrastructureScanner::currentStepChanged, &scanner,
        [&scanner] { std::cerr << scanner.currentStep() << std::endl; });

    int status = 1;
    scanner.scan(credentials).then(&app, [&](QFuture<InfrastructureGraph> done) {
        try {
            const std::string text = done.result().toJSON();
            std::fwrite(text.data(), 1, text.size(), json);
            std::fputc('\n', json);
            std::fflush(json);
            status = 0;
        } catch (const std::exception &e) {
            // A step that ended the scan is named, as the "[Scan]" lines name theirs.
            const std::string step = scanner.error() ? scanner.currentStep() + " failed: " : "";
            std::cerr << "nimbrel-scan: " << Diagnostics::oneLine(step + e.what()) << std::endl;
        }
        app.quit();
    });
    app.exec();
    std::fclose(json);
    // The scan's worker has released its thread's resources when it returns; wait for it, so
    // that the process does not exit while it still runs.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}
