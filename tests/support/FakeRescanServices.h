/*
 * Supplies InfrastructureViewModel with a keychain read and a scan that record their arguments. A
 * scan returns an unfinished future, which the test later completes by index through deliver or
 * fail, in whatever order it likes. The callbacks hold this object's address, so it must outlive
 * their use.
 */
#pragma once

// Only test folders that link nimbrel_ui may include this header.

#include "Services/KeychainError.h"
#include "ViewModels/InfrastructureViewModel.h"

#include <QPromise>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbrel::test {

// The keychain and the scanner of a rescan, scripted: each scan waits until the test ends it.
class FakeRescanServices
{
public:
    std::vector<std::string> keychainReads;
    std::vector<AWSCredentials> scans;
    std::optional<KeychainError> keychainFailure;

    InfrastructureViewModel::Services services()
    {
        return {[this](const std::string &id) {
                    // Noted before the scripted failure is thrown, so failed reads count too.
                    keychainReads.push_back(id);
                    if (keychainFailure)
                        throw *keychainFailure;
                    return credentials();
                },
            [this](const AWSCredentials &c) {
                scans.push_back(c);
                auto promise = std::make_shared<QPromise<InfrastructureGraph>>();
                promise->start();
                // Added in step with scans, so one index names both the credentials and the
                // promise.
                m_promises.push_back(promise);
                return promise->future();
            }};
    }

    static AWSCredentials credentials()
    {
        return {"AKIAEXAMPLE", "secret", "ap-southeast-2", std::nullopt};
    }

    void deliver(std::size_t scan, InfrastructureGraph graph)
    {
        // The result must come before finish(); at() throws for a scan that has not begun.
        m_promises.at(scan)->addResult(std::move(graph));
        m_promises.at(scan)->finish();
    }

    void fail(std::size_t scan, const std::string &text)
    {
        m_promises.at(scan)->setException(std::make_exception_ptr(std::runtime_error(text)));
        m_promises.at(scan)->finish();
    }

private:
    std::vector<std::shared_ptr<QPromise<InfrastructureGraph>>> m_promises;
};

} // namespace nimbrel::test
