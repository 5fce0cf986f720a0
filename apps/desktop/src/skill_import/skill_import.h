// Fetches a SKILL.md from the web.
#pragma once

#include <string_view>

#include <tavix/net/http.h>
#include <tavix/net/url.h>

#include "chat_store/skills.h"

namespace tavix {

// Where the file is, given the address of the file, of its folder, or of either's page on GitHub.
Result<net::Url> skill_file_url(std::string_view address);

// Blocks for half a minute at most.
Result<SkillDraft> import_skill_from_url(const net::HttpClient& http, std::string_view address);

}  // namespace tavix
