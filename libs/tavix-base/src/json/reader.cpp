/*
 * Holds the Reader helpers that other readers share, and a reader that walks a Value already in
 * memory. Codecs see only the Reader interface: peek tells the kind, take gives the value, and
 * each_element and each_member call back once the reader stands on a child. describe words the
 * values for error messages.
 */
#include <tavix/json/reader.h>

namespace tavix::json {
namespace {

class ValueReader final : public Reader {
 public:
  // Keeps only a pointer, so the value must outlive the reader.
  explicit ValueReader(const Value& value) : next_(&value) {}

  Result<Kind> peek() override { return next_->kind(); }
  Result<Value> take() override { return *next_; }

  Result<> each_element(FunctionRef<Result<>()> read_element) override {
    for (const auto& element : next_->elements()) {
      // Moves to the child before the callback, whose peek and take then refer to it. The reader
      // does not move back to the container afterwards, so check its kind first; any other kind
      // looks empty here.
      next_ = &element;
      TRY(read_element());
    }
    return {};
  }

  Result<> each_member(FunctionRef<Result<>(std::string_view)> read_member) override {
    for (const auto& [key, member] : next_->members()) {
      next_ = &member;
      TRY(read_member(key));
    }
    return {};
  }

  std::unexpected<Error> fail(std::string message) const override { return tavix::fail(message); }

  std::unexpected<Error> fail_surplus(std::size_t length) const override {
    return tavix::fail("invalid length {}, expected fewer elements in array", length);
  }

 private:
  const Value* next_;
};

}  // namespace

Result<> Reader::skip() {
  TRY(take());
  return {};
}

Result<Value> Reader::take(Kind kind, std::string_view expected) {
  TRY(require(kind, expected));
  return take();
}

Result<> Reader::require(Kind kind, std::string_view expected) {
  // Peeking leaves the value in place for the caller. Only on a mismatch is it taken, to describe
  // it in the error.
  if (TRY(peek()) == kind) return {};
  const auto found = TRY(take());
  return fail(fmt::format("invalid type: {}, expected {}", describe(found), expected));
}

Result<> with_value_reader(const Value& value, ReadFunction read) {
  ValueReader reader(value);
  return read(reader);
}

std::string describe(const Value& value) {
  switch (value.kind()) {
    case Kind::Null: return "null";
    case Kind::Boolean: return fmt::format("boolean `{}`", value.dump());
    case Kind::Number:
      // 1 is called an integer, 1.0 a floating point.
      return fmt::format("{} `{}`", value.as_int() || value.as_unsigned() ? "integer" : "floating point",
                         value.dump());
    case Kind::String: return "string " + value.dump();
    case Kind::Array: return "sequence";
    case Kind::Object: break;
  }
  return "map";
}

}  // namespace tavix::json
