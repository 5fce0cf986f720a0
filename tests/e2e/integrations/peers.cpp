#include "peers.h"

namespace tavix::test {

json::Object stdio_server(const std::string& id, const std::string& command,
                          const std::vector<std::string>& args) {
  return {{"id", id},  {"command", command},       {"args", args}, {"env", json::Object{{"TOKEN", canary}}},
          {"url", ""}, {"headers", json::Object()}};
}

json::Object http_server(const std::string& id, const std::string& url) {
  auto server = stdio_server(id, "");
  server["url"] = url + "?key=" + canary;
  server["headers"].set("X-Key", canary);
  return server;
}

std::string everything_script() {
  return source_path("node_modules/@modelcontextprotocol/server-everything/dist/index.js");
}

json::Object everything_over_stdio(const std::string& id) {
  return stdio_server(id, node_path(), {everything_script()});
}

EverythingOverHttp::EverythingOverHttp()
    : child_(must(os::Child::start({.program = node_path(),
                                    .arguments = {source_path("tests/e2e/integrations/everything_http.mjs")},
                                    .errors = os::Stream::Inherit}))) {
  const auto port = must(os::LineReader(child_.output(), 100).next(Wait::at_most(patience)));
  url_ = "http://127.0.0.1:" + port.value() + "/mcp";
}

json::Value settled_view(Driver& driver, const std::string& id) {
  json::Value view;
  EXPECT_TRUE(eventually([&] {
    const auto views = driver.ok("chat_mcp_list");
    for (const auto& listed : views.elements()) {
      if (listed["id"] == id) view = listed;
    }
    return view["connected"] == true || view["lastError"].is_string();
  }));
  return view;
}

json::Value connect_server(Driver& driver, const json::Object& server) {
  return settled_view(driver, driver.ok("chat_mcp_connect", server)["id"].string_or());
}

}  // namespace tavix::test
