// Overlap resolution first splits the candidates into groups chained together by overlaps: a
// candidate can only lose to a member of its own group, and most detected values overlap nothing,
// so most groups are single candidates kept at once. The groups come from one walk in start order;
// each detector lists its candidates mostly in text order, so that order comes from merging the
// list's ascending runs. Each larger group is sorted in compare_candidates order and walked keeping
// the spans already kept: a small group checks each one; a large one keeps an ordered map from
// start to end. Kept spans never overlap, so a new span [s, e) conflicts only with the kept span
// that starts at or before s (when it reaches past s) or with the first one starting at or after s
// (when it starts before e): two map lookups per candidate.
//
// The compare_candidates sort is hand-written because a NaN confidence makes compare_candidates no
// strict weak order (a NaN ties with every confidence, so two candidates that each tie with a third
// need not tie with each other), and std::sort and std::stable_sort are undefined for such a
// comparison: they may read past the list. Insertion for short lists and a bottom-up merge with one
// scratch buffer beyond only ever compare and move elements inside the list, so any comparison
// gives them a defined outcome, the same on every run; both are stable, so ties keep the detectors'
// input order. With a NaN that outcome depends on the sort itself, so such a list is decided in one
// group, as a whole. The sorts move small ranking records (length and priority computed once)
// rather than the candidates and their texts. Kept spans have distinct starts, so sorting each
// group's winners by start, group after group, orders the result.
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

// Walks in start order read records laid out in list order: each one is asked for this many steps
// ahead, so that the memory has it by the time the walk gets there.
constexpr std::size_t kPrefetchDistance = 8;

// Asks the memory for every cache line of `*item` (three points at most 40 bytes apart meet each
// 64-byte line of an 80-byte record; smaller records get the same).
template <typename T>
void prefetch(const T* item) {
  static_assert(sizeof(T) <= 80);
  const char* bytes = reinterpret_cast<const char*>(item);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(T) / 2);
  __builtin_prefetch(bytes + sizeof(T) - 1);
}

std::uint64_t span_length(const Candidate& c) { return c.end > c.start ? c.end - c.start : 0; }

template <typename T, typename Before>
void insertion_sort(std::vector<T>& items, Before before) {
  for (std::size_t i = 1; i < items.size(); ++i) {
    T item = std::move(items[i]);
    std::size_t j = i;
    for (; j > 0 && before(item, items[j - 1]); --j) items[j] = std::move(items[j - 1]);
    items[j] = std::move(item);
  }
}

// Merges from[lo, mid) and from[mid, hi) into to[lo, hi); the left run wins ties.
template <typename T, typename Before>
void merge_runs(std::vector<T>& from, std::vector<T>& to, std::size_t lo, std::size_t mid,
                std::size_t hi, Before before) {
  std::size_t left = lo;
  std::size_t right = mid;
  for (std::size_t out = lo; out < hi; ++out) {
    const bool take_right = left == mid || (right < hi && before(from[right], from[left]));
    to[out] = std::move(from[take_right ? right++ : left++]);
  }
}

template <typename T, typename Before>
void merge_sort(std::vector<T>& items, Before before) {
  const std::size_t n = items.size();
  std::vector<T> scratch(n);
  std::vector<T>* from = &items;
  std::vector<T>* to = &scratch;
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

// Sorts by merging the ascending runs the list already has, adjacent ones pairwise.
template <typename T>
void merge_ascending_runs(std::vector<T>& items) {
  std::vector<std::size_t> bounds = {0};  // where each run starts, then the end
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i] < items[i - 1]) bounds.push_back(i);
  }
  bounds.push_back(items.size());
  if (bounds.size() <= 2) return;
  std::vector<T> scratch(items.size());
  std::vector<T>* from = &items;
  std::vector<T>* to = &scratch;
  const auto before = [](const T& a, const T& b) { return a < b; };
  std::vector<std::size_t> merged;
  while (bounds.size() > 2) {
    merged.assign(1, 0);
    for (std::size_t k = 0; k + 1 < bounds.size(); k += 2) {
      const std::size_t hi = k + 2 < bounds.size() ? bounds[k + 2] : bounds[k + 1];
      merge_runs(*from, *to, bounds[k], bounds[k + 1], hi, before);
      merged.push_back(hi);
    }
    bounds.swap(merged);
    std::swap(from, to);
  }
  if (from != &items) items = std::move(*from);
}

