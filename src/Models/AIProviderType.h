#pragma once

#include "Models/EnumText.h"

#include <string_view>

// The AI provider that answers an assessment request, in settings-picker order.
enum class AIProviderType {
    openAIAPI,
    claudeAPI,
    deepSeekAPI,
};

// The label shown, the value stored, and the provider's identity.
std::string_view rawValue(AIProviderType provider);

template<> std::optional<AIProviderType> fromRawValue<AIProviderType>(std::string_view text);
template<> std::span<const AIProviderType> allCases<AIProviderType>();
