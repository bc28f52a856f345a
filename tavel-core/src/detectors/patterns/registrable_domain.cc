/*
 * Splits a host name at the dot before its registrable domain: the last two labels, or three when
 * the last two form a listed suffix.
 */
#include "detectors/patterns/registrable_domain.h"

#include <string>

#include "tavel/text.h"

namespace tavel {
namespace embedded {
extern const std::string_view multi_label_suffixes;
}  // namespace embedded

namespace {

// The last '.' strictly before `pos`, or npos.
std::size_t dot_before(std::string_view name, std::size_t pos) {
  return pos == 0 ? std::string_view::npos : name.rfind('.', pos - 1);
}

}  // namespace

const NameSet& multi_label_suffixes() {
  static const NameSet table = make_name_set(list_words(embedded::multi_label_suffixes));
  return table;
}

DomainSplit registrable_domain(std::string_view name) {
  const DomainSplit whole{std::nullopt, name};
  const std::size_t before_last = name.rfind('.');
  if (before_last == std::string_view::npos) return whole;
  const std::size_t before_last_two = dot_before(name, before_last);
  if (before_last_two == std::string_view::npos) return whole;
  std::size_t cut = before_last_two;
  if (multi_label_suffixes().contains(ascii_lower(name.substr(before_last_two + 1)))) {
    cut = dot_before(name, before_last_two);
    // So "example.co.uk" alone, with no earlier dot, is wholly registrable.
    if (cut == std::string_view::npos) return whole;
  }
  return {name.substr(0, cut), name.substr(cut + 1)};
}

}  // namespace tavel
