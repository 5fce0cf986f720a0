// A record names its JSON keys once. Reading, writing, key order, the reader's errors and the
// TypeScript type all come from that:
//
//   struct Routine {
//     std::string id;
//     std::optional<std::string> last_run_at;
//     bool enabled = true;
//     std::vector<std::string> tags;
//
//     static constexpr auto fields = json::fields("id", &Routine::id,  //
//                                                 "lastRunAt", &Routine::last_run_at,
//                                                 "enabled", json::defaulted(&Routine::enabled),
//                                                 "tags", json::omitted_if_empty(&Routine::tags));
//   };
//
//   json::read<Routine>(text)   json::from_value<Routine>(value)   json::write(routine)
//   json::to_value(routine)
//
// A field is required, except that a missing std::optional is absent (and is written as null). A key
// given twice fails the read, an unknown key is skipped, and an array of the values in field order
// reads too. A record may also declare
//
//   static constexpr bool deny_unknown_fields = true;
//   static constexpr std::string_view json_name = "NewTask";  // in errors and TypeScript
//   // When which fields it has depends on one of them: the TypeScript of each case, as one union.
//   static std::string typescript_cases(TypeScript& types);
#pragma once

#include <array>
#include <span>
#include <string_view>

#include <tavix/json/codec.h>

namespace tavix::json {
namespace detail {

enum class Presence { Required, Defaulted, OmittedIfEmpty };

template <Presence presence, typename Record, typename Member>
struct FieldRule {
  Member Record::* member;
};

template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

// The fields of a record, as a list that is cheap to compile.
struct NoFields {
  static constexpr std::size_t size = 0;
  void each(auto&&) const {}
};

template <Presence field_presence, typename Record, typename FieldMember, typename Rest>
struct Fields {
  using Member = FieldMember;
  static constexpr Presence presence = field_presence;
  static constexpr std::size_t size = Rest::size + 1;

  std::string_view key;
  Member Record::* member;
  Rest rest;

  void each(auto&& visit) const {
    visit(*this);
    rest.each(visit);
  }
};

template <typename Record, typename Member, typename Rest>
constexpr auto prepend(std::string_view key, Member Record::* member, Rest rest) {
  return Fields<Presence::Required, Record, Member, Rest>{key, member, rest};
}

template <Presence presence, typename Record, typename Member, typename Rest>
constexpr auto prepend(std::string_view key, FieldRule<presence, Record, Member> rule, Rest rest) {
  return Fields<presence, Record, Member, Rest>{key, rule.member, rest};
}

// One field of the record being read, with its type erased, so that the rules exist only once.
struct FieldSlot {
  std::string_view key;
  void* member = nullptr;
  Result<> (*read)(Reader&, void* member) = nullptr;
  bool has_default = false;
  bool is_optional = false;
  bool seen = false;
};

template <typename Member>
Result<> read_member(Reader& reader, void* member) {
  return Codec<Member>::read(reader, *static_cast<Member*>(member));
}

Result<> read_record(Reader& reader, std::string_view name, bool deny_unknown_fields,
                     std::span<FieldSlot> slots);

template <typename Member>
bool is_empty(const Member& member) {
  if constexpr (requires { member.empty(); }) {
    return member.empty();
  } else {
    return !member;
  }
}

}  // namespace detail

constexpr detail::NoFields fields() {
  return {};
}

template <typename Rule, typename... Rest>
constexpr auto fields(const char* key, Rule rule, Rest... rest) {
  return detail::prepend(key, rule, fields(rest...));
}

// A missing key leaves the member at its initial value.
template <typename Record, typename Member>
constexpr auto defaulted(Member Record::* member) {
  return detail::FieldRule<detail::Presence::Defaulted, Record, Member>{member};
}

// Defaulted, and not written when it is absent, empty, false or zero.
template <typename Record, typename Member>
constexpr auto omitted_if_empty(Member Record::* member) {
  return detail::FieldRule<detail::Presence::OmittedIfEmpty, Record, Member>{member};
}

template <typename T>
concept Record = requires { T::fields.size; };

template <Record T>
struct Codec<T> {
  static Result<> read(Reader& reader, T& record) {
    std::array<detail::FieldSlot, T::fields.size> slots;
    std::size_t count = 0;
    T::fields.each([&]<typename Field>(const Field& field) {
      slots[count++] = {.key = field.key,
                        .member = &(record.*field.member),
                        .read = detail::read_member<typename Field::Member>,
                        .has_default = Field::presence != detail::Presence::Required,
                        .is_optional = detail::is_optional<typename Field::Member>};
    });
    return detail::read_record(
        reader, detail::type_name<T>(), requires { requires T::deny_unknown_fields; }, slots);
  }

  static void write(Writer& writer, const T& record) {
    writer.begin_object();
    T::fields.each([&]<typename Field>(const Field& field) {
      if constexpr (Field::presence == detail::Presence::OmittedIfEmpty) {
        if (detail::is_empty(record.*field.member)) return;
      }
      writer.key(field.key);
      Codec<typename Field::Member>::write(writer, record.*field.member);
    });
    writer.end_object();
  }

  static std::string typescript(TypeScript& types) {
    return types.declare(detail::cpp_type_name<T>(), detail::type_name<T>(), [&] {
      if constexpr (requires { T::typescript_cases(types); }) {
        return T::typescript_cases(types);
      } else {
        std::string members = "{\n";
        T::fields.each([&]<typename Field>(const Field& field) {
          members.append("  ").append(field.key);
          members.append(Field::presence == detail::Presence::OmittedIfEmpty ? "?: " : ": ");
          members.append(Codec<typename Field::Member>::typescript(types)).append(";\n");
        });
        return members + "}";
      }
    });
  }
};

}  // namespace tavix::json
