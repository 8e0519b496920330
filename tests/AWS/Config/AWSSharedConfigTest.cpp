/*
 * Checks how the shared AWS config files are located, parsed and merged, and which files are
 * refused. The first tests use the parser and the merge directly on text. The fixture tests write
 * files into a temporary folder, point the environment at them and load through CredentialConfig,
 * as resolving does. A file that cannot be used has to end in an error and must not pass for an
 * empty configuration.
 */
#include "AWS/Config/AWSSharedConfig.h"
#include "AWS/Credentials/CredentialConfig.h"
#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Credentials/ProfileChain.h"

#include "support/ScopedEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

TEST(AWSSharedConfig, ResolversSeeEveryValueAndTheOtherSections)
{
    const auto sections = AWSSharedConfig::parseText(
        "[sso-session corp]\nsso_start_url = https://start\n[profile dev]\nsso_session = corp\n"
        "[profile dev]\nsso_session = corp2\n",
        AWSSharedConfig::FileKind::config, AWSSharedConfig::ValueFilter::all());
    using Role = AWSConfigSection::Role;
    // The parser keeps repeated sections apart and in file order. A profile header loses its
    // "profile " prefix, while another kind of section keeps its whole header as its name.
    const std::vector<AWSConfigSection> expected {
        {Role::other, "sso-session corp", {{"sso_start_url", "https://start"}}},
        {Role::profile, "dev", {{"sso_session", "corp"}}},
        {Role::profile, "dev", {{"sso_session", "corp2"}}},
    };
    EXPECT_EQ(sections, expected);

    AWSConfigProfiles merged;
    merged.absorb(sections);
    EXPECT_EQ(merged.names(), std::vector<std::string> {"dev"});
    ASSERT_NE(merged.values("dev"), nullptr);
    // absorb() merges repeated profiles key by key with the later value winning, so corp2 replaces
    // corp. The sso-session section is no profile and cannot be looked up as one.
    EXPECT_EQ(merged.values("dev")->at("sso_session"), "corp2");
    EXPECT_EQ(merged.values("corp"), nullptr);
}

TEST(AWSSharedConfig, ValuesStayAsWrittenWhileNamesMatchCanonically)
{
    // Here the accented letter is an e followed by a combining accent, U+0301; the lookup below
    // uses the single character U+00E9. Names match across the two spellings, but a path must keep
    // its bytes, since a file system may treat the spellings as different files.
    const std::string decomposedPath = "/home/u/cafe\u0301/token";
    const auto sections = AWSSharedConfig::parseText(
        "[profile cafe\u0301]\nweb_identity_token_file = " + decomposedPath + "\n",
        AWSSharedConfig::FileKind::config, AWSSharedConfig::ValueFilter::all());
    AWSConfigProfiles merged;
    merged.absorb(sections);
    const auto *values = merged.values("caf\u00e9");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->at("web_identity_token_file"), decomposedPath);
    EXPECT_NE(merged.values("cafe\u0301"), nullptr);
}

TEST(AWSSharedConfig, FileLocations)
{
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    nimbrel::test::ScopedEnvironment env;
    env.set("HOME", home);

    env.set("AWS_CONFIG_FILE", "~/elsewhere/config");
    // A lone tilde stands for the home folder itself, not only a tilde followed by a slash.
    env.set("AWS_SHARED_CREDENTIALS_FILE", "~");
    EXPECT_EQ(AWSSharedConfig::configFilePath(), home + "/elsewhere/config");
    EXPECT_EQ(AWSSharedConfig::credentialsFilePath(), home);

    // A variable set to nothing counts as unset, so both paths fall back to the .aws folder under
    // HOME.
    env.set("AWS_CONFIG_FILE", "");
    env.unset("AWS_SHARED_CREDENTIALS_FILE");
    EXPECT_EQ(AWSSharedConfig::configFilePath(), home + "/.aws/config");
    EXPECT_EQ(AWSSharedConfig::credentialsFilePath(), home + "/.aws/credentials");
}

// Resolving reads the files by the AWS CLI's header rule: a comment may follow a header's
// closing bracket, and a header that never closes is an error, never a line to skip.
class CraftedFiles : public testing::Test
{
protected:
    // All three variables point into the temporary folder, so the results do not depend on the
    // configuration of whoever runs the tests.
    void SetUp() override
    {
        env.set("HOME", folder());
        env.set("AWS_CONFIG_FILE", folder() + "/config");
        env.set("AWS_SHARED_CREDENTIALS_FILE", folder() + "/credentials");
    }

    std::string folder() const { return dir.path().toStdString(); }
    void write(const std::string &name, const std::string &text) const
    {
        // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of
        // the statement, so the text is on disk before it is loaded.
        std::ofstream(folder() + "/" + name, std::ios::binary) << text;
    }

    QTemporaryDir dir;
    nimbrel::test::ScopedEnvironment env;
};

