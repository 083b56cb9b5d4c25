#include "shell/gtk/asset_scheme.h"

#include <brotli/decode.h>
#include <libsoup/soup.h>

#include "shell/gtk/guarded.h"
#include "shell/navigation_guard.h"

namespace kelvora::shell {

std::optional<ServedAsset> unpack_asset(const config::AssetTable& table, std::string_view path) {
  if (path == "/") path = "/index.html";
  const config::EmbeddedAsset* asset = table.find(path);
  if (asset == nullptr) return std::nullopt;
  ServedAsset out;
  out.content_type = std::string(asset->content_type);
  out.body.resize(asset->unpacked_size);
  std::size_t size = out.body.size();
  if (BrotliDecoderDecompress(asset->compressed.size(), asset->compressed.data(), &size,
                              out.body.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != asset->unpacked_size) {
    return std::nullopt;
  }
  return out;
}

void AssetScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, ASSET_SCHEME, &AssetScheme::handle, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME);
}

void AssetScheme::handle(WebKitURISchemeRequest* request, gpointer self) {
  auto* scheme = static_cast<AssetScheme*>(self);
  if (!guarded([&] { return scheme->serve(request); }, false)) {
    // Every request is finished exactly once, also when serving it failed.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "asset not served");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

bool AssetScheme::serve(WebKitURISchemeRequest* request) {
  // Only the page's own origin is served; the host keeps its case under this scheme.
  std::optional<ServedAsset> asset;
  if (guard_navigation(webkit_uri_scheme_request_get_uri(request))) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    asset = unpack_asset(table_, path != nullptr ? path : "");
  }
  const bool found = asset.has_value();
  if (!found) asset = ServedAsset{"text/plain", {}};

  const gsize length = asset->body.size();
  GBytes* bytes = g_bytes_new(asset->body.data(), length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, found ? 200 : 404, found ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  // Once headers are set they are the response's headers: the type must be among them, or WebKit
  // sees none, and with nosniff the style sheet is dropped.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", served_policy_.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers over
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  return true;
}

}  // namespace kelvora::shell
