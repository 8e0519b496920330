/*
 * Checks how the shared AWS config and credentials files become a sorted list of profiles, and how
 * profile kinds and credential errors are worded. ProfileFiles creates a temporary folder and
 * points the environment at it, after which a test writes its texts and calls
 * AWSProfileStore::load. A table of file texts and expected lists drives most of the parsing rules
 * through one parameterised test. The separate tests cover a pipe in place of a file, the default
 * file locations, and the filter that blanks values. The last two need no files at all.
 */
#include "Services/AWSProfileStore.h"
#include "AWS/Config/AWSSharedConfig.h"
#include "Services/AWSProfileError.h"

#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Kind = AWSProfile::Kind;

// Binary mode writes the bytes as given, which the cases with carriage returns, a byte order mark
// or invalid UTF-8 depend on. The stream closes on return, so a following load sees the whole
// text. Missing folders are not created.
void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Points both file variables into a fresh folder; an absent text leaves that file missing.
class ProfileFiles
{
public:
    // Must be constructed before load is called. The variables are set even when a file is left
    // missing, so the lookup does not fall back to the real files of the user running the tests.
    ProfileFiles()
    {
        m_env.set("HOME", home());
        m_env.set("AWS_CONFIG_FILE", configPath());
        m_env.set("AWS_SHARED_CREDENTIALS_FILE", credentialsPath());
    }

    std::string home() const { return m_dir.path().toStdString(); }
    std::string configPath() const { return home() + "/config"; }
    std::string credentialsPath() const { return home() + "/credentials"; }

    // An empty text still creates a file; only nullopt leaves it out.
    void write(const std::optional<std::string> &config,
        const std::optional<std::string> &credentials) const
    {
        if (config)
            writeFile(configPath(), *config);
        if (credentials)
            writeFile(credentialsPath(), *credentials);
    }

    nimbrel::test::ScopedEnvironment &environment() { return m_env; }

private:
    // Declared before the environment object because the constructor body takes the folder's path,
    // and destroyed after it, so the variables do not outlive the folder they name.
    QTemporaryDir m_dir;
    nimbrel::test::ScopedEnvironment m_env;
};

// One row of the table. The name becomes part of the test name, so it must be unique and made of
// letters, digits or underscores. The expected profiles are in list order.
struct ListingCase
{
    const char *name;
    std::optional<std::string> config;
    std::optional<std::string> credentials;
    std::vector<AWSProfile> expected;
};

// Google Test finds this overload by its argument type and prints the short name. Without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const ListingCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class ProfileListing : public testing::TestWithParam<ListingCase>
{ };

TEST_P(ProfileListing, ListsTheExpectedProfiles)
{
    ProfileFiles files;
    files.write(GetParam().config, GetParam().credentials);
    // Comparing vectors checks the order as well as the name, kind and region of each profile.
    EXPECT_EQ(AWSProfileStore::load(), GetParam().expected);
}