TEST_F(CraftedFiles, AHeaderFollowedByACommentNamesItsOwnProfile)
{
    // The comment follows one header after a space and another with no space. If the header of b
    // were skipped, its keys would fall under a, which is why the key of a is checked as well.
    write("config",
        "[profile a]\naws_access_key_id = AKIDA\naws_secret_access_key = secret-a\n"
        "[profile b] # production\naws_access_key_id = AKIDB\naws_secret_access_key = secret-b\n"
        "[profile c];staging\nregion = eu-west-1\n");
    const AWS::CredentialConfig config = AWS::CredentialConfig::load();
    const auto keyOf = [&](const std::string &profile) {
        // std::get throws if the chain does not start from static keys, so a profile resolved in
        // another way fails the test.
        return std::get<AWS::StaticKeysSource>(AWS::buildProfileChain(config, profile).base)
            .accessKeyID;
    };
    EXPECT_EQ(keyOf("a"), "AKIDA");
    EXPECT_EQ(keyOf("b"), "AKIDB");
    // This profile has only a region and no keys, so it is looked up directly instead of through a
    // chain.
    ASSERT_NE(config.profile("c"), nullptr);
    EXPECT_EQ(config.profile("c")->at("region"), "eu-west-1");
}

// One case of the table below: the name labels the trace and also names the case's folder, and the
// reason is the part of the message between the path and the final full stop.
struct UnusableFile
{
    const char *name;
    // Makes the file in the folder and returns the path AWS_CONFIG_FILE is to name.
    std::function<std::string(const std::string &folder)> make;
    std::string reason;
};

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

const UnusableFile unusableFiles[] = {
    {"HeaderWithoutClosingBracket",
        [](const std::string &folder) {
            writeText(folder + "/config",
                "[profile a]\naws_access_key_id = AKIDA\n\n[profile b\naws_access_key_id = B\n");
            return folder + "/config";
        },
        "the section header on line 4 has no closing \"]\""},
    {"NotUtf8",
        [](const std::string &folder) {
            // The byte 0xff does not occur anywhere in valid UTF-8.
            writeText(folder + "/config", "[profile a]\nregion = \xff\n");
            return folder + "/config";
        },
        "it is not UTF-8 text"},
    {"Folder",
        [](const std::string &folder) {
            std::filesystem::create_directory(folder + "/config");
            return folder + "/config";
        },
        "it is not a regular file"},
    {"EndlessDevice", [](const std::string &) { return std::string("/dev/zero"); },
        "it is not a regular file"},
    {"LargerThanAnyConfigFile",
        [](const std::string &folder) {
            writeText(folder + "/config", "[profile a]\n");
            // Growing the file sets its size without writing the contents; one byte over the limit
            // is the smallest size to be refused.
            std::filesystem::resize_file(folder + "/config", AWSSharedConfig::maxFileBytes + 1);
            return folder + "/config";
        },
        "it is larger than 16 MiB"},
};

TEST_F(CraftedFiles, AFileThatCannotBeUsedIsNamedInTheError)
{
    // Usable credentials are in place, so the config file alone can cause the error, and a good
    // second file must not hide it.
    write("credentials", "[fallback]\naws_access_key_id = AKIDF\naws_secret_access_key = f\n");
    for (const UnusableFile &file : unusableFiles) {
        SCOPED_TRACE(file.name);
        // Each case gets a folder of its own, because several of them create an entry called
        // config.
        const std::string place = folder() + "/" + file.name;
        std::filesystem::create_directory(place);
        const std::string path = file.make(place);
        env.set("AWS_CONFIG_FILE", path);
        try {
            AWS::CredentialConfig::load();
            ADD_FAILURE() << "the file was read";
        } catch (const AWS::CredentialResolutionError &error) {
            // The whole message is compared, so the path and the reason must both appear exactly
            // as expected.
            EXPECT_EQ(std::string(error.what()),
                "The AWS config file \u201c" + path + "\u201d could not be read: " + file.reason
                    + ".");
        }
    }
}

// A pipe whose writer never comes would hold the scan up for good; a writer comes here after a
// while, so that reading it waits only as long as that.
TEST_F(CraftedFiles, APipeIsRefusedWithoutWaitingForItsWriter)
{
    const std::string pipe = folder() + "/config";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Opening a pipe for writing without blocking fails at once when nobody is reading, so
        // this thread ends even though the load has already refused the pipe. If the load were
        // waiting on it, the 12 bytes would form a valid header, nothing would be thrown and the
        // test would fail.
        const int descriptor = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0) {
            (void)!::write(descriptor, "[profile p]\n", 12);
            ::close(descriptor);
        }
    });
    EXPECT_THROW(AWS::CredentialConfig::load(), AWS::CredentialResolutionError);
    // Needed on every path, since destroying a thread that has not been joined ends the process;
    // the expectation above lets the test go on after a failure.
    writer.join();
}

} // namespace
