#include "detectors/rule_prefilter.h"

#include <re2/re2.h>
#include <re2/set.h>

namespace tavel {

class RulePrefilter::Impl {
 public:
  static RE2::Options options() {
    // The same options as Pattern's, so each member parses to the same expression.
    RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(64 << 20);
    return options;
  }

  explicit Impl(const std::vector<std::string>& re2_texts) : set_(options(), RE2::UNANCHORED) {
    for (const std::string& text : re2_texts) {
      if (set_.Add(text, nullptr) < 0) return;
    }
    usable_ = set_.Compile();
  }

  bool usable() const { return usable_; }

  // Indices of the patterns that match; false when the set could not tell.
  bool matching(std::string_view text, std::vector<int>& indices) const {
    RE2::Set::ErrorInfo error;
    const bool any = set_.Match(re2::StringPiece(text.data(), text.size()), &indices, &error);
    return any || error.kind == RE2::Set::kNoError;
  }

 private:
  RE2::Set set_;
  bool usable_ = false;
};

RulePrefilter::RulePrefilter(const std::vector<std::string>& re2_texts)
    : impl_(std::make_unique<Impl>(re2_texts)), count_(re2_texts.size()) {}

RulePrefilter::~RulePrefilter() = default;

std::vector<bool> RulePrefilter::may_match(std::string_view text) const {
  std::vector<int> indices;
  if (!impl_->usable() || !impl_->matching(text, indices)) return std::vector<bool>(count_, true);
  std::vector<bool> flags(count_, false);
  for (const int index : indices) flags[static_cast<std::size_t>(index)] = true;
  return flags;
}

}  // namespace tavel
