// The reader walks the pattern's text by recursive descent over the constructs the rule file's
// patterns are written with, and for each sub-pattern computes the least byte length of its
// matches, failing as soon as a construct might match a byte outside the secret word bytes or
// look outside the match. Under (?i) a letter also matches its other ASCII case, and 'k' and 's'
// the non-ASCII letters that fold to them; whatever a letter matches counts.
#include "detectors/secret_words.h"

#include <algorithm>
#include <optional>

#include "detectors/patterns/pattern_bytes.h"
#include "detectors/text_scan.h"

namespace tavel {
namespace {

bool is_ascii_letter(char c) { return is_one_of<kLetterBytes>(c); }

bool is_ascii_alphanumeric(char c) { return is_one_of<kAlnumBytes>(c); }

class WordLocalReader {
 public:
  explicit WordLocalReader(std::string_view pattern) : pattern_(pattern) {}

  // The least byte length of the pattern's matches, or nothing when a match may hold a byte
  // other than a secret word byte, the pattern looks outside its match, or it holds a construct
  // the reader does not know.
  std::optional<std::size_t> shortest_match() {
    if (!read_leading_flags()) return std::nullopt;
    const std::optional<std::size_t> shortest = alternatives();
    return pos_ == pattern_.size() ? shortest : std::nullopt;
  }

 private:
  bool at(char c) const { return pos_ < pattern_.size() && pattern_[pos_] == c; }

  // "(?i)", "(?is)", …: only flags that leave a secret word pattern as it is, folding aside.
  bool read_leading_flags() {
    if (!pattern_.starts_with("(?") || pattern_.substr(2).starts_with(":")) return true;
    const std::size_t close = pattern_.find(')');
    if (close == std::string_view::npos) return false;
    const std::string_view flags = pattern_.substr(2, close - 2);
    if (flags.empty() || flags.find_first_not_of("imsU") != std::string_view::npos) return false;
    folded_ = flags.find('i') != std::string_view::npos;
    pos_ = close + 1;
    return true;
  }

  // Alternatives up to a closing parenthesis or the end: the shortest of their least lengths.
  std::optional<std::size_t> alternatives() {
    std::optional<std::size_t> shortest = sequence();
    while (shortest && at('|')) {
      ++pos_;
      const std::optional<std::size_t> next = sequence();
      shortest = next ? std::optional(std::min(*shortest, *next)) : std::nullopt;
    }
    return shortest;
  }

  std::optional<std::size_t> sequence() {
    std::size_t length = 0;
    while (pos_ < pattern_.size() && !at('|') && !at(')')) {
      const std::optional<std::size_t> one = atom();
      if (!one) return std::nullopt;
      const std::optional<std::size_t> times = least_repetitions();
      if (!times) return std::nullopt;
      length += *one * *times;
    }
    return length;
  }

  std::optional<std::size_t> atom() {
    const char c = pattern_[pos_];
    if (c == '(') {
      ++pos_;
      if (at('?')) {
        if (!pattern_.substr(pos_).starts_with("?:")) return std::nullopt;
        pos_ += 2;
      }
      const std::optional<std::size_t> inner = alternatives();
      if (!inner || !at(')')) return std::nullopt;
      ++pos_;
      return inner;
    }
    if (c == '[') return bracket_class();
    char literal = 0;
    if (!read_char(literal) || !matches_word_bytes_only(literal)) return std::nullopt;
    return 1;
  }

  // A character standing for itself: an ASCII byte other than the operators, or escaped
  // punctuation. Escaped letters and digits are classes or assertions (\d, \s, \b, \x41, …).
  bool read_char(char& c) {
    c = pattern_[pos_];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c == '\\') {
      if (pos_ + 1 >= pattern_.size()) return false;
      c = pattern_[pos_ + 1];
      if (static_cast<unsigned char>(c) >= 0x80 || is_ascii_alphanumeric(c)) return false;
      pos_ += 2;
      return true;
    }
    if (std::string_view(".^$*+?{}[]()|").find(c) != std::string_view::npos) return false;
    ++pos_;
    return true;
  }

  // [members]: one character, each member a character or a range of them. A negated class holds
  // nearly every character; a nested '[' may open a named class.
  std::optional<std::size_t> bracket_class() {
    ++pos_;
    if (at('^')) return std::nullopt;
    bool first = true;  // a ']' right after the opening is a member
    while (pos_ < pattern_.size() && (first || !at(']'))) {
      first = false;
      char low = 0;
      if (!read_member(low)) return std::nullopt;
      char high = low;
      if (at('-') && pos_ + 1 < pattern_.size() && pattern_[pos_ + 1] != ']') {
        ++pos_;
        if (!read_member(high) || high < low) return std::nullopt;
      }
      for (int c = low; c <= high; ++c) {
        if (!matches_word_bytes_only(static_cast<char>(c))) return std::nullopt;
      }
    }
    if (!at(']')) return std::nullopt;
    ++pos_;
    return 1;
  }

  bool read_member(char& c) {
    c = pattern_[pos_];
    if (c == '\\') return read_char(c);
    if (c == '[' || static_cast<unsigned char>(c) >= 0x80) return false;
    ++pos_;
    return true;
  }

  // After an atom: how many times it repeats at least (1 without a repetition), or nothing for a
  // repetition the reader does not know.
  std::optional<std::size_t> least_repetitions() {
    std::size_t least = 1;
    if (at('?') || at('*')) {
      least = 0;
      ++pos_;
    } else if (at('+')) {
      ++pos_;
    } else if (at('{')) {
      // {n}, {n,} or {n,m}; anything else is no repetition, and its braces are no word bytes.
      ++pos_;
      if (!read_number(least)) return std::nullopt;
      std::size_t most = 0;
      if (at(',')) {
        ++pos_;
        if (pos_ < pattern_.size() && pattern_[pos_] != '}' && !read_number(most)) {
          return std::nullopt;
        }
      }
      if (!at('}')) return std::nullopt;
      ++pos_;
    } else {
      return least;
    }
    if (at('?')) ++pos_;  // lazy: the same matches, preferred differently
    return least;
  }

  // A repetition count: the engine allows at most 1000.
  bool read_number(std::size_t& number) {
    const std::size_t first = pos_;
    number = 0;
    while (pos_ < pattern_.size() && pos_ - first < 4 && pattern_[pos_] >= '0' &&
           pattern_[pos_] <= '9') {
      number = number * 10 + static_cast<std::size_t>(pattern_[pos_++] - '0');
    }
    return pos_ > first;
  }

  // Whether every character that the pattern character `c` matches is made of secret word bytes.
  bool matches_word_bytes_only(char c) const {
    const auto word = [](std::string_view bytes) {
      return std::all_of(bytes.begin(), bytes.end(), is_secret_word_byte);
    };
    if (!is_secret_word_byte(c)) return false;
    if (!folded_ || !is_ascii_letter(c)) return true;
    const char lower = static_cast<char>(c | 0x20);
    return is_secret_word_byte(lower) && is_secret_word_byte(static_cast<char>(lower - 0x20)) &&
           (lower != 'k' || word(kKelvinSign)) && (lower != 's' || word(kLongS));
  }

  std::string_view pattern_;
  std::size_t pos_ = 0;
  bool folded_ = false;
};

}  // namespace

bool is_word_local_pattern(std::string_view pattern) {
  const std::optional<std::size_t> shortest = WordLocalReader(pattern).shortest_match();
  return shortest && *shortest >= kShortestWordSecret;
}

}  // namespace tavel
