/*
 * Turns the JSON body of a model catalog into the models to list. json::read fills a Catalog by
 * the field tables below, parse_chatgpt_catalog picks the entries to show, and listed_model gives
 * each one its name and reasoning efforts. A body that does not read fails as a whole, while an
 * effort whose name is unknown is merely left out.
 */
#include "chatgpt/catalog.h"

#include <set>

#include <tavix/base/text.h>
#include <tavix/json/record.h>

namespace tavix::model_openai {
namespace {

constexpr std::string_view invalid_catalog = "ChatGPT returned an invalid model catalog.";

// The efforts of a model may stand under either of two keys, but not under both, even as null.
struct EffortsField {
  bool present = false;
  std::optional<json::Array> entries;
};

}  // namespace
}  // namespace tavix::model_openai

template <>
struct tavix::json::Codec<tavix::model_openai::EffortsField> {
  static Result<> read(Reader& reader, model_openai::EffortsField& field) {
    // Set before the value is read, so that a key holding null still counts as present.
    field.present = true;
    return Codec<std::optional<Array>>::read(reader, field.entries);
  }
};

namespace tavix::model_openai {
namespace {

struct CatalogModel {
  std::string slug;
  std::string display_name;
  std::string visibility;
  EffortsField levels;
  EffortsField efforts;

  static constexpr auto fields =
      json::fields("slug", &CatalogModel::slug,                                           //
                   "display_name", &CatalogModel::display_name,                           //
                   "visibility", json::defaulted(&CatalogModel::visibility),              //
                   "supported_reasoning_levels", json::defaulted(&CatalogModel::levels),  //
                   "supported_reasoning_efforts", json::defaulted(&CatalogModel::efforts));
};

struct Catalog {
  std::vector<CatalogModel> models;

  static constexpr auto fields = json::fields("models", &Catalog::models);
};

// "high", {"effort": "high"} and {"high": …} all name the same effort.
std::optional<core::ReasoningEffort> reasoning_effort_from_value(const json::Value& entry) {
  // Unwraps {"effort": "high"} to "high". In {"high": …} there is no such key, so the object
  // itself goes on, and its single member's key is the name.
  const auto& value = entry.find("effort") ? entry["effort"] : entry;
  const auto& members = value.members();
  return enum_from_name<core::ReasoningEffort>(members.size() == 1 ? members.begin()->first
                                                                   : value.string_or());
}

ChatGptModel listed_model(const CatalogModel& entry) {
  ChatGptModel model;
  model.slug = entry.slug;
  model.display_name = text::is_blank(entry.display_name) ? entry.slug : entry.display_name;
  // Levels that are present but null leave the efforts unset; an empty array gives a set but empty
  // list.
  if (const auto& values = (entry.levels.present ? entry.levels : entry.efforts).entries) {
    auto& efforts = model.reasoning_efforts.emplace();
    for (const auto& value : *values) {
      if (const auto effort = reasoning_effort_from_value(value)) efforts.push_back(*effort);
    }
  }
  return model;
}

}  // namespace

Result<std::vector<ChatGptModel>> parse_chatgpt_catalog(std::string_view body) {
  const auto catalog = TRY(json::read<Catalog>(body).or_fail(invalid_catalog));
  std::vector<ChatGptModel> models;
  std::set<std::string_view> slugs;
  for (const auto& entry : catalog.models) {
    // Checked before visibility, so even a hidden model with both keys fails the catalog.
    if (entry.levels.present && entry.efforts.present) return fail(invalid_catalog);
    // The slug is recorded last, so a hidden entry does not keep out a later listed one with the
    // same slug.
    if (entry.visibility == "list" && !text::is_blank(entry.slug) && slugs.insert(entry.slug).second) {
      models.push_back(listed_model(entry));
    }
  }
  return models;
}

}  // namespace tavix::model_openai
