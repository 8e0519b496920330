#pragma once

#include "Models/AIProviderType.h"
#include "Services/AI/AIAnalysisProvider.h"

#include <memory>

// The user's provider choice as a ready provider, read afresh at every call so that a choice
// made in the settings applies to the next analysis.
namespace AIProviderFactory {

// The provider of AISettings::load() (OpenAI when nothing usable is stored). Never fails and
// touches neither the keyring nor the network: a missing key shows when the analysis runs.
std::unique_ptr<AIAnalysisProvider> make();

// The provider of one choice, as configured by the build's endpoint settings.
std::unique_ptr<AIAnalysisProvider> make(AIProviderType type);

} // namespace AIProviderFactory
