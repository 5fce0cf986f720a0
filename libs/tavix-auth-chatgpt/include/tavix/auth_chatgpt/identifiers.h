// The forms of the names that go into keyring entries and requests.
#pragma once

#include <string>
#include <string_view>

namespace tavix::auth_chatgpt {

// A connection's first sign-in sends this, and the issuer assigns the real client id in its callback.
inline constexpr std::string_view placeholder_client_id = "dynamic_agent_client";

bool is_connection_id(std::string_view text);
bool is_assigned_client_id(std::string_view text);

// Version 4, hyphenated and in lower case.
bool is_random_uuid(std::string_view text);

// Names one installation to the issuer.
std::string new_host_id();
bool is_host_id(std::string_view text);

}  // namespace tavix::auth_chatgpt
