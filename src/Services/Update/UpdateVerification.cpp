#include "Services/Update/UpdateService.h"

#include "Platform/ApplicationBundle.h"

CodeSignature::VerifiedBundle UpdateService::verify(
    const std::string &bundle, const std::string &expectedVersion)
{
    return verify(bundle, expectedVersion, makerTrust());
}

CodeSignature::VerifiedBundle UpdateService::verify(
    const std::string &bundle, const std::string &expectedVersion, const Trust &trust)
{
    if (plistValue("CFBundleIdentifier", bundle) != std::string(ApplicationBundle::identifier))
        throw UpdateError("The update is not Nimbrel.");
    if (plistValue("CFBundleShortVersionString", bundle) != expectedVersion)
        throw UpdateError("The update's version doesn't match what was announced.");

    CodeSignature::VerifiedBundle verified;
    try {
        verified = CodeSignature::verify(bundle);
    } catch (const CodeSignature::VerificationError &broken) {
        throw UpdateError(std::string("The update's signature is broken: ") + broken.what() + ".");
    }
    // A sound signature by anyone else, or by the maker for another team or product, is not
    // the maker's release. An empty key (a build without one) trusts nobody.
    const CodeSignature::Resources &signer = verified.resources;
    if (trust.publicKey.empty() || signer.signerKey != trust.publicKey || signer.team != trust.team
        || signer.identifier != ApplicationBundle::identifier)
        throw UpdateError("The update isn't signed by Nimbrel's developer. Nothing was changed.");
    return verified;
}
