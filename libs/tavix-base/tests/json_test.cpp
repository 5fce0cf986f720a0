#include <tavix/json/record.h>
#include <tavix/testing/testing.h>

namespace tavix::json {
namespace {

using test::error_of;
using test::must;
using testing::StartsWith;

enum class Colour { Red, Green, Blue };
constexpr auto enum_names(Colour) {
  return names<Colour>({{Colour::Red, "red"}, {Colour::Green, "green"}, {Colour::Blue, "blue"}});
}

struct Paint {
  std::string name;
  Colour colour = Colour::Red;
  std::optional<std::int32_t> litres;
  bool glossy = true;
  std::vector<std::string> tags;

  static constexpr auto fields =
      json::fields("name", &Paint::name,  //
                   "colour", &Paint::colour, "litres", &Paint::litres, "glossy", defaulted(&Paint::glossy),
                   "tags", omitted_if_empty(&Paint::tags));
};

struct Order {
  std::vector<Paint> paints;
  Value note;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("paints", &Order::paints, "note", defaulted(&Order::note));
};

TEST(JsonValue, RoundTripsWithSortedKeysAndExactNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {R"( {"b":1, "a":[true,null,{}], "b":2} )", R"({"a":[true,null,{}],"b":2})"},
      {"[1.0,-0,1e2,18446744073709551615,-9223372036854775808,0.1,1e-999]",
       "[1.0,-0.0,100.0,18446744073709551615,-9223372036854775808,0.1,0.0]"},
      {R"("\u00e9\ud83d\ude00\/\n\u0000")", "\"é😀/\\n\\u0000\""},
      {R"({"\u0061b":1,"a\"":2,"ab":3})", R"({"a\"":2,"ab":3})"},
  };
  for (const auto& [text, written] : cases) EXPECT_EQ(must(parse(text)).dump(), written);
  EXPECT_EQ(Value("a\xFFz").dump(), "\"a\uFFFDz\"");
  EXPECT_EQ(write(Value(Object{{"a", Array{1, Object{}}}}), Layout::Pretty),
            "{\n  \"a\": [\n    1,\n    {}\n  ]\n}");
}

TEST(JsonValue, FindsWhatNeedsEscapingWhereverItStands) {
  const std::pair<std::string, std::string> specials[] = {
      {"\"", R"(\")"}, {"\\", R"(\\)"}, {"\n", R"(\n)"}, {"\x1F", R"(\u001f)"}, {"\x7F", "\x7F"}, {"é", "é"}};
  // Plain text is passed over in runs of eight bytes, so each special byte is tried at every place in a run.
  for (const auto& [special, escaped] : specials) {
    for (std::size_t before = 0; before <= 9; ++before) {
      const auto text = std::string(before, 'a') + special + std::string(9, 'b');
      const auto written = Value(text).dump();
      EXPECT_EQ(written, '"' + std::string(before, 'a') + escaped + std::string(9, 'b') + '"');
      EXPECT_EQ(must(parse(written)), Value(text)) << written;
    }
  }
}

