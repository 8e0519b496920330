#pragma once

#include "Services/AI/AIAnalysisProvider.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The assessment from Anthropic's Messages API: one POST, the model's text in the first
// content block of the answer, a code fence around it removed.
class ClaudeAPIProvider final : public AIAnalysisProvider
{
public:
    struct Configuration
    {
        // Absolute address of the Messages endpoint (path /v1/messages).
        std::string endpoint;
        // Host of Anthropic's public status page, named in the time-out text.
        std::string statusHost;
        std::string model = "claude-sonnet-4-6";
        std::string anthropicVersion = "2023-06-01";
        int maxTokens = 16000;
        // How long the request may go without any data before it is given up.
        std::chrono::milliseconds inactivityTimeout {std::chrono::seconds(90)};
    };

    explicit ClaudeAPIProvider(Configuration configuration);

    const Configuration &configuration() const noexcept { return m_configuration; }

    AIAssessment analyze(const InfrastructureGraph &graph) const override;

    // The model's text without a code fence around it; a fence inside the text stays.
    static std::string stripMarkdownFences(std::string_view text);

private:
    Configuration m_configuration;
};
