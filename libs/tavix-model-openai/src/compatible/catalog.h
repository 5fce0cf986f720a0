#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/function_ref.h>
#include <tavix/model_openai/provider.h>
#include <tavix/net/http.h>

namespace tavix::model_openai {

// The request for the catalog page at `cursor`, which is empty for the first.
net::HttpRequest catalog_request(ProviderKind kind, std::string_view base_url, const std::string& api_key,
                                 const std::string& cursor);

// Gives the body of that page.
using FetchPage = FunctionRef<Result<std::string>(const std::string& cursor)>;

// The model ids of all pages, in their order. A failure on any page fails the listing.
Result<std::vector<std::string>> read_catalog(ProviderKind kind, FetchPage fetch_page);

}  // namespace tavix::model_openai
