// Enumerations stored by raw value. Each enumeration E provides
//   std::string_view rauw(E)                      (or int64_t for numeric raw values)
//   template <> std::optional<E> uitRauw<E>(...)  exact, case-sensitive
// and a constexpr array of its cases in declaration order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zegwerk {

template <class E> std::optional<E> uitRauw(std::string_view rauw);

// Finds the case whose raw value equals `r` in a table of cases.
template <class E, std::size_t N, class R> std::optional<E> zoekRauw(const E (&gevallen)[N], R r) {
    for (E e : gevallen)
        if (rauw(e) == r) return e;
    return std::nullopt;
}

template <class E, std::size_t N, class R> std::optional<E> zoekRauw(const std::array<E, N>& gevallen, R r) {
    for (E e : gevallen)
        if (rauw(e) == r) return e;
    return std::nullopt;
}

} // namespace zegwerk
