/*
 * Serves the embedded assets to WebKit under the application's URL scheme. register_on installs a
 * static callback with this object as user data and no destroy function, so the AppScheme must
 * live as long as the context may call it. Each request is checked against the serving view and
 * the exact origin, resolved to an asset, decoded into a heap string and given to WebKit as a
 * memory stream with its content type. Every failure finishes the request with a permission-denied
 * error that carries the reason.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <brotli/decode.h>
#include <libsoup/soup.h>

#include "config/settings.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/navigation_policy.hpp"

namespace kestrova::shell::gtk {

Result<std::string> decode_asset(const Asset& asset) {
  const auto* bytes = reinterpret_cast<const char*>(asset.data);
  if (!asset.brotli) return std::string(bytes, asset.size);
  // The output is sized from the stored original size up front; the one-shot Brotli decoder
  // reports an error rather than grow the buffer when the data decodes to more.
  std::string out(asset.original_size, '\0');
  size_t size = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.size, asset.data, &size, reinterpret_cast<uint8_t*>(out.data()));
  // A shorter result is also rejected, so an entry whose original_size does not match its data is
  // never served with trailing zero bytes.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.original_size)
    return fail("Failed to decompress " + std::string(asset.path));
  return out;
}

AppScheme::AppScheme(AssetTable assets, std::function<bool(WebKitWebView*)> serves)
    : assets_(assets), serves_(std::move(serves)) {}

void AppScheme::register_on(WebKitWebContext* context) {
  const std::string scheme(config::app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &AppScheme::on_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void AppScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<const AppScheme*>(self)->answer(request);
}

void AppScheme::answer(WebKitURISchemeRequest* request) const {
  auto refuse = [request](const char* why) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why));
    webkit_uri_scheme_request_finish_error(request, error.get());
  };
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!serves_(webkit_uri_scheme_request_get_web_view(request)))
    return refuse("The application's pages are shown only in its main window");
  // kestrova://localhost only; WebKit hands other hosts of the scheme here too.
  const std::string_view origin = scheme_origin();
  const std::string_view address = uri ? uri : "";
  if (!address.starts_with(origin) ||
      (address.size() > origin.size() && address[origin.size()] != '/' &&
       address[origin.size()] != '?' && address[origin.size()] != '#'))
    return refuse("Unknown host");

  const char* path = webkit_uri_scheme_request_get_path(request);
  const Asset* asset = resolve_asset(assets_, path ? path : "");
  // This happens only when the table has no index page, because resolve_asset falls back to it on
  // any other miss.
  if (asset == nullptr) return refuse("The user interface is missing");
  auto bytes = decode_asset(*asset);
  if (!bytes) return refuse(bytes.error().text.c_str());

  // The decoded string moves to the heap and the GBytes owns it; the free function deletes it once
  // the last reference, which ends up being the stream's, is gone.
  auto* owned = new std::string(std::move(*bytes));
  GBytes* data = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
  const auto size = static_cast<gint64>(g_bytes_get_size(data));
  // The stream holds its own reference, so the data stays alive after this unref.
  g_bytes_unref(data);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  const std::string type(content_type_for(asset->path));
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // Also as a header, so the page's own requests (fetch) see it. No content-security policy.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace kestrova::shell::gtk
