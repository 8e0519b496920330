#pragma once

#include "Models/AIProviderType.h"

#include <optional>
#include <string>
#include <string_view>

// The user's choice of AI provider, kept in the user defaults under "ai_settings" and read
// afresh at every use, so a change of provider applies to the next analysis.
struct AISettings
{
    AIProviderType providerType = AIProviderType::openAIAPI;
    // Stored with the choice and carried over unchanged; nothing decides anything by it.
    bool isConfigured = false;

    // The stored settings, or the defaults when nothing usable is stored. Never fails.
    static AISettings load();
    // Replaces the stored value; when encoding fails the earlier value stays.
    void save() const;

    // Compact {"providerType": …, "isConfigured": …}, both members always written.
    std::string toJSON() const;
    // The lenient decoder: a missing or null member, or an unknown provider name, takes its
    // default; a member of the wrong JSON type, or a document that is not an object, fails.
    static std::optional<AISettings> fromJSON(std::string_view json);

    bool operator==(const AISettings &) const = default;
};
