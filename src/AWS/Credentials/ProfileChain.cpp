/*
 * Works out, from configuration values alone, how a profile gets its credentials: one base source
 * plus the roles to assume on top of it. buildProfileChain() walks from the selected profile along
 * source_profile, adding a role for each profile passed, until one supplies a base through static
 * keys, a named source or baseSource(). The roles are gathered from the selected profile inward
 * and reversed at the end, so they come out in the order they must be assumed. Incomplete or
 * contradictory settings end the walk with a CredentialResolutionError that names the profile.
 */
#include "AWS/Credentials/ProfileChain.h"

#include "AWS/Credentials/CredentialResolutionError.h"

#include <algorithm>
#include <charconv>

namespace AWS {
namespace {

using Values = CredentialConfig::Values;

// Tests only whether the key is found, unlike has(), which also wants a value that is not empty.
std::optional<std::string> optionalValue(const Values &values, std::string_view key)
{
    if (const std::string *value = valueOf(values, key))
        return *value;
    return std::nullopt;
}

// A key counts only with a value: "role_arn =" with nothing after it sets nothing.
bool has(const Values &values, std::string_view key)
{
    const std::string *value = valueOf(values, key);
    return value != nullptr && !value->empty();
}

std::string quoted(std::string_view name)
{
    return "`" + std::string(name) + "`";
}

[[noreturn]] void fail(const std::string &reason)
{
    throw CredentialResolutionError(reason);
}

// One key of the pair is enough. A half-filled pair thus counts as static keys, and staticKeys()
// reports the missing half instead of the profile being taken for one without keys.
bool hasStaticKeys(const Values &values)
{
    return has(values, "aws_access_key_id") || has(values, "aws_secret_access_key");
}

// Both keys are required; the token and account stay absent when their values are empty. The has()
// tests also guarantee that the pointers dereferenced below are not null.
StaticKeysSource staticKeys(std::string_view name, const Values &values)
{
    if (!has(values, "aws_access_key_id"))
        fail("Profile " + quoted(name) + " is missing aws_access_key_id.");
    if (!has(values, "aws_secret_access_key"))
        fail("Profile " + quoted(name) + " is missing aws_secret_access_key.");
    StaticKeysSource source;
    source.accessKeyID = *valueOf(values, "aws_access_key_id");
    source.secretAccessKey = *valueOf(values, "aws_secret_access_key");
    if (has(values, "aws_session_token"))
        source.sessionToken = *valueOf(values, "aws_session_token");
    if (has(values, "aws_account_id"))
        source.accountID = *valueOf(values, "aws_account_id");
    return source;
}

// Handles two forms. With sso_session the region and start URL come from the named section;
// without it they come from the profile itself. The account and role are read from the profile in
// both.
SsoSource ssoSource(const CredentialConfig &config, std::string_view name, const Values &values)
{
    SsoSource source;
    source.accountID = optionalValue(values, "sso_account_id");
    source.roleName = optionalValue(values, "sso_role_name");
    // Account and role go together: both set, or neither for a profile that only sets up a token.
    if (source.roleName && !source.accountID)
        fail("Profile " + quoted(name)
            + " is incomplete: if `sso_role_name` is set, then `sso_account_id` must also be set.");
    if (source.accountID && !source.roleName)
        fail("Profile " + quoted(name)
            + " is incomplete: if `sso_account_id` is set, then `sso_role_name` must also be set.");

    if (has(values, "sso_session")) {
        const std::string &sessionName = *valueOf(values, "sso_session");
        const Values *session = config.ssoSession(sessionName);
        if (session == nullptr)
            fail("The sso-session named " + quoted(sessionName) + " (referenced by profile "
                + quoted(name) + ") was not found.");
        source.sessionName = sessionName;
        // Both branches fail. The inner test only picks the more helpful text when the region is
        // present but written in the profile instead of the session section.
        if (!has(*session, "sso_region")) {
            if (has(values, "sso_region"))
                fail("Profile " + quoted(name)
                    + ": `sso_region` can only be specified in the [sso-session] config when a "
                      "session name is given.");
            fail("The sso-session " + quoted(sessionName) + " is missing sso_region.");
        }
        if (!has(*session, "sso_start_url"))
            fail("The sso-session " + quoted(sessionName) + " is missing sso_start_url.");
        source.region = *valueOf(*session, "sso_region");
        source.startURL = *valueOf(*session, "sso_start_url");
        // A profile may repeat the session's values, but two different ones leave it unclear
        // which portal or region is meant.
        for (const std::string_view key : {"sso_region", "sso_start_url"}) {
            // Repeating the same value passes. A profile with us-west-2 whose session says
            // us-east-1 is refused.
            if (has(values, key) && *valueOf(values, key) != *valueOf(*session, key))
                fail("Profile " + quoted(name) + " sets " + std::string(key)
                    + " to a different value than its sso-session " + quoted(sessionName) + ".");
        }
        return source;
    }

    // `sessionName` stays absent from here on, which later makes the start URL the key of the
    // token cache and rules out a refresh.
    for (const std::string_view key : {"sso_start_url", "sso_region"}) {
        if (!has(values, key))
            fail("Profile " + quoted(name) + " is missing " + std::string(key) + ".");
    }
    source.startURL = *valueOf(values, "sso_start_url");
    source.region = *valueOf(values, "sso_region");
    return source;
}

// The credentials a profile holds itself, without following any role.
BaseCredentialSource baseSource(
    const CredentialConfig &config, std::string_view name, const Values &values)
{
    // The order of these tests is the precedence: single sign-on, web identity, process, login
    // session, then static keys. A selected profile with both credential_process and static keys
    // therefore runs the process. A source profile with static keys does not get here, as the walk
    // has already ended with them.
    if (has(values, "sso_session") || has(values, "sso_start_url"))
        return ssoSource(config, name, values);
    if (has(values, "web_identity_token_file")) {
        if (!has(values, "role_arn"))
            fail("Profile " + quoted(name)
                + " sets web_identity_token_file, but `role_arn` was missing.");
        return WebIdentitySource {*valueOf(values, "role_arn"),
            *valueOf(values, "web_identity_token_file"),
            optionalValue(values, "role_session_name")};
    }
    if (has(values, "credential_process"))
        return ProcessSource {
            *valueOf(values, "credential_process"), optionalValue(values, "aws_account_id")};
    if (has(values, "login_session"))
        return LoginSource {*valueOf(values, "login_session"), optionalValue(values, "region")};
    if (hasStaticKeys(values))
        return staticKeys(name, values);
    fail("Profile " + quoted(name) + " did not contain credential information.");
}

// The caller must have checked that role_arn is set, because it is dereferenced here without a
// test.
AssumeRoleStep assumeRoleStep(std::string_view name, const Values &values)
{
    AssumeRoleStep step;
    step.profileName = std::string(name);
    step.roleArn = *valueOf(values, "role_arn");
    step.externalID = optionalValue(values, "external_id");
    step.sessionName = optionalValue(values, "role_session_name");
    step.mfaSerial = optionalValue(values, "mfa_serial");
    // The whole text must be a positive int. "3600" passes; "3600s" stops before the end, "-5" is
    // not positive, "99999999999" is out of range, and an empty value has no digits, so these four
    // fail.
    if (const std::string *duration = valueOf(values, "duration_seconds")) {
        int seconds = 0;
        const char *end = duration->data() + duration->size();
        const auto [at, error] = std::from_chars(duration->data(), end, seconds);
        if (error != std::errc() || at != end || seconds <= 0)
            fail("Profile " + quoted(name)
                + " has a duration_seconds that is not a positive "
                  "whole number of seconds.");
        step.durationSeconds = seconds;
    }
    return step;
}

} // namespace

ProfileChain buildProfileChain(const CredentialConfig &config, std::string_view profileName)
{
    if (config.profiles.empty())
        fail("No profiles were defined in the shared configuration files.");

    // `visited` holds the profiles in the order they were followed and serves the length limit,
    // the loop test and the error texts.
    std::vector<std::string> visited;
    std::vector<AssumeRoleStep> roles;
    std::string name(profileName);
    while (true) {
        // Tested before the lookup, so 32 profiles may be followed and a step to a 33rd fails
        // whether or not it exists. This also comes before the loop test: a loop of exactly 32
        // profiles is reported as too long.
        if (visited.size() == maxChainLength) {
            std::string chain;
            for (const std::string &step : visited)
                chain += quoted(step) + " -> ";
            fail("The source_profile references of profile " + quoted(profileName) + " go on past "
                + std::to_string(maxChainLength) + " profiles: " + chain + quoted(name) + ".");
        }
        const Values *values = config.profile(name);
        // An empty `visited` means the selected profile itself is missing. Otherwise its last
        // entry is the profile that named the missing one.
        if (values == nullptr) {
            if (visited.empty())
                fail("The profile " + quoted(name)
                    + " was not found in the shared configuration files.");
            fail("Could not find source profile " + quoted(name) + " referenced from "
                + quoted(visited.back()) + ".");
        }
        // Must come before the name is added, or each profile would find itself. For a -> b -> a,
        // the third round finds `a` in {a, b} and fails.
        if (std::find(visited.begin(), visited.end(), name) != visited.end())
            fail("The source_profile references of profile " + quoted(profileName)
                + " formed an infinite loop.");
        // Taken before push_back(), since `visited` is never empty after it.
        const bool selected = visited.empty();
        visited.push_back(name);

        // If A takes its role through B, and B through C, which has keys, the walk gathers {A, B}.
        // Reversed, B's role is assumed with C's keys and A's role with the result. This moves
        // `roles` away, so it may run only once, as part of a return.
        auto finish = [&](BaseCredentialSource base) {
            std::reverse(roles.begin(), roles.end());
            return ProfileChain {name, std::move(base), std::move(roles)};
        };

        // A source profile's own keys end the chain; only the selected profile's keys give way
        // to its role.
        if (!selected && hasStaticKeys(*values))
            return finish(staticKeys(name, *values));

        // With a web identity token the role_arn belongs to the base source, so no AssumeRoleStep
        // may be added for it; the role would otherwise be assumed twice.
        if (!has(*values, "role_arn") || has(*values, "web_identity_token_file"))
            return finish(baseSource(config, name, *values));

        // Added before the source is known, so that each way of ending the chain below includes
        // this profile's role.
        roles.push_back(assumeRoleStep(name, *values));
        const bool hasSourceProfile = has(*values, "source_profile");
        const bool hasCredentialSource = has(*values, "credential_source");
        if (hasSourceProfile && hasCredentialSource)
            fail("Profile " + quoted(name)
                + " contained both source_profile and credential_source; set only one.");
        // The role just added stays in the chain, and this profile is also named as the base. The
        // source name is passed on unchecked.
        if (hasCredentialSource)
            return finish(NamedCredentialSource {*valueOf(*values, "credential_source")});
        if (!hasSourceProfile)
            fail("Profile " + quoted(name)
                + " sets role_arn, so the profile must contain `source_profile` or "
                  "`credential_source`.");
        // The self-reference must be caught before the next round, which would call it a loop. It
        // succeeds only for the selected profile: a source profile with keys has ended the chain
        // already, and one without them fails in staticKeys().
        const std::string &source = *valueOf(*values, "source_profile");
        // A profile may name itself as its source: its own keys assume its role.
        if (source == name)
            return finish(staticKeys(name, *values));
        name = source;
    }
}

} // namespace AWS
