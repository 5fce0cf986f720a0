// An enum names its cases once, beside its declaration; JSON, SQL and TypeScript all use those names.
//
//   enum class Outcome { Completed, Failed };
//   constexpr auto enum_names(Outcome) {
//     return names<Outcome>({{Outcome::Completed, "completed"}, {Outcome::Failed, "failed"}});
//   }
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tavix {

template <typename E>
struct EnumName {
  E value;
  std::string_view name;
};

template <typename E, std::size_t N>
constexpr auto names(const EnumName<E> (&cases)[N]) {
  return std::to_array(cases);
}

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E value) { enum_names(value); };

template <NamedEnum E>
constexpr std::string_view name_of(E value) {
  for (const auto& entry : enum_names(value)) {
    if (entry.value == value) return entry.name;
  }
  return {};
}

template <NamedEnum E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (const auto& entry : enum_names(E{})) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

}  // namespace tavix
