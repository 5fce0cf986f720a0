// The MCP servers that these tests connect, each as the arguments of chat_mcp_connect.
#pragma once

#include <string>
#include <vector>

#include <tavix/os/process.h>
#include <tavix/testing/testing.h>

#include "support/driver.h"

namespace tavix::test {

// Stands in every environment, header and address; no reply or log line may hold it.
inline const std::string canary = "canary-6f1d";

json::Object stdio_server(const std::string& id, const std::string& command,
                          const std::vector<std::string>& args = {});
json::Object http_server(const std::string& id, const std::string& url);

// The protocol's reference server.
std::string everything_script();
json::Object everything_over_stdio(const std::string& id);

class EverythingOverHttp {
 public:
  EverythingOverHttp();

  const std::string& url() const { return url_; }

 private:
  os::Child child_;
  std::string url_;
};

// The view of a server once its connect has ended, however long that takes.
json::Value settled_view(Driver& driver, const std::string& id);
json::Value connect_server(Driver& driver, const json::Object& server);

// The text with every `from` replaced by `to`, as an edit that the model is asked for makes it.
inline std::string replace(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace tavix::test