// Each row gives the config text, the credentials text and the expected list. Kinds follow from
// which keys are present, even with an empty value, and a web identity or single sign-on key
// outranks role_arn. Sections of the same name merge across both files: in
// CredentialsFileRegionWins, us-east-1 from config gives way to ap-south-1. The default profile
// comes first and the rest sort without regard to case, so b, default, A, c becomes default, A, b,
// c. A file with an unclosed header or invalid UTF-8 is dropped whole, while the other file still
// counts.
const std::vector<ListingCase> listingCases {
    {"NoFiles", std::nullopt, std::nullopt, {}},
    {"DefaultFromBothFiles", "[default]\nregion = eu-west-1\n",
        "[default]\naws_access_key_id = AKIDEXAMPLE\naws_secret_access_key = SECRET\n",
        {{"default", Kind::keys, "eu-west-1"}}},
    {"WebIdentityBeatsRole", "[profile dev]\nrole_arn = arn:r\nweb_identity_token_file = /t\n",
        std::nullopt, {{"dev", Kind::webIdentity, std::nullopt}}},
    {"SessionBeatsRole", "[profile dev]\nrole_arn = arn:r\nsso_session = corp\n", std::nullopt,
        {{"dev", Kind::sso, std::nullopt}}},
    {"RoleWithSource", "[profile dev]\nrole_arn = arn:r\nsource_profile = base\n", std::nullopt,
        {{"dev", Kind::assumeRole, std::nullopt}}},
    {"EveryKindByItsKey",
        "[profile a]\nsso_start_url = u\n[profile b]\ncredential_process = p\n"
        "[profile c]\nlogin_session = s\n[profile d]\naws_access_key_id = k\n"
        "[profile e]\noutput = json\n[profile f]\n",
        std::nullopt,
        {{"a", Kind::sso, std::nullopt}, {"b", Kind::process, std::nullopt},
            {"c", Kind::login, std::nullopt}, {"d", Kind::keys, std::nullopt},
            {"e", Kind::unknown, std::nullopt}, {"f", Kind::unknown, std::nullopt}}},
    {"PresenceDecidesAndKeysAreLowerCased", "[profile a]\nROLE_ARN =\n", std::nullopt,
        {{"a", Kind::assumeRole, std::nullopt}}},
    {"SessionSectionIsNoProfile",
        "[sso-session corp]\nsso_start_url = https://x\n[profile a]\nregion = us-west-2\n",
        std::nullopt, {{"a", Kind::unknown, "us-west-2"}}},
    {"HeaderWithoutProfilePrefixIgnoredInConfig", "[dev]\nrole_arn = r\n[profile]\nregion = x\n",
        "[profile x]\naws_access_key_id = k\n", {{"profile x", Kind::keys, std::nullopt}}},
    {"DefaultSpelledTwoWaysMerges",
        "[profile default]\nregion = us-east-1\noutput = json\n[default]\nregion = eu-north-1\n",
        std::nullopt, {{"default", Kind::unknown, "eu-north-1"}}},
    {"CredentialsFileRegionWins", "[profile p]\nregion = us-east-1\n", "[p]\nregion = ap-south-1\n",
        {{"p", Kind::unknown, "ap-south-1"}}},
    {"EmptyRegionIsPresent", "[profile p]\nregion =\n", std::nullopt, {{"p", Kind::unknown, ""}}},
    {"LinesWithoutEqualsOrOutsideSectionsIgnored", "region = us-east-1\n[profile p]\nregion\n",
        std::nullopt, {{"p", Kind::unknown, std::nullopt}}},
    {"DefaultFirstThenCaseInsensitive", "[profile b]\n[default]\n[profile A]\n[profile c]\n",
        std::nullopt,
        {{"default", Kind::unknown, std::nullopt}, {"A", Kind::unknown, std::nullopt},
            {"b", Kind::unknown, std::nullopt}, {"c", Kind::unknown, std::nullopt}}},
    {"NamesEqualIgnoringCaseKeepFirstSeenOrder",
        "[profile dev]\n[profile Dev]\n[profile beta]\n[profile Alpha]\n[profile Charlie]\n",
        std::nullopt,
        {{"Alpha", Kind::unknown, std::nullopt}, {"beta", Kind::unknown, std::nullopt},
            {"Charlie", Kind::unknown, std::nullopt}, {"dev", Kind::unknown, std::nullopt},
            {"Dev", Kind::unknown, std::nullopt}}},
    {"CarriageReturnLineFeed", "[profile p]\r\nregion = eu-west-3\r\n", std::nullopt,
        {{"p", Kind::unknown, "eu-west-3"}}},
    {"UnicodeLineBreaksAndSpaces",
        "[profile p]\u2028region\u00a0=\u3000us-east-2\u0085[profile q]\u2029\t"
        "credential_process = x\x0b",
        std::nullopt, {{"p", Kind::unknown, "us-east-2"}, {"q", Kind::process, std::nullopt}}},
    {"CommentsOnlyAtLineStart",
        "  # [profile hidden]\n; region = x\n[profile p]\nregion = us#1 ; not a comment\n",
        std::nullopt, {{"p", Kind::unknown, "us#1 ; not a comment"}}},
    {"NamesTrimmedAndUnnamedDropped", "[ profile   spaced\t]\nregion = a\n[profile ]\nregion = b\n",
        "[]\nregion = c\n[ x ]\n",
        {{"spaced", Kind::unknown, "a"}, {"x", Kind::unknown, std::nullopt}}},
    {"HeaderFollowedByACommentNamesItsProfile",
        "[profile a]\nregion = r-a\n[profile b] # production\nregion = r-b\n[profile c];\n",
        std::nullopt,
        {{"a", Kind::unknown, "r-a"}, {"b", Kind::unknown, "r-b"},
            {"c", Kind::unknown, std::nullopt}}},
    {"UnclosedHeaderFileContributesNothing", "[profile a]\nregion = r-a\n[profile b\nregion = x\n",
        "[good]\n", {{"good", Kind::unknown, std::nullopt}}},
    {"InvalidUtf8FileContributesNothing", "[profile bad]\nregion = \xff\n",
        "[good]\nregion = eu-west-1\n", {{"good", Kind::unknown, "eu-west-1"}}},
    {"LeadingByteOrderMarkSkipped", "\xef\xbb\xbf[profile bom]\n", std::nullopt,
        {{"bom", Kind::unknown, std::nullopt}}},
    {"CanonicallyEqualNamesAreOneProfile", "[profile caf\u00e9]\nregion = a\n",
        "[cafe\u0301]\nrole_arn = r\n", {{"caf\u00e9", Kind::assumeRole, "a"}}},
};

