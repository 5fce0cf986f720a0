/*
 * Checks the pure steps between a model's answer and a stored measurement. The answer names an
 * operation and quotes from the source, and the tests pin down which quotes count, how the value
 * is computed and written, what evidence is kept, and when a target can be judged. The last test
 * covers how an MCP tool's result becomes the source text that such quotes are checked against.
 */
#include "announcements/schedulers/metric_check.h"

#include <tavix/testing/testing.h>

#include "announcements/schedulers/metric_observation.h"

namespace tavix::announcements {
namespace {

using Inputs = std::vector<std::pair<std::string, std::string>>;

std::string answer(std::string_view operation, const Inputs& inputs) {
  json::Array operands;
  for (const auto& [quote, number] : inputs)
    operands.push_back(json::Object{{"quote", quote}, {"number", number}});
  return json::Value(json::Object{{"operation", operation}, {"inputs", operands}}).dump();
}

// Folds each refusal into the word "refused", so that one table can hold both good and bad
// answers.
std::string value_of(const std::string& answer, std::string source) {
  const auto measurement = evaluate_extraction(answer, {"label", std::move(source)});
  return measurement ? measurement->value : "refused";
}

// A number must end its quote and stand whole in the source. In "Orders: 321 Orders: 32" the first
// match runs on into another digit, but the second one stands alone and counts. Taking 32 out of
// 32.5, 5 out of -5 or 12.5 out of 12.5% would change the figure, so these are refused.
TEST(Extraction, TakesOnlyWholeNumbersThatStandInTheSource) {
  // At 239 + 2 = 241 bytes the quote stands in the source word for word, and is still refused for
  // its length.
  const std::string long_quote = std::string(239, 'x') + " 7";
  const struct {
    std::string source, quote, number, value;
  } cases[] = {
      {"Orders: 32, Returns: 3", "Orders: 32", "32", "32"},
      {"Orders: 32.", "Orders: 32", "32", "32"},
      {"Orders: 321 Orders: 32", "Orders: 32", "32", "32"},
      {"Q3 and 13 and 3", "13 and 3", "3", "3"},
      {"Rate 12.5% now", "Rate 12.5%", "12.5%", "12.5%"},
      {"Total 1,234 orders", "Total 1,234", "1,234", "1,234"},
      {"Orders: 32", "Orders: 33", "33", "refused"},
      {"Orders: 32, Returns: 3", "Orders: 32", "3", "refused"},
      {"Orders: 32", "Orders: 3", "3", "refused"},
      {"Orders: 32.5", "Orders: 32", "32", "refused"},
      {"Total 1,234", "234", "234", "refused"},
      {"Margin -5", "5", "5", "refused"},
      {"Rate 12.5% now", "Rate 12.5", "12.5", "refused"},
      {"Orders: inf", "Orders: inf", "inf", "refused"},
      {"Orders: 32", "Orders: 32", "", "refused"},
      {"Orders: 32", "", "32", "refused"},
      {long_quote, long_quote, "7", "refused"},
  };
  for (const auto& [source, quote, number, value] : cases) {
    EXPECT_EQ(value_of(answer("direct", {{quote, number}}), source), value) << source << " / " << number;
  }
}

// The operands are the model's, the arithmetic is not: 3 of 12 gives 25%, and 3 minus 12 gives -9.
// A result that rounds to zero loses its sign, as -1 of 9e9 does. Division by zero and a sum
// beyond the range of a double are refused, and so are operands with a percent sign or a thousands
// separator, which `direct` accepts.
TEST(Extraction, IsComputedHere) {
  const struct {
    std::string operation;
    std::vector<std::string> numbers;
    std::string value;
  } cases[] = {
      {"percent", {"3", "12"}, "25%"},        {"ratio", {"1", "3"}, "0.3333"},
      {"sum", {"10", "40", "50"}, "100"},     {"difference", {"3", "12"}, "-9"},
      {"difference", {"3", "0"}, "3"},        {"ratio", {"0", "-4"}, "0"},
      {"percent", {"-1", "9e9"}, "0%"},       {"ratio", {"3", "0"}, "refused"},
      {"sum", {"1,234", "3"}, "refused"},     {"sum", {"5%", "3"}, "refused"},
      {"sum", {"1e308", "1e308"}, "refused"}, {"sum", {"3"}, "refused"},
      {"direct", {"3", "4"}, "refused"},      {"direct", {}, "refused"},
      {"Direct", {"3"}, "refused"},
  };
  for (const auto& [operation, numbers, value] : cases) {
    Inputs inputs;
    std::string source;
    // The source is built from the numbers themselves, so the quotes hold and the outcome depends
    // on the operation and its operands.
    for (const auto& number : numbers) {
      inputs.emplace_back(number, number);
      source += number + " ";
    }
    EXPECT_EQ(value_of(answer(operation, inputs), source), value) << operation << " of " << source;
  }
}

TEST(Extraction, IsOneRecordAndLeavesItsEvidence) {
  const auto ratio = answer("ratio", {{"Won: 3", "3"}, {"Leads: 12", "12"}});
  const std::string source = "Won: 3\nLeads: 12";
  EXPECT_EQ(evaluate_extraction("```json\n" + ratio + "\n```", {"report.csv", source}).value().evidence,
            "report.csv · ratio · Won: 3 / Leads: 12");
  // The label becomes part of the evidence, so one of 1500 bytes is refused although the figures
  // are right.
  EXPECT_FALSE(evaluate_extraction(ratio, {std::string(1500, 'x'), source}));
  EXPECT_EQ(value_of("Here it is: " + ratio, source), "refused");
  EXPECT_EQ(value_of("null", source), "refused");
}

// No value means "cannot be compared", which is not the same as a missed target. A percentage is
// not held against a plain number, and a unit after the number, a missing space after the operator
// or a separator in the value also prevent a verdict. At the boundary, 25 misses "> 25" while 5
// meets "<= 5".
TEST(Target, IsJudgedOnlyWhereItCanBeCompared) {
  const struct {
    std::string_view target, value;
    std::optional<bool> met;
  } cases[] = {{" >=  25% ", "25%", true},  {"> 25", "25", false}, {"<= 5", "5", true},
               {"< 5", "5", false},         {"= 0", "0", true},    {">= 25%", "30", {}},
               {"> 100 orders", "101", {}}, {"<5", "1", {}},       {">= 5", "1,200", {}},
               {"about 5", "5", {}}};
  for (const auto& [target, value, met] : cases) EXPECT_EQ(evaluate_target(target, value), met) << target;
}

// Structured content wins over text, text parts are joined by a line break, and an image is
// skipped. A result marked as an error counts as an unreadable source even if it carries
// structure, while content of the wrong shape is unverified.
TEST(ToolResult, GivesItsStructureOrElseItsTexts) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"structuredContent": {"n": 1}, "content": [{"type": "text", "text": "a"}]})", R"({"n":1})"},
      {R"({"content": [{"type": "text", "text": "a"}, {"type": "image", "text": "x"}, {"type": "text", "text": "b"}]})",
       "a\nb"},
      {R"({"isError": true, "structuredContent": {"n": 1}})", "source"},
      {R"({"content": "a"})", "unverified"}};
  for (const auto& [result, expected] : cases) {
    const auto source = parse_mcp_tool_result("label", test::parse_json(result));
    EXPECT_EQ(source ? source->text : name_of(source.error()), expected);
  }
}

}  // namespace
}  // namespace tavix::announcements
