// One pass over the text, tracking whether a key or a value is being read: dots separate key
// parts only in a key (in a value they belong to numbers and dates), and an opening bracket where
// a key of the root would stand begins a table header (anywhere else in a key the parser refuses
// it). Only ASCII punctuation moves the scan from one state to another, so bytes the parser reads
// otherwise (a byte-order mark, other blanks) cannot hide a level from it.
#include "settings/toml_nesting.h"

#include <vector>

namespace tavel {
namespace {

class NestingScan {
 public:
  NestingScan(std::string_view text, std::size_t limit) : text_(text), limit_(limit) {}

  std::optional<std::size_t> run() {
    while (pos_ < text_.size()) {
      switch (text_[pos_]) {
        case '\n':
          end_line();
          break;
        case '#':
          pos_ = std::min(text_.find('\n', pos_), text_.size());
          continue;
        case '"':
        case '\'':
          pos_ = string_end(pos_);
          continue;
        case '[':
          if (in_key_ && open_.empty()) {
            if (!header()) return pos_;
            continue;
          }
          if (!open({false, 0})) return pos_;
          break;
        case '{':
          if (!open({true, 0})) return pos_;
          break;
        case ']':
        case '}':
          close();
          break;
        case ',':
          if (!open_.empty() && open_.back().table) start_inline_key();
          break;
        case '=':
          in_key_ = false;
          break;
        case '.':
          if (in_key_ && !add_key_part()) return pos_;
          break;
        default:
          break;
      }
      ++pos_;
    }
    return std::nullopt;
  }

 private:
  struct Container {
    bool table;             // an inline table, else an array
    std::size_t key_parts;  // parts after the first of the key being defined in it
  };

  bool deeper(std::size_t levels) {
    depth_ += levels;
    return depth_ <= limit_;
  }

  // A line outside any value ends its key/value pair; inside an array it does not.
  void end_line() {
    if (!open_.empty()) return;
    depth_ -= line_key_parts_;
    line_key_parts_ = 0;
    in_key_ = true;
  }

  bool add_key_part() {
    ++(open_.empty() ? line_key_parts_ : open_.back().key_parts);
    return deeper(1);
  }

  bool open(Container container) {
    open_.push_back(container);
    in_key_ = container.table;
    return deeper(1);
  }

  void close() {
    if (open_.empty()) return;
    depth_ -= 1 + open_.back().key_parts;
    open_.pop_back();
    in_key_ = false;
  }

  void start_inline_key() {
    depth_ -= open_.back().key_parts;
    open_.back().key_parts = 0;
    in_key_ = true;
  }

  // Reads "[a.b]" or "[[a.b]]" up to its closing bracket or the end of the line; the header's
  // levels replace the last one's. False when they are too many.
  bool header() {
    depth_ -= header_levels_;
    const bool array = text_.substr(pos_, 2) == "[[";
    header_levels_ = array ? 2 : 1;
    if (!deeper(header_levels_)) return false;
    pos_ += header_levels_;
    while (pos_ < text_.size() && text_[pos_] != ']' && text_[pos_] != '\n') {
      if (text_[pos_] == '"' || text_[pos_] == '\'') {
        pos_ = string_end(pos_);
        continue;
      }
      if (text_[pos_] == '.') {
        ++header_levels_;
        if (!deeper(1)) return false;
      }
      ++pos_;
    }
    while (pos_ < text_.size() && text_[pos_] == ']') ++pos_;
    return true;
  }

  // The end of the string opening at `at`: basic strings ("…", """…""") have backslash escapes,
  // literal ones ('…', '''…''') none. A one-line string stops at the end of its line, where the
  // parser stops too; a closing run of up to five quotes ends a multi-line string, the first
  // one or two being its content.
  std::size_t string_end(std::size_t at) const {
    const char quote = text_[at];
    const bool escapes = quote == '"';
    const std::string_view triple = escapes ? R"(""")" : "'''";
    if (text_.substr(at, 3) == triple) {
      for (std::size_t p = at + 3; p < text_.size(); ++p) {
        if (escapes && text_[p] == '\\') {
          ++p;
        } else if (text_.substr(p, 3) == triple) {
          p += 3;
          for (int content = 0; content < 2 && p < text_.size() && text_[p] == quote; ++content) {
            ++p;
          }
          return p;
        }
      }
      return text_.size();
    }
    std::size_t p = at + 1;
    while (p < text_.size() && text_[p] != quote && text_[p] != '\n') {
      p += escapes && text_[p] == '\\' && p + 1 < text_.size() && text_[p + 1] != '\n' ? 2 : 1;
    }
    return p < text_.size() && text_[p] == quote ? p + 1 : p;
  }

  std::string_view text_;
  std::size_t limit_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;  // header_levels_ + line_key_parts_ + the open containers' levels
  std::size_t header_levels_ = 0;
  std::size_t line_key_parts_ = 0;
  std::vector<Container> open_;
  bool in_key_ = true;
};

}  // namespace

std::optional<std::size_t> excessive_toml_nesting(std::string_view text, std::size_t limit) {
  return NestingScan(text, limit).run();
}

}  // namespace tavel
