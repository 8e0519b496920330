/*
 * Runs UpdateService::download against a local fake server and then looks at what is on disk. The
 * fixture moves the cache below a temporary folder, zips a source bundle there and keeps the zip's
 * bytes in archive. A test queues an answer, builds a manifest for the same bytes and starts the
 * download. Success leaves the unpacked bundle in a work folder named after the version and the
 * process id, while a failure or cancellation must leave no such folder.
 */
#include "Platform/FileDigest.h"
#include "Services/Update/UpdateService.h"
#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/UpdateBundleFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nimbrel::test::FakeHttpServer;

// lstat looks at a link itself, so a link can't pass with the mode of the folder it points to. The
// mask drops the file type bits. A path that can't be read gives 0, which differs from the 0700
// the tests expect.
unsigned modeOf(const std::string &path)
{
    struct stat info
    { };
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string upper(std::string text)
{
    // toupper is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast.
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class UpdateDownload : public testing::Test
{
protected:
    UpdateDownload()
    {
        // This comes before any download, so that the updates folder is made below root and not in
        // the cache of the user who runs the tests.
        environment.set("XDG_CACHE_HOME", root + "/cache");
        nimbrel::test::writeBundle(root + "/source/Nimbrel.app");
        nimbrel::test::writeZip(root + "/good.zip",
            nimbrel::test::entriesOf(root + "/source/Nimbrel.app", "Nimbrel.app"));
        archive = nimbrel::test::readFile(root + "/good.zip");
    }

    // The digest and the size are computed from the body, so the manifest fits that answer
    // exactly. A test that wants a mismatch changes a single field afterwards.
    UpdateManifest manifestFor(const std::string &body, const std::string &version = "1.5.0")
    {
        return UpdateManifest {version, "", server.baseURL() + "/Nimbrel-" + version + ".zip",
            FileDigest::sha256HexOfBytes(body), std::int64_t(body.size()), std::nullopt};
    }

    std::string work(const std::string &version = "1.5.0") const
    {
        // Follows the naming that download uses: version 1.5.0 in process 4242 gives
        // nimbrel-update-1.5.0-4242. The version is inserted unchanged, so this doesn't fit a
        // version with slashes in it.
        return root + "/cache/Nimbrel/Updates/nimbrel-update-" + version + "-"
            + std::to_string(::getpid());
    }

    std::string messageOf(const UpdateManifest &manifest)
    {
        try {
            UpdateService::download(manifest, {});
        } catch (const UpdateError &error) {
            return error.what();
        }
        return "(no error)";
    }

    // Members are initialised in the order of declaration, so dir must stand before root, which
    // reads its path. Destruction runs the other way round, so the server and the environment are
    // finished before the folder is deleted.
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    nimbrel::test::ScopedEnvironment environment;
    FakeHttpServer server;
    std::string archive;
};

} // namespace

TEST_F(UpdateDownload, UnpacksTheCheckedArchiveIntoAPrivateWorkFolder)
{
    server.enqueue({.status = 200, .body = archive});
    UpdateManifest manifest = manifestFor(archive);
    // The feed's digest matches whatever its case and surrounding white space.
    manifest.sha256 = upper(manifest.sha256) + "\n";
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;

    const std::string bundle
        = UpdateService::download(manifest, [&](std::int64_t received, std::int64_t expected) {
              reports.emplace_back(received, expected);
          });

    EXPECT_EQ(bundle, work() + "/unpacked/Nimbrel.app");
    EXPECT_EQ(CodeSignature::scan(bundle), CodeSignature::scan(root + "/source/Nimbrel.app"));
    // The archive is deleted once it has been unpacked.
    EXPECT_FALSE(fs::exists(work() + "/Nimbrel.zip"));
    // Mode 0700 keeps other users out of both folders, so they can't exchange files between
    // unpacking and installing.
    EXPECT_EQ(modeOf(root + "/cache/Nimbrel/Updates"), 0700u);
    EXPECT_EQ(modeOf(work()), 0700u);
    ASSERT_FALSE(reports.empty());
    // Only the last report is fixed: everything received out of the full size. How many come
    // before it depends on how the data arrives.
    EXPECT_EQ(
        reports.back(), std::make_pair(std::int64_t(archive.size()), std::int64_t(archive.size())));
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "Nimbrel-Updater");
}

