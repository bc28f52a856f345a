/*
 * Serves the tessavel scheme. Each request's full address is checked against the application's
 * origin, its path is looked up through serve_page_asset, and the answer is wrapped into a WebKit
 * response with status, content type and headers. An unknown path or another host gets a
 * plain-text 404. The manifest pointer given at registration is what every request reads.
 */
#include "shell/page_scheme.h"

#include <libsoup/soup.h>

#include "shell/page_server.h"

namespace tavel::shell {
namespace {

constexpr int kNotFound = 404;

void finish(WebKitURISchemeRequest* request, int status, std::string body,
            const std::string& content_type, const std::string& csp) {
  // The size is taken before the move, which leaves `body` empty.
  const gsize size = body.size();
  // The text moves to the heap and belongs to the GBytes, whose free function deletes it when its
  // last reference goes, so the data outlives this function while WebKit reads the stream.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());

  // set_http_headers() replaces every header, and set_content_type() adds no Content-Type
  // header: without one here nosniff would refuse the style sheet and the script.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  // An empty policy marks an asset that is not a document, which is sent without a policy header.
  if (!csp.empty()) soup_message_headers_replace(headers, "Content-Security-Policy", csp.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);

  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& manifest = *static_cast<const AppManifest*>(data);
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  auto response = is_page_uri(uri)
                      ? serve_page_asset(manifest, webkit_uri_scheme_request_get_path(request))
                      : std::nullopt;
  if (!response) {
    finish(request, kNotFound, "not found", "text/plain; charset=utf-8", "");
    return;
  }
  finish(request, SOUP_STATUS_OK, std::move(response->body), response->content_type, response->csp);
}

}  // namespace

std::string page_uri(std::string_view url) {
  return std::string(kPageOrigin) + "/" + std::string(url);
}

bool is_page_uri(std::string_view uri) {
  return uri.starts_with(kPageOrigin) &&
         (uri.size() == kPageOrigin.size() || uri[kPageOrigin.size()] == '/');
}

void register_page_scheme(WebKitWebContext* context, const AppManifest& manifest) {
  // No destroy function is given, so nothing frees the manifest, and the const_cast only fits the
  // gpointer parameter because serve just reads it.
  webkit_web_context_register_uri_scheme(context, std::string(kPageScheme).c_str(), serve,
                                         const_cast<AppManifest*>(&manifest), nullptr);
}

}  // namespace tavel::shell
