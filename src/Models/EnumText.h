#pragma once

#include <optional>
#include <span>
#include <string_view>

// The model's enumerations are stored and shown as their string values. Each enumeration
// specialises these two templates from its one table of cases:
//   fromRawValue<E>(text)  exact, case-sensitive, whole-string match of the string value;
//   allCases<E>()          every case in declaration order.
template<typename E> std::optional<E> fromRawValue(std::string_view text);

template<typename E> std::span<const E> allCases();
