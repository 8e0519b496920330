#pragma once

#include "Services/AI/AIAnalysisProvider.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The assessment from a Chat Completions service (OpenAI, DeepSeek): one POST with a system
// and a user message, JSON output asked for, the model's text in the first choice. Every user
// text names the provider, so the error card can tell the services apart.
class OpenAICompatibleProvider final : public AIAnalysisProvider
{
public:
    struct Configuration
    {
        // Shown in every user text: "OpenAI API", "DeepSeek API".
        std::string providerName;
        // Absolute address of the chat-completions endpoint.
        std::string endpoint;
        std::string model;
        AIAPIKeyStore::Provider keyStoreProvider = AIAPIKeyStore::Provider::openAI;
        // Host of the service's public status page, named in the time-out text.
        std::string statusPage;
        // The "max_tokens" of the request; the member is left out when unset.
        std::optional<int> maxTokens;
        // How long the request may go without any data before it is given up.
        std::chrono::milliseconds inactivityTimeout {std::chrono::seconds(180)};
    };

    explicit OpenAICompatibleProvider(Configuration configuration);

    const Configuration &configuration() const noexcept { return m_configuration; }

    AIAssessment analyze(const InfrastructureGraph &graph) const override;

private:
    Configuration m_configuration;
};
