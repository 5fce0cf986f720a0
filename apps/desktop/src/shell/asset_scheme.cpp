/*
 * Answers WebKit's requests for the interface from a table of embedded assets. A request arrives
 * on the main thread, its asset is looked up on a worker, and the reply is posted back to the main
 * thread, where WebKit's objects are used. The table is shared by the pending jobs, while the
 * workers and the main thread are held by reference and must outlive the registration.
 */
#include "shell/asset_scheme.h"

#include "context/assets.h"
#include "context/identity.h"
#include "context/interface_files.h"
#include "shell/glib.h"

namespace tavix::shell {
namespace {

constexpr const char* scheme = "tavix";

// Without an asset, the page gets an empty plain-text body with status 500, so that its request
// ends instead of hanging.
void respond(WebKitURISchemeRequest* request, std::optional<context::Asset> found) {
  const bool ok = found.has_value();
  auto* const asset = new context::Asset(std::move(found).value_or(context::Asset{"", "text/plain"}));
  // The bytes borrow the asset's content without copying it. They own the asset from here on and
  // delete it when the last user, which may be the stream, lets go.
  const CHandle<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
      asset->content.data(), asset->content.size(),
      [](gpointer kept) { delete static_cast<context::Asset*>(kept); }, asset));
  const Object<GInputStream> body(g_memory_input_stream_new_from_bytes(bytes.get()));
  const Object<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(body.get(), static_cast<gint64>(asset->content.size())));

  const std::string content_type(asset->content_type);
  auto* const headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                              std::string(context::embedded_origin).c_str());
  // The response takes ownership of the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(),
                                        ok ? SOUP_STATUS_OK : SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

struct AssetServer {
  std::shared_ptr<const context::AssetTable> assets;
  Workers& workers;
  MainThread& main_thread;

  void serve(WebKitURISchemeRequest* request) const {
    // The job copies the server and holds its own reference to the request, since the handler
    // returns before the work is done. The path is read here, before leaving the main thread.
    workers.post([server = *this, request = retain(request),
                  path = text_or_empty(webkit_uri_scheme_request_get_path(request))]() mutable {
      // Moving the request along means that the worker keeps no reference that it could be the
      // last to release.
      server.main_thread.post([request = std::move(request), asset = server.assets->serve(path)]() mutable {
        respond(request.get(), std::move(asset));
      });
    });
  }
};

}  // namespace

void serve_embedded_interface(WebKitWebContext* context, Workers& workers, MainThread& main_thread) {
  auto assets = std::make_shared<const context::AssetTable>(context::interface_files());
  webkit_web_context_register_uri_scheme(
      context, scheme,
      [](WebKitURISchemeRequest* request, gpointer server) {
        static_cast<AssetServer*>(server)->serve(request);
      },
      new AssetServer{std::move(assets), workers, main_thread},
      [](gpointer server) { delete static_cast<AssetServer*>(server); });

  auto* const security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace tavix::shell
