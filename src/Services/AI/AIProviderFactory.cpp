/*
 * Turns a provider choice into a configured provider object. The overload without arguments loads
 * the settings and hands the stored type to the other, which fills in one configuration and moves
 * it into the new provider. Addresses and status hosts come from AIEndpoints, model names are set
 * here, and fields left alone keep the defaults of their Configuration.
 */
#include "Services/AI/AIProviderFactory.h"

#include "Models/AISettings.h"
#include "Services/AI/AIEndpoints.h"
#include "Services/AI/ClaudeAPIProvider.h"
#include "Services/AI/OpenAICompatibleProvider.h"

std::unique_ptr<AIAnalysisProvider> AIProviderFactory::make()
{
    return make(AISettings::load().providerType);
}

std::unique_ptr<AIAnalysisProvider> AIProviderFactory::make(AIProviderType type)
{
    switch (type) {
    case AIProviderType::claudeAPI: {
        ClaudeAPIProvider::Configuration claude;
        claude.endpoint = AIEndpoints::claude;
        claude.statusHost = AIEndpoints::anthropicStatusHost;
        return std::make_unique<ClaudeAPIProvider>(std::move(claude));
    }
    case AIProviderType::deepSeekAPI: {
        OpenAICompatibleProvider::Configuration deepSeek;
        deepSeek.providerName = "DeepSeek API";
        deepSeek.endpoint = AIEndpoints::deepSeek;
        deepSeek.model = "deepseek-v4-pro";
        deepSeek.keyStoreProvider = AIAPIKeyStore::Provider::deepSeek;
        deepSeek.statusPage = AIEndpoints::deepSeekStatusHost;
        deepSeek.maxTokens = 16000;
        return std::make_unique<OpenAICompatibleProvider>(std::move(deepSeek));
    }
    // Leaves the switch instead of returning, so the OpenAI setup below also serves a value that
    // matches no case.
    case AIProviderType::openAIAPI:
        break;
    }
    OpenAICompatibleProvider::Configuration openAI;
    openAI.providerName = "OpenAI API";
    openAI.endpoint = AIEndpoints::openAI;
    openAI.model = "gpt-5.4";
    openAI.keyStoreProvider = AIAPIKeyStore::Provider::openAI;
    openAI.statusPage = AIEndpoints::openAIStatusHost;
    return std::make_unique<OpenAICompatibleProvider>(std::move(openAI));
}
