#include "AWS/Config/AWSSharedConfig.h"

#include "support/ScopedEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AWSSharedConfig, ResolversSeeEveryValueAndTheOtherSections)
{
    const auto sections = AWSSharedConfig::parseText(
        "[sso-session corp]\nsso_start_url = https://start\n[profile dev]\nsso_session = corp\n"
        "[profile dev]\nsso_session = corp2\n",
        AWSSharedConfig::FileKind::config, AWSSharedConfig::ValueFilter::all());
    using Role = AWSConfigSection::Role;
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
    EXPECT_EQ(merged.values("dev")->at("sso_session"), "corp2");
    EXPECT_EQ(merged.values("corp"), nullptr);
}

TEST(AWSSharedConfig, ValuesStayAsWrittenWhileNamesMatchCanonically)
{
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
    env.set("AWS_SHARED_CREDENTIALS_FILE", "~");
    EXPECT_EQ(AWSSharedConfig::configFilePath(), home + "/elsewhere/config");
    EXPECT_EQ(AWSSharedConfig::credentialsFilePath(), home);

    env.set("AWS_CONFIG_FILE", "");
    env.unset("AWS_SHARED_CREDENTIALS_FILE");
    EXPECT_EQ(AWSSharedConfig::configFilePath(), home + "/.aws/config");
    EXPECT_EQ(AWSSharedConfig::credentialsFilePath(), home + "/.aws/credentials");
}

} // namespace