TEST_F(UpdateDownload, WithoutALengthFromTheServerTheFeedsSizeIsTheTotal)
{
    // Builds a body of one HTTP chunk: its length in hexadecimal, the data, then a chunk of length
    // zero that ends the body. An archive of 255 bytes would start with "ff".
    const auto chunked = [&] {
        std::ostringstream hex;
        hex << std::hex << archive.size();
        return hex.str() + "\r\n" + archive + "\r\n0\r\n\r\n";
    };
    // Neither value is the archive's real size, yet both downloads must succeed. The feed's size
    // therefore serves as the total for progress here and is not a condition for accepting the
    // archive.
    for (const std::int64_t feedSize : {std::int64_t(777), std::int64_t(0)}) {
        server.enqueue(
            {.status = 200, .headers = {{"Transfer-Encoding", "chunked"}}, .body = chunked()});
        UpdateManifest manifest = manifestFor(archive);
        manifest.size = feedSize;
        // Differs from both feed sizes, so a callback that never runs fails the comparison below.
        std::int64_t expectedTotal = -1;
        UpdateService::download(
            manifest, [&](std::int64_t, std::int64_t expected) { expectedTotal = expected; });
        EXPECT_EQ(expectedTotal, feedSize);
    }
}

TEST_F(UpdateDownload, EveryFailureRemovesTheWorkFolder)
{
    nimbrel::test::writeBundle(root + "/other/Nimbrel Beta.app");
    nimbrel::test::writeZip(root + "/other.zip",
        nimbrel::test::entriesOf(root + "/other/Nimbrel Beta.app", "Nimbrel Beta.app"));
    const std::string otherName = nimbrel::test::readFile(root + "/other.zip");
    // Joined to the folder it is unpacked into, this name would climb two levels out of it.
    nimbrel::test::writeZip(root + "/slip.zip", {{.name = "../../escaped", .data = "x"}});
    const std::string slip = nimbrel::test::readFile(root + "/slip.zip");

    struct Case
    {
        FakeHttpServer::Answer answer;
        UpdateManifest manifest;
        std::string message;
    };
    UpdateManifest damaged = manifestFor(archive);
    damaged.sha256 = std::string(64, '0');
    // The last three manifests carry the correct digest of their bodies. Those downloads get past
    // the checksum and fail later, while unpacking or when Nimbrel.app is looked for.
    const std::vector<Case> cases {
        {{.status = 404, .body = "not here"}, manifestFor(archive),
            "The update server answered with status 404."},
        {{.status = 200, .body = archive}, damaged,
            "The download is damaged (its checksum doesn't match). Nothing was changed."},
        {{.status = 200, .body = otherName}, manifestFor(otherName),
            "The update doesn't contain Nimbrel.app."},
        {{.status = 200, .body = slip}, manifestFor(slip), "Couldn't unpack the update."},
        {{.status = 200, .body = "<html>"}, manifestFor("<html>"), "Couldn't unpack the update."},
    };
    for (const Case &c : cases) {
        server.enqueue(c.answer);
        EXPECT_EQ(messageOf(c.manifest), c.message);
        // The cases share one version and one process, and so one work folder. Looking after each
        // case keeps the next download from hiding something left behind.
        EXPECT_FALSE(fs::exists(work())) << c.message;
    }
    EXPECT_FALSE(fs::exists(root + "/cache/escaped"));
    EXPECT_FALSE(fs::exists(root + "/cache/Nimbrel/escaped"));

    server.enqueue({.dropConnection = true});
    const std::string dropped = messageOf(manifestFor(archive));
    // What follows the colon isn't fixed by this test, so only the beginning is compared.
    EXPECT_TRUE(dropped.starts_with("The download failed: ")) << dropped;
    EXPECT_FALSE(fs::exists(work()));
}

