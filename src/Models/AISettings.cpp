/*
 * Encodes the settings as a small JSON object and decodes it member by member. load() passes the
 * bytes from Defaults to fromJSON(), and save() goes the other way through toJSON(), both under
 * the same key. Nothing is cached here.
 */
#include "Models/AISettings.h"

#include "Platform/Defaults.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

std::string AISettings::toJSON() const
{
    return json {
        {"providerType", std::string(rawValue(providerType))}, {"isConfigured", isConfigured}}
        .dump();
}

std::optional<AISettings> AISettings::fromJSON(std::string_view text)
{
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;

    AISettings settings;
    if (const auto member = document.find("providerType");
        member != document.end() && !member->is_null()) {
        if (!member->is_string())
            return std::nullopt;
        // An unknown name does not end the decode, so isConfigured is still read from the same
        // document.
        settings.providerType = fromRawValue<AIProviderType>(member->get_ref<const std::string &>())
                                    .value_or(AIProviderType::openAIAPI);
    }
    if (const auto member = document.find("isConfigured");
        member != document.end() && !member->is_null()) {
        if (!member->is_boolean())
            return std::nullopt;
        settings.isConfigured = member->get<bool>();
    }
    return settings;
}

AISettings AISettings::load()
{
    const std::optional<QByteArray> stored = Defaults::data(Defaults::aiSettingsKey);
    if (!stored)
        return {};
    // Undecodable bytes give the same result as no stored value; load() does not overwrite them.
    return fromJSON(std::string_view(stored->constData(), std::size_t(stored->size())))
        .value_or(AISettings {});
}

void AISettings::save() const
{
    std::string encoded;
    try {
        encoded = toJSON();
    } catch (const json::exception &) {
        return;
    }
    Defaults::setData(Defaults::aiSettingsKey, QByteArray::fromStdString(encoded));
}
