/*
 * Tests a label, ignoring ASCII case, against name sets of top-level domains and file extensions
 * built from embedded word lists.
 */
#include "detectors/patterns/psl.h"

namespace tavel {
namespace embedded {
extern const std::string_view tld_list;
extern const std::string_view file_extension_list;
}  // namespace embedded

NameSet load_tld_set(std::string_view list) { return make_name_set(list_words(list)); }

bool is_known_tld(std::string_view label) {
  // Built once, on the first call, then only read.
  static const ScreenedNameSet tlds(load_tld_set(embedded::tld_list));
  return tlds.contains_ascii_lower(label);
}

bool is_file_extension(std::string_view label) {
  static const ScreenedNameSet extensions(make_name_set(list_words(embedded::file_extension_list)));
  return extensions.contains_ascii_lower(label);
}

}  // namespace tavel