// The last argument turns a row's name into the test suffix, giving names such as
// AWSProfileStore/ProfileListing.ListsTheExpectedProfiles/NoFiles in place of a bare index.
INSTANTIATE_TEST_SUITE_P(AWSProfileStore, ProfileListing, testing::ValuesIn(listingCases),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(AWSProfileStore, AConfigFileThatIsAPipeContributesNothingAndIsNotWaitedFor)
{
    ProfileFiles files;
    files.write(std::nullopt, "[cred]\n");
    // A fatal check here is fine because the thread does not exist yet; returning with an unjoined
    // thread would end the program.
    ASSERT_EQ(mkfifo(files.configPath().c_str(), 0600), 0);
    // A writer that comes late: waiting for it would list its profile.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Opening a pipe for writing without blocking fails at once when nobody is reading. That
        // is the expected outcome, since load should be long finished after 500 milliseconds, and
        // it keeps the thread from hanging. If load were still waiting, the open would succeed and
        // the 15 bytes of "[profile late]" with its newline would put that profile in the list.
        const int descriptor = ::open(files.configPath().c_str(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0) {
            (void)!::write(descriptor, "[profile late]\n", 15);
            ::close(descriptor);
        }
    });
    EXPECT_EQ(
        AWSProfileStore::load(), (std::vector<AWSProfile> {{"cred", Kind::unknown, std::nullopt}}));
    // The thread uses files by reference, so it has to end before that object is destroyed. The
    // check above is non-fatal so that this line is reached.
    writer.join();
}

// Parses with the same filter list that the store publishes, to show that secrets are not kept in
// memory for a listing.
TEST(AWSProfileStore, ListingHoldsNoValueButTheRegion)
{
    const auto sections = AWSSharedConfig::parseText(
        "[default]\naws_access_key_id = AKID\naws_secret_access_key = SECRET\nregion = r\n",
        AWSSharedConfig::FileKind::credentials,
        AWSSharedConfig::ValueFilter::only(AWSProfileStore::keptValues()));
    ASSERT_EQ(sections.size(), 1u);
    // The filtered keys stay in the map with empty values, because the presence of a key is what
    // decides the profile's kind.
    const std::map<std::string, std::string> expected {
        {"aws_access_key_id", ""}, {"aws_secret_access_key", ""}, {"region", "r"}};
    EXPECT_EQ(sections[0].values, expected);
}

