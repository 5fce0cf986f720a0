/*
 * Fills a record's fields from an object, matched by key, or from an array, matched by position.
 * read_record picks the form by peeking, and both forms store through the read function and member
 * of each FieldSlot. The `seen` flags change during a read, so every read needs fresh slots.
 */
#include <algorithm>

#include <tavix/json/record.h>

namespace tavix::json::detail {
namespace {

Result<> skip_value(Reader& reader) {
  return reader.skip();
}

Result<> read_object_form(Reader& reader, bool deny_unknown_fields, std::span<FieldSlot> slots) {
  TRY(reader.each_member([&](std::string_view key) -> Result<> {
    const auto slot = std::ranges::find(slots, key, &FieldSlot::key);
    if (slot == slots.end()) {
      if (!deny_unknown_fields) return skip_value(reader);
      std::vector<std::string_view> keys;
      for (const auto& known : slots) keys.push_back(known.key);
      return fail_unknown(reader, "field", key, keys);
    }
    // Marks the slot and tests its old state in one step, so the second use of a key fails before
    // it can overwrite the member.
    if (std::exchange(slot->seen, true)) return reader.fail(fmt::format("duplicate field `{}`", key));
    return slot->read(reader, slot->member);
  }));
  for (const auto& slot : slots) {
    // A field that is left out is not touched: its member keeps the value it had before the read.
    if (!slot.seen && !slot.has_default && !slot.is_optional) {
      return reader.fail(fmt::format("missing field `{}`", slot.key));
    }
  }
  return {};
}

Result<> read_array_form(Reader& reader, std::string_view name, std::span<FieldSlot> slots) {
  std::size_t length = 0;
  TRY(reader.each_element([&] {
    const auto index = length++;
    // Surplus elements are skipped, not refused at once, so that `length` ends up as the real
    // count for the error.
    return index < slots.size() ? slots[index].read(reader, slots[index].member) : skip_value(reader);
  }));
  if (length > slots.size()) return reader.fail_surplus(length);
  for (auto index = length; index < slots.size(); ++index) {
    // Being optional does not excuse a missing element here, unlike in the object form; only a
    // default does.
    if (slots[index].has_default) continue;
    return reader.fail(fmt::format("invalid length {}, expected struct {} with {} element{}", index, name,
                                   slots.size(), slots.size() == 1 ? "" : "s"));
  }
  return {};
}

}  // namespace

Result<> read_record(Reader& reader, std::string_view name, bool deny_unknown_fields,
                     std::span<FieldSlot> slots) {
  switch (TRY(reader.peek())) {
    case Kind::Object: return read_object_form(reader, deny_unknown_fields, slots);
    case Kind::Array: return read_array_form(reader, name, slots);
    // The kind is known not to be an object, so this call always fails and serves to word the
    // error.
    default: return reader.require(Kind::Object, fmt::format("struct {}", name));
  }
}

}  // namespace tavix::json::detail
