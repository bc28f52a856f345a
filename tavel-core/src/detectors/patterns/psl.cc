#include "detectors/patterns/psl.h"

#include <algorithm>
#include <string>

#include "tavel/text.h"

namespace tavel {
namespace embedded {
extern const std::string_view multi_label_suffixes;
}  // namespace embedded

namespace {

// The table file: '#' starts a comment to the end of its line; the rest is names separated by
// blanks.
std::unordered_set<std::string_view> read_suffix_table(std::string_view file) {
  std::unordered_set<std::string_view> names;
  constexpr std::string_view kBlanks = " \t\r\n";
  while (!file.empty()) {
    std::size_t line_end = file.find('\n');
    std::string_view line = file.substr(0, line_end);
    file.remove_prefix(line_end == std::string_view::npos ? file.size() : line_end + 1);
    line = line.substr(0, line.find('#'));
    for (std::size_t start = line.find_first_not_of(kBlanks); start != std::string_view::npos;
         start = line.find_first_not_of(kBlanks, start)) {
      std::size_t end = std::min(line.find_first_of(kBlanks, start), line.size());
      names.insert(line.substr(start, end - start));
      start = end;
    }
  }
  return names;
}

// The last '.' strictly before `pos`, or npos.
std::size_t dot_before(std::string_view name, std::size_t pos) {
  return pos == 0 ? std::string_view::npos : name.rfind('.', pos - 1);
}

}  // namespace

const std::unordered_set<std::string_view>& multi_label_suffixes() {
  static const std::unordered_set<std::string_view> table =
      read_suffix_table(embedded::multi_label_suffixes);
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
    if (cut == std::string_view::npos) return whole;
  }
  return {name.substr(0, cut), name.substr(cut + 1)};
}

}  // namespace tavel