TEST_F(UpdateDownload, AnAddressItMayNotUseStopsItBeforeAnythingIsMade)
{
    UpdateManifest manifest = manifestFor(archive);
    // No answer is queued, because the address must be refused before a request is sent or a
    // folder is made. The first address is well formed but uses plain http to a host that isn't
    // this computer.
    for (const std::string url : {"http://updates.example.org/N.zip", "not an address", ""}) {
        manifest.url = url;
        EXPECT_EQ(messageOf(manifest), "The update's download address is not valid.") << url;
    }
    EXPECT_FALSE(fs::exists(root + "/cache/Nimbrel"));
}

TEST_F(UpdateDownload, AVersionWithSlashesNamesOneFolderInsideTheUpdatesFolder)
{
    server.enqueue({.status = 200, .body = archive});
    const std::string bundle = UpdateService::download(manifestFor(archive, "../../1.5/x"), {});
    // Slashes become underscores and dots stay, so "../../1.5/x" turns into ".._.._1.5_x", a
    // single folder name that can't lead upwards. The two parent steps go from Nimbrel.app over
    // unpacked to the work folder.
    EXPECT_EQ(fs::path(bundle).parent_path().parent_path(),
        fs::path(root + "/cache/Nimbrel/Updates/nimbrel-update-.._.._1.5_x-"
            + std::to_string(::getpid())));
}

TEST_F(UpdateDownload, ASecondDownloadStartsFromAnEmptyFolder)
{
    // A second attempt at the same version in the same process gets the same folder name, so it
    // can meet files of the first.
    fs::create_directories(work());
    nimbrel::test::writeFile(work() + "/left-over", "from an earlier attempt");
    server.enqueue({.status = 200, .body = archive});
    UpdateService::download(manifestFor(archive), {});
    EXPECT_FALSE(fs::exists(work() + "/left-over"));
}

TEST_F(UpdateDownload, ACancellationDuringTheTransferStopsItAndRemovesTheFolder)
{
    // The body is held back for 20 seconds, far longer than the 5 seconds allowed below. The test
    // passes only if the stop interrupts the waiting transfer.
    server.enqueue({.status = 200, .body = archive, .stallAfterHeaders = std::chrono::seconds(20)});
    std::stop_source stop;
    std::thread canceller([&] {
        // Waiting for the request first makes the stop fall into the transfer and not before it,
        // which is the case of the next test.
        server.waitForRequests(1, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(
        UpdateService::download(manifestFor(archive), {}, stop.get_token()), UpdateCancelled);
    // EXPECT_THROW doesn't leave the test when it fails, so this join is reached either way.
    // Destroying a thread that is still joinable would end the whole process.
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(work()));
}

TEST_F(UpdateDownload, ACancellationBeforeTheTransferStartsNone)
{
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(
        UpdateService::download(manifestFor(archive), {}, stop.get_token()), UpdateCancelled);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(fs::exists(work()));
}

TEST_F(UpdateDownload, TheUpdatesFolderMustBeThisUsersOwn)
{
    fs::create_directories(root + "/cache/Nimbrel");
    fs::create_directories(root + "/elsewhere");
    // The link and its target belong to the user running the test, so it is the link itself that
    // must be refused, not a foreign owner. The empty target shows that nothing was written
    // through it.
    fs::create_symlink(root + "/elsewhere", root + "/cache/Nimbrel/Updates");
    server.enqueue({.status = 200, .body = archive});
    EXPECT_TRUE(messageOf(manifestFor(archive)).starts_with("Couldn't create the folder "));
    EXPECT_TRUE(fs::is_empty(root + "/elsewhere"));
}
