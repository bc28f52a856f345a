// Overlap resolution sorts the candidates once by compare_candidates, then walks them keeping an
// ordered map from start to end of the spans already kept. Kept spans never overlap, so a new span
// [s, e) conflicts only with the kept span that starts at or before s (when it reaches past s) or
// with the first one starting at or after s (when it starts before e): two map lookups per
// candidate. Both sorts are stable and hand-written, insertion for short lists and a bottom-up
// merge with one scratch buffer beyond, so ties keep the detectors' input order.
#include "overlaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

#include "allowlist.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// Lists up to this size are sorted by insertion; longer ones by merging.
constexpr std::size_t kInsertionSortLimit = 20;

std::uint64_t span_length(const Candidate& c) { return c.end > c.start ? c.end - c.start : 0; }

template <typename Before>
void insertion_sort(std::vector<Candidate>& items, Before before) {
  for (std::size_t i = 1; i < items.size(); ++i) {
    Candidate item = std::move(items[i]);
    std::size_t j = i;
    for (; j > 0 && before(item, items[j - 1]); --j) items[j] = std::move(items[j - 1]);
    items[j] = std::move(item);
  }
}

// Merges from[lo, mid) and from[mid, hi) into to[lo, hi); the left run wins ties.
template <typename Before>
void merge_runs(std::vector<Candidate>& from, std::vector<Candidate>& to, std::size_t lo,
                std::size_t mid, std::size_t hi, Before before) {
  std::size_t left = lo;
  std::size_t right = mid;
  for (std::size_t out = lo; out < hi; ++out) {
    const bool take_right = left == mid || (right < hi && before(from[right], from[left]));
    to[out] = std::move(from[take_right ? right++ : left++]);
  }
}

template <typename Before>
void merge_sort(std::vector<Candidate>& items, Before before) {
  const std::size_t n = items.size();
  std::vector<Candidate> scratch(n);
  std::vector<Candidate>* from = &items;
  std::vector<Candidate>* to = &scratch;
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      merge_runs(*from, *to, lo, mid, hi, before);
    }
    std::swap(from, to);
  }
  if (from != &items) items = std::move(*from);
}

template <typename Before>
void stable_sort_candidates(std::vector<Candidate>& items, Before before) {
  if (items.size() > kInsertionSortLimit) {
    merge_sort(items, before);
  } else {
    insertion_sort(items, before);
  }
}

// Kept spans, start → end; they never overlap.
bool overlaps_kept(const std::map<std::uint64_t, std::uint64_t>& kept, const Candidate& c) {
  const auto next = kept.lower_bound(c.start);
  if (next != kept.end() && next->first < c.end) return true;
  return next != kept.begin() && std::prev(next)->second > c.start;
}

}  // namespace

int detector_priority(std::string_view label) {
  const std::string_view name = label.substr(0, label.find(':'));
  if (name == "manual") return 4;
  if (name == "dictionary") return 3;
  if (name == "regex" || name == "secret" || name == "structured" || name == "entropy") return 2;
  return 1;
}

bool compare_candidates(const Candidate& a, const Candidate& b) {
  const std::uint64_t length_a = span_length(a);
  const std::uint64_t length_b = span_length(b);
  if (length_a != length_b) return length_a > length_b;
  const int priority_a = detector_priority(a.detector);
  const int priority_b = detector_priority(b.detector);
  if (priority_a != priority_b) return priority_a > priority_b;
  if (!std::isnan(a.confidence) && !std::isnan(b.confidence) && a.confidence != b.confidence) {
    return a.confidence > b.confidence;
  }
  if (a.start != b.start) return a.start < b.start;
  return a.kind < b.kind;
}

std::vector<Candidate> resolve_overlaps(std::vector<Candidate> candidates) {
  std::erase_if(candidates, [](const Candidate& c) { return c.end <= c.start; });
  stable_sort_candidates(candidates, compare_candidates);

  std::map<std::uint64_t, std::uint64_t> kept_spans;
  std::vector<Candidate> kept;
  for (Candidate& candidate : candidates) {
    if (overlaps_kept(kept_spans, candidate)) continue;
    kept_spans.emplace(candidate.start, candidate.end);
    kept.push_back(std::move(candidate));
  }
  stable_sort_candidates(kept,
                         [](const Candidate& a, const Candidate& b) { return a.start < b.start; });
  return kept;
}

std::vector<Candidate> filter_candidates(std::vector<Candidate> candidates, std::string_view text,
                                         const Allowlist& allowlist) {
  std::erase_if(candidates, [&](const Candidate& c) {
    if (c.kind.tag == KindTag::kUrl || c.kind.tag == KindTag::kConnectionString) return true;
    const std::string_view value =
        slice_on_char_boundaries(text, c.start, c.end).value_or(std::string_view{});
    return is_allowed(allowlist, value, c.kind);
  });
  return candidates;
}

}  // namespace tavel