template <typename T, typename Before>
void stable_sort(std::vector<T>& items, Before before) {
  if (items.size() > kInsertionSortLimit) {
    merge_sort(items, before);
  } else {
    insertion_sort(items, before);
  }
}

// The keys of compare_candidates but the kind, copied out of the candidate so that sorting and the
// walk stay in one compact array.
struct Ranked {
  std::uint64_t length = 0;
  std::uint64_t start = 0;
  float confidence = 0.0f;
  int priority = 0;
  const Candidate* candidate = nullptr;

  std::uint64_t end() const { return start + length; }
};

Ranked rank(const Candidate& c, int priority) {
  return Ranked{span_length(c), c.start, c.confidence, priority, &c};
}

bool ranked_before(const Ranked& a, const Ranked& b) {
  if (a.length != b.length) return a.length > b.length;
  if (a.priority != b.priority) return a.priority > b.priority;
  // A NaN on either side ties at this step.
  if (!std::isnan(a.confidence) && !std::isnan(b.confidence) && a.confidence != b.confidence) {
    return a.confidence > b.confidence;
  }
  if (a.start != b.start) return a.start < b.start;
  return a.candidate->kind < b.candidate->kind;
}

// Groups up to this size check a new span against each kept one; larger ones keep an ordered map.
constexpr std::size_t kLinearGroupLimit = 16;

bool shares_a_byte(std::uint64_t start, std::uint64_t end, const Ranked& r) {
  return start < r.end() && r.start < end;
}

// Kept spans, start → end; they never overlap.
bool overlaps_kept(const std::map<std::uint64_t, std::uint64_t>& kept, const Ranked& r) {
  const auto next = kept.lower_bound(r.start);
  if (next != kept.end() && next->first < r.end()) return true;
  return next != kept.begin() && std::prev(next)->second > r.start;
}

// Walks `group` in compare_candidates order and appends to `kept` every member that shares no
// byte with one kept before it.
void keep_winners(std::vector<Ranked>& group, std::vector<Ranked>& kept) {
  const std::size_t first = kept.size();
  stable_sort(group, ranked_before);
  if (group.size() <= kLinearGroupLimit) {
    for (const Ranked& r : group) {
      const bool conflicts = std::any_of(kept.begin() + first, kept.end(), [&](const Ranked& k) {
        return shares_a_byte(k.start, k.end(), r);
      });
      if (!conflicts) kept.push_back(r);
    }
    return;
  }
  std::map<std::uint64_t, std::uint64_t> kept_spans;
  for (const Ranked& r : group) {
    if (overlaps_kept(kept_spans, r)) continue;
    kept_spans.emplace(r.start, r.end());
    kept.push_back(r);
  }
}

// Where a start-ordered walk stands: the start, then the position in the list, which breaks ties.
struct StartKey {
  std::uint64_t start = 0;
  std::size_t at = 0;

  friend bool operator<(const StartKey& a, const StartKey& b) {
    return a.start != b.start ? a.start < b.start : a.at < b.at;
  }
};

// Positions of `ranked` in start order. Each detector lists its candidates mostly in text order, so
// the list is a few ascending runs, merged pairwise.
std::vector<StartKey> start_order(const std::vector<Ranked>& ranked) {
  std::vector<StartKey> keys(ranked.size());
  for (std::size_t i = 0; i < ranked.size(); ++i) keys[i] = {ranked[i].start, i};
  merge_ascending_runs(keys);
  return keys;
}

// Calls `visit` with each group of candidates chained together by overlaps (a connected component
// of the overlap relation), its members in their order in `ranked`; groups come in start order.
// Only members of one group can conflict, so deciding each group on its own keeps the same winners
// as deciding the whole list at once, as long as the order is a strict weak order (no NaN
// confidence).
template <typename Visit>
void for_each_overlap_group(const std::vector<Ranked>& ranked, Visit&& visit) {
  const std::vector<StartKey> by_start = start_order(ranked);
  std::vector<Ranked> group;
  std::size_t next = 0;
  while (next < by_start.size()) {
    const std::size_t first = next;
    std::uint64_t group_end = ranked[by_start[next++].at].end();
    for (; next < by_start.size() && by_start[next].start < group_end; ++next) {
      group_end = std::max(group_end, ranked[by_start[next].at].end());
    }
    group.clear();
    for (std::size_t i = first; i < next; ++i) {
      if (i + kPrefetchDistance < by_start.size()) {
        prefetch(&ranked[by_start[i + kPrefetchDistance].at]);
      }
      group.push_back(ranked[by_start[i].at]);
    }
    // Back to list order, for the stable sort's ties.
    if (group.size() > 1) {
      std::sort(group.begin(), group.end(),
                [](const Ranked& a, const Ranked& b) { return a.candidate < b.candidate; });
    }
    visit(group);
  }
}

