/*
 * Lists the model ids of a provider, page by page. catalog_request builds the request for one
 * page, and read_catalog drives the loop: it fetches a page through the callback, reads it in the
 * provider's format, and takes the cursor for the next from it. Both formats are reduced to a
 * Page, so the loop need not know them apart. An error on any page fails the whole listing.
 */
#include "compatible/catalog.h"

#include <algorithm>
#include <set>

#include <tavix/base/text.h>
#include <tavix/json/record.h>
#include <tavix/net/url.h>

#include "compatible/dialect.h"

namespace tavix::model_openai {
namespace {

constexpr std::string_view undecodable = "error decoding response body";

struct ModelEntry {
  std::string id;

  static constexpr auto fields = json::fields("id", &ModelEntry::id);
};

struct CompatibleCatalog {
  std::vector<ModelEntry> data;
  bool has_more = false;
  std::optional<std::string> last_id;

  // Only "data" is required to be more than absent or null; the optional members let a server
  // without paging leave them out.
  static constexpr auto fields = json::fields("data", &CompatibleCatalog::data,                           //
                                              "has_more", json::defaulted(&CompatibleCatalog::has_more),  //
                                              "last_id", &CompatibleCatalog::last_id);
};

struct GeminiModel {
  std::string name;
  std::vector<std::string> methods;

  static constexpr auto fields =
      json::fields("name", &GeminiModel::name,  //
                   "supportedGenerationMethods", json::defaulted(&GeminiModel::methods));
};

struct GeminiCatalog {
  std::vector<GeminiModel> models;
  std::optional<std::string> next_page_token;

  static constexpr auto fields = json::fields("models", json::defaulted(&GeminiCatalog::models),  //
                                              "nextPageToken", &GeminiCatalog::next_page_token);
};

struct Page {
  std::vector<std::string> ids;
  std::string next_cursor;  // empty after the last page
};

Result<Page> read_compatible_page(std::string_view body, ProviderKind kind) {
  const auto catalog = TRY(json::read<CompatibleCatalog>(body).or_fail(undecodable));
  Page page;
  for (const auto& entry : catalog.data) page.ids.push_back(entry.id);
  // Only Anthropic is known to take a cursor.
  if (kind == ProviderKind::Anthropic && catalog.has_more) {
    // Ending here as if this were the last page would pass off a partial list as complete.
    if (!catalog.last_id) return fail("model catalog omitted the next page cursor");
    page.next_cursor = *catalog.last_id;
  }
  return page;
}

Result<Page> read_gemini_page(std::string_view body) {
  const auto catalog = TRY(json::read<GeminiCatalog>(body).or_fail(undecodable));
  Page page;
  for (const auto& model : catalog.models) {
    // A model that names no methods has an empty list, and so is left out as well.
    if (std::ranges::count(model.methods, "generateContent") > 0)
      page.ids.emplace_back(bare_gemini_model(model.name));
  }
  // A missing token becomes the empty cursor that ends the loop in read_catalog.
  page.next_cursor = catalog.next_page_token.value_or("");
  return page;
}

}  // namespace

net::HttpRequest catalog_request(ProviderKind kind, std::string_view base_url, const std::string& api_key,
                                 const std::string& cursor) {
  // The first page has an empty cursor and gets no query at all. Later cursors are form-encoded,
  // as they may hold characters with a meaning in a URL.
  const auto query = [&](const char* key) {
    return cursor.empty() ? "" : "?" + net::encode_form({{key, cursor}});
  };
  if (kind == ProviderKind::Gemini) {
    // Only Gemini's native listing tells chat models from the others.
    auto native_base = base_url;
    while (const auto shorter = text::strip_suffix(native_base, "/openai")) native_base = *shorter;
    return {.url = fmt::format("{}/models{}", native_base, query("pageToken")),
            .headers = {{"x-goog-api-key", api_key}}};
  }
  net::HttpRequest request{.url = fmt::format("{}/models{}", base_url, query("after_id")),
                           .headers = {net::bearer(api_key)},
                           .follow_redirects = true};
  if (kind == ProviderKind::Anthropic) request.headers.push_back({"anthropic-version", "2023-06-01"});
  return request;
}

Result<std::vector<std::string>> read_catalog(ProviderKind kind, FetchPage fetch_page) {
  std::vector<std::string> ids;
  std::set<std::string> requested;
  std::string cursor;
  do {
    // Guards against an endless loop. If the first page gives cursor "a" and page "a" gives "a"
    // again, the third round fails before it fetches anything.
    if (!requested.insert(cursor).second) return fail("model catalog repeated a page cursor");
    const auto body = TRY(fetch_page(cursor));
    const auto page =
        TRY(kind == ProviderKind::Gemini ? read_gemini_page(body) : read_compatible_page(body, kind));
    // Ids keep the order of the pages, and one that appears twice is kept twice.
    ids.insert(ids.end(), page.ids.begin(), page.ids.end());
    cursor = page.next_cursor;
  } while (!cursor.empty());
  return ids;
}

}  // namespace tavix::model_openai