TEST(AWSSharedConfig, ReadsTheDefaultLocationsUnderHome)
{
    ProfileFiles files;
    // Removing both variables leaves HOME, which still names the temporary folder, as the only
    // guide to the files.
    files.environment().unset("AWS_CONFIG_FILE");
    files.environment().unset("AWS_SHARED_CREDENTIALS_FILE");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(files.home() + "/.aws")));
    writeFile(files.home() + "/.aws/config", "[profile cfg]\n");
    writeFile(files.home() + "/.aws/credentials", "[cred]\naws_access_key_id = k\n");
    // cfg has no keys and stays unknown, while cred is recognised by its access key. They are
    // listed in name order, not by file.
    EXPECT_EQ(AWSProfileStore::load(),
        (std::vector<AWSProfile> {
            {"cfg", Kind::unknown, std::nullopt}, {"cred", Kind::keys, std::nullopt}}));
}

TEST(AWSProfile, KindLabelsRoundTrip)
{
    // The order of the rows is the order that allCases must return, since the loop compares them
    // by index.
    const std::vector<std::pair<Kind, std::string>> labels {
        {Kind::sso, "IAM Identity Center (SSO)"},
        {Kind::assumeRole, "AssumeRole"},
        {Kind::process, "credential_process"},
        {Kind::login, "Console login"},
        {Kind::webIdentity, "Web identity"},
        {Kind::keys, "Access keys"},
        {Kind::unknown, "Profile"},
    };
    // Fatal because the loop indexes both lists by the same counter. It also makes a newly added
    // kind fail until its label is listed here.
    ASSERT_EQ(allCases<Kind>().size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(allCases<Kind>()[i], labels[i].first);
        EXPECT_EQ(rawValue(labels[i].first), labels[i].second);
        EXPECT_EQ(fromRawValue<Kind>(labels[i].second), labels[i].first);
    }
    // Labels must match exactly: the kind unknown is "Profile" with a capital, and a trailing
    // space is not trimmed. Anything else gives nullopt.
    EXPECT_EQ(fromRawValue<Kind>("profile"), std::nullopt);
    EXPECT_EQ(fromRawValue<Kind>("Access keys "), std::nullopt);
}

// Pins the complete text for each kind, where the message is a lead naming the profile, the advice
// for the kind, and the underlying detail.
TEST(AWSProfileError, DescriptionByKind)
{
    const std::string lead = "Couldn't get AWS credentials from profile \"dev\". ";
    const std::string tail = "\n\nDetails: token expired";
    const std::string checkFiles = "Check the profile in ~/.aws/config or ~/.aws/credentials.";
    // The kind is optional because a profile that was not found has none. That nullopt row gets
    // its own sentence, while web identity, access keys and unknown share the general advice to
    // check the files.
    const std::vector<std::pair<std::optional<Kind>, std::string>> hints {
        {Kind::sso,
            "Your IAM Identity Center (SSO) session is missing or expired. Run `aws sso "
            "login --profile dev` in a terminal, then try again."},
        {Kind::login,
            "Your console login session is missing or expired. Run `aws login "
            "--profile dev` in a terminal, then try again."},
        {Kind::assumeRole,
            "AssumeRole failed. Check that the profile's source credentials are "
            "valid and allowed to assume the role (`role_arn`)."},
        {Kind::process,
            "The profile's `credential_process` command failed. Run it in a terminal to see why."},
        {Kind::webIdentity, checkFiles},
        {Kind::keys, checkFiles},
        {Kind::unknown, checkFiles},
        {std::nullopt,
            "No profile named \"dev\" was found in ~/.aws/config or ~/.aws/credentials."},
    };
    for (const auto &[kind, hint] : hints) {
        const AWSProfileError error
            = AWSProfileError::resolutionFailed("dev", kind, "token expired");
        // The right side is a std::string, so the text is compared and not the pointer. The
        // accessors below must return the parts unformatted, for callers that need more than the
        // message.
        EXPECT_EQ(error.what(), lead + hint + tail);
        EXPECT_EQ(error.kind(), kind);
        EXPECT_EQ(error.profile(), "dev");
        EXPECT_EQ(error.underlying(), "token expired");
    }
}

} // namespace
