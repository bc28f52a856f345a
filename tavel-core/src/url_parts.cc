/*
 * Splits a URL purely by text at its first "://" into views of scheme, authority, tail and host,
 * with no decoding or validation.
 */
#include "url_parts.h"

namespace tavel {

std::optional<UrlParts> split_url(std::string_view url) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  UrlParts parts;
  parts.scheme = url.substr(0, separator);
  const std::string_view rest = url.substr(separator + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  parts.authority = rest.substr(0, authority_end);
  // Cutting at the authority's size also works when no '/', '?' or '#' was found; the tail is then
  // empty.
  parts.tail = rest.substr(parts.authority.size());
  if (parts.authority.starts_with('[')) {
    const std::size_t close = parts.authority.find(']');
    parts.host = parts.authority.substr(
        1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  } else {
    // A port is cut off: "localhost:8080" gives "localhost". With no ':', find returns npos and
    // the whole authority is kept.
    parts.host = parts.authority.substr(0, parts.authority.find(':'));
  }
  return parts;
}

}  // namespace tavel
