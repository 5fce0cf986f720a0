#pragma once

#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix::context {

// The outside services and keys that one distribution of the program uses (docs/deployment.md). A feature
// whose setting is empty says so in its own error or status, sends nothing, and disturbs no other feature.
struct Deployment {
  std::string openai_api_base;
  std::string chatgpt_issuer;
  std::string chatgpt_usage_page;
  std::string e2b_api_origin;
  std::string e2b_domain;
  std::string composio_endpoint;
  std::string composio_key_prefix;
  std::string claude_release_base;
  std::string antigravity_archive_host;
  std::string antigravity_updater_origin;
  std::string voice_model_url;
  std::string mail_provisioning_origin;
  std::string mail_domain;
  std::string mobile_relay_origin;
  std::string update_feed;
  std::string update_public_key;
  std::string download_page;
  std::string extension_store_page;
  std::string companion_public_key;

  // The settings that this build was configured with.
  static Deployment built_in();

  // For the driver's --set.
  Result<> set(std::string_view name, std::string_view value);
};

}  // namespace tavix::context
