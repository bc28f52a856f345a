/*
 * Turns a scheme path into a response by looking it up in the manifest's asset table and choosing
 * its media type from the path's ending. The Brotli bytes are then decoded into a buffer of the
 * recorded size. Only documents get a content-security policy. A path that is in the table but has
 * an unknown ending, or bytes that fail to decode, end the process through fatal.
 */
#include "shell/page_server.h"

#include <brotli/decode.h>

#include "shell/content_security_policy.h"
#include "shell/fault.h"

namespace tavel::shell {
namespace {

struct MediaType {
  std::string_view extension;
  std::string_view content_type;
  bool document;
};

// Only these three endings can be served; a table path with any other ending ends the process when
// it is requested.
constexpr MediaType kMediaTypes[] = {
    {".html", "text/html; charset=utf-8", true},
    {".css", "text/css; charset=utf-8", false},
    {".js", "text/javascript; charset=utf-8", false},
};

const MediaType* media_type_of(std::string_view path) {
  for (const auto& type : kMediaTypes) {
    if (path.ends_with(type.extension)) return &type;
  }
  return nullptr;
}

}  // namespace

std::string decode_page_asset(const PageAsset& asset) {
  // The buffer is sized to the recorded size, and the decoder writes at most that many bytes, then
  // sets `size` to the count it wrote.
  std::string decoded(asset.decoded_size, '\0');
  std::size_t size = decoded.size();
  const auto result = BrotliDecoderDecompress(
      asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()), &size,
      reinterpret_cast<std::uint8_t*>(decoded.data()));
  // A result that is not success covers output that would not fit; the size check covers output
  // that came out shorter than recorded.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.decoded_size) {
    fatal("embedded page asset does not decode: " + asset.path);
  }
  return decoded;
}

std::optional<PageResponse> serve_page_asset(const AppManifest& manifest, std::string_view path) {
  const auto found = manifest.assets.assets.find(path);
  if (found == manifest.assets.assets.end()) return std::nullopt;
  const MediaType* type = media_type_of(path);
  if (type == nullptr) fatal("embedded page asset of unknown type: " + found->second.path);

  PageResponse response;
  response.body = decode_page_asset(found->second);
  response.content_type = type->content_type;
  if (type->document) {
    // The policy is built for this exact path, so the document gets its own script hashes besides
    // the global ones.
    response.csp = content_security_policy_header(manifest.csp, manifest.assets, path);
  }
  return response;
}

}  // namespace tavel::shell
