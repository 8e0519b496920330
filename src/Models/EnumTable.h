#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace EnumTable {

// True when row i of the table describes case i, so lookups can index by the case's value.
template<typename Row, std::size_t N>
constexpr bool rowsInDeclarationOrder(const std::array<Row, N> &rows)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(rows[i].value) != i)
            return false;
    }
    return true;
}

template<typename Row, std::size_t N>
constexpr std::array<decltype(Row::value), N> casesOf(const std::array<Row, N> &rows)
{
    std::array<decltype(Row::value), N> cases {};
    for (std::size_t i = 0; i < N; ++i)
        cases[i] = rows[i].value;
    return cases;
}

template<typename Row, std::size_t N>
constexpr std::optional<decltype(Row::value)> find(
    const std::array<Row, N> &rows, std::string_view rawValue)
{
    for (const Row &row : rows) {
        if (row.rawValue == rawValue)
            return row.value;
    }
    return std::nullopt;
}

} // namespace EnumTable