void sort_by_start(std::vector<Ranked>::iterator first, std::vector<Ranked>::iterator last) {
  std::sort(first, last, [](const Ranked& a, const Ranked& b) { return a.start < b.start; });
}

// The candidates overlap resolution keeps, in start order.
std::vector<Ranked> winners_by_start(const std::vector<Candidate>& candidates) {
  std::vector<Ranked> ranked;
  ranked.reserve(candidates.size());
  // A detector's candidates come together and view the same label text: its priority is read
  // once per stretch (the same text, the same priority).
  std::string_view label;
  int priority = detector_priority(label);
  for (const Candidate& c : candidates) {
    if (c.end <= c.start) continue;
    if (c.detector.data() != label.data() || c.detector.size() != label.size()) {
      label = c.detector;
      priority = detector_priority(label);
    }
    ranked.push_back(rank(c, priority));
  }

  // Kept spans never overlap and are not empty, so their starts differ: one order by start.
  std::vector<Ranked> kept;
  kept.reserve(ranked.size());
  if (std::any_of(ranked.begin(), ranked.end(),
                  [](const Ranked& r) { return std::isnan(r.confidence); })) {
    keep_winners(ranked, kept);
    sort_by_start(kept.begin(), kept.end());
  } else {
    // Groups come in start order and cover disjoint ranges: sorting within each is enough.
    for_each_overlap_group(ranked, [&](std::vector<Ranked>& group) {
      const std::size_t first = kept.size();
      if (group.size() == 1) {
        kept.push_back(group.front());
        return;
      }
      keep_winners(group, kept);
      sort_by_start(kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end());
    });
  }
  return kept;
}

Candidate& candidate_of(std::vector<Candidate>& candidates, const Ranked& r) {
  return candidates[static_cast<std::size_t>(r.candidate - candidates.data())];
}

// What filtering drops: URL and CONNECTION_STRING spans, and the values the allow-list lets
// through.
bool stays_out(const Candidate& c, std::string_view text, AllowlistMatcher& matcher) {
  if (c.kind.tag == KindTag::kUrl || c.kind.tag == KindTag::kConnectionString) return true;
  const std::string_view value =
      slice_on_char_boundaries(text, c.start, c.end).value_or(std::string_view{});
  return matcher.allows(value, c.kind);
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
  return ranked_before(rank(a, detector_priority(a.detector)),
                       rank(b, detector_priority(b.detector)));
}

std::vector<Candidate> resolve_overlaps(std::vector<Candidate> candidates) {
  const std::vector<Ranked> winners = winners_by_start(candidates);
  std::vector<Candidate> resolved;
  resolved.reserve(winners.size());
  for (std::size_t k = 0; k < winners.size(); ++k) {
    if (k + kPrefetchDistance < winners.size()) prefetch(winners[k + kPrefetchDistance].candidate);
    resolved.push_back(std::move(candidate_of(candidates, winners[k])));
  }
  return resolved;
}

std::vector<Candidate> filter_candidates(std::vector<Candidate> candidates, std::string_view text,
                                         const Allowlist& allowlist) {
  AllowlistMatcher matcher(allowlist);
  std::erase_if(candidates, [&](const Candidate& c) { return stays_out(c, text, matcher); });
  return candidates;
}

std::vector<Candidate> resolve_and_filter(std::vector<Candidate> candidates, std::string_view text,
                                          const Allowlist& allowlist) {
  const std::vector<Ranked> winners = winners_by_start(candidates);
  AllowlistMatcher matcher(allowlist);
  std::vector<Candidate> kept;
  kept.reserve(winners.size());
  for (std::size_t k = 0; k < winners.size(); ++k) {
    if (k + kPrefetchDistance < winners.size()) prefetch(winners[k + kPrefetchDistance].candidate);
    Candidate& c = candidate_of(candidates, winners[k]);
    if (!stays_out(c, text, matcher)) kept.push_back(std::move(c));
  }
  return kept;
}

}  // namespace tavel
