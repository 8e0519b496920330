// nimbrel-codesign BUNDLE PRIVATE_KEY.pem
//
// Signs an application bundle for the self-updater: lists every file, folder and link of the
// bundle in Contents/_CodeSignature/CodeResources with the build's signing team and signs the
// list with the Ed25519 private key in the PEM file. The key's public half is what a build
// trusts through NIMBREL_UPDATE_PUBLIC_KEY; it is printed so the two can be compared.

#include "Platform/CodeSignature.h"
#include "Services/Update/UpdateService.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: nimbrel-codesign BUNDLE PRIVATE_KEY.pem\n";
        return 2;
    }
    const std::string bundle = argv[1];
    std::ifstream keyFile(argv[2], std::ios::binary);
    if (!keyFile) {
        std::cerr << "nimbrel-codesign: can't read " << argv[2] << "\n";
        return 1;
    }
    std::ostringstream pem;
    pem << keyFile.rdbuf();
    try {
        const std::string team = UpdateService::makerTrust().team;
        CodeSignature::sign(bundle, pem.str(), team);
        std::cout << "Signed " << bundle << " for team " << team << " with key "
                  << CodeSignature::publicKeyOf(pem.str()) << "\n";
    } catch (const CodeSignature::SigningError &failure) {
        std::cerr << "nimbrel-codesign: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
