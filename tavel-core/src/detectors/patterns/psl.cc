#include "detectors/patterns/psl.h"

namespace tavel {
namespace embedded {
extern const std::string_view tld_list;
extern const std::string_view file_extension_list;
}  // namespace embedded

NameSet load_tld_set(std::string_view list) { return make_name_set(list_words(list)); }

bool is_known_tld(std::string_view label) {
  static const NameSet tlds = load_tld_set(embedded::tld_list);
  return contains_ascii_lower(tlds, label);
}

bool is_file_extension(std::string_view label) {
  static const NameSet extensions = make_name_set(list_words(embedded::file_extension_list));
  return contains_ascii_lower(extensions, label);
}

}  // namespace tavel