TEST(JsonValue, RefusesWhatIsNotJson) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,\n2", "EOF while parsing a list at line 2 column 1"},
      {"{\"a\":1", "EOF while parsing an object"},
      {"\"abc", "EOF while parsing a string"},
      {"[1,]", "trailing comma"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{a:1}", "key must be a string"},
      {"01", "invalid number"},
      {"1.", "invalid number"},
      {"1e999", "number out of range"},
      {"nul!", "expected ident"},
      {"\"\xC3\"", "invalid unicode code point"},
      {"\"plain ASCII first, then \xC3\"", "invalid unicode code point"},
      {"\"caf\xC3\xA9 and \xC3\\n\"", "invalid unicode code point"},
      {"\"\t\"", "control character"},
      {R"("\ud800x")", "lone surrogate"},
      {R"("\u+123")", "invalid escape"},
      {std::string(200'000, '['), "recursion limit exceeded at line 1 column 129"},
  };
  for (const auto& [text, error] : cases) EXPECT_THAT(error_of(parse(text)), StartsWith(error));
  EXPECT_TRUE(parse(std::string(128, '[') + std::string(128, ']')));
}

TEST(JsonValue, LookingIntoTheWrongKindGivesNull) {
  auto value = must(parse(R"({"list":[{"n":1.0}],"none":null})"));
  EXPECT_EQ(value["list"].at(0)["n"].as_double(), 1.0);
  EXPECT_FALSE(value["list"].at(0)["n"].as_int());
  EXPECT_TRUE(value["list"]["x"].at(7)["y"].is_null());
  EXPECT_TRUE(value.find("none") && !value.find("missing"));

  value = value["list"];
  EXPECT_EQ(value.dump(), R"([{"n":1.0}])");
}

TEST(JsonRecord, WritesInDeclaredOrderAndReadsBothForms) {
  const auto* written = R"({"name":"sky","colour":"blue","litres":null,"glossy":true})";
  for (const auto* text :
       {R"({"colour":"blue","extra":[1],"name":"sky"})", R"(["sky",{"blue":null},null])"}) {
    EXPECT_EQ(write(must(read<Paint>(text))), written);
    EXPECT_EQ(write(must(from_value<Paint>(must(parse(text))))), written);
  }
  EXPECT_EQ(to_value(Paint{.name = "a", .tags = {"t"}}).dump(),
            R"({"colour":"red","glossy":true,"litres":null,"name":"a","tags":["t"]})");
}

TEST(JsonRecord, NamesWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"colour":"red"})", "missing field `name`"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"colour":"Red"})", "unknown variant `Red`, expected one of `red`, `green`, `blue`"},
      {R"({"litres":1.0})", "invalid type: floating point `1.0`, expected i32"},
      {R"({"litres":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"litres":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"tags":null})", "invalid type: null, expected a sequence"},
      {R"("paint")", R"(invalid type: string "paint", expected struct Paint)"},
      {R"(["a"])", "invalid length 1, expected struct Paint with 5 elements"},
  };
  for (const auto& [text, error] : cases) {
    EXPECT_THAT(error_of(read<Paint>(text)), StartsWith(std::string(error) + " at line 1 column "));
    EXPECT_EQ(error_of(from_value<Paint>(must(parse(text)))), error);
  }
  EXPECT_THAT(error_of(read<Paint>(R"({"name":"a","name":"b"})")), StartsWith("duplicate field `name`"));
  // What a record passes over must still be JSON.
  for (const auto* text : {R"({"name":"a","x":[1,]})", "{\"name\":\"a\",\"x\":{\"\xC3\":1}}",
                           R"({"name":"a","x":"\q"})", R"({"name":"a","x":[1 2]})"}) {
    EXPECT_FALSE(read<Paint>(text)) << text;
  }
  EXPECT_THAT(error_of(read<Order>(R"({"x":1})")),
              StartsWith("unknown field `x`, expected `paints` or `note`"));
  EXPECT_THAT(error_of(read<Order>("[[],1,2]")), StartsWith("trailing characters"));
  EXPECT_EQ(error_of(from_value<Order>(must(parse("[[],1,2]")))),
            "invalid length 3, expected fewer elements in array");
}

TEST(JsonRecord, ReadsAFloatOnlyWithinItsRange) {
  const auto largest = std::numeric_limits<float>::max();
  EXPECT_EQ(must(read<float>(write(largest))), largest);
  EXPECT_EQ(must(read<float>(write(-largest))), -largest);
  EXPECT_EQ(must(read<float>("1e-60")), 0.0f);
  for (const auto* text : {"3.5e38", "-1e39"}) {
    EXPECT_THAT(error_of(read<float>(text)), StartsWith("invalid value: floating point"));
  }
}

TEST(JsonRecord, DescribesItselfInTypeScript) {
  TypeScript types;
  EXPECT_EQ(Codec<std::optional<Order>>::typescript(types), "Order | null");
  EXPECT_EQ(must(types.declarations()), R"(export type Order = {
  paints: Array<Paint>;
  note: unknown;
};

export type Paint = {
  name: string;
  colour: "red" | "green" | "blue";
  litres: number | null;
  glossy: boolean;
  tags?: Array<string>;
};

)");
}

// Its fields depend on the state.
struct Reading {
  std::string state;
  std::optional<double> value;

  static constexpr auto fields = json::fields("state", &Reading::state, "value", &Reading::value);
  static std::string typescript_cases(TypeScript&) {
    return R"({ state: "waiting" } | { state: "read"; value: number })";
  }
};

TEST(JsonRecord, DescribesItsCasesInTypeScriptWhenItNamesThem) {
  TypeScript types;
  EXPECT_EQ(Codec<std::vector<Reading>>::typescript(types), "Array<Reading>");
  EXPECT_EQ(must(types.declarations()),
            "export type Reading = { state: \"waiting\" } | { state: \"read\"; value: number };\n\n");
  EXPECT_EQ(write(Reading{"read", 2.5}), R"({"state":"read","value":2.5})");
}

}  // namespace
}  // namespace tavix::json
