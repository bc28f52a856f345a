// Turns the detectors' candidate lists into the spans that will be substituted: overlap resolution
// keeps one winner per conflict by a single order, then filtering drops what must stay in clear.
#pragma once

#include <string_view>
#include <vector>

#include "tavel/config.h"
#include "tavel/types.h"

namespace tavel {

// The overlap priority of a detector label, read from its text before the first ':': "manual" 4,
// "dictionary" 3, "regex", "secret", "structured" and "entropy" 2, anything else (the contextual
// detector, an empty label) 1.
int detector_priority(std::string_view label);

// True when `a` sorts strictly before `b`, that is, wins a conflict against it: longer span, then
// higher detector priority, then higher confidence (a NaN on either side ties), then smaller
// start, then smaller kind. Neither sorting before the other means equal; the sort keeps their
// input order. With a NaN confidence the relation is not transitive, so among three or more such
// candidates the outcome depends on the sort; without NaN it is a strict weak order.
bool compare_candidates(const Candidate& a, const Candidate& b);

// Drops empty spans (end not above start), then keeps each candidate, in compare_candidates order,
// that shares no byte with one already kept; spans that only touch do not conflict. Returns the
// kept candidates ordered by start. O(n log n).
std::vector<Candidate> resolve_overlaps(std::vector<Candidate> candidates);

// Keeps, in their order, the candidates to substitute: URL and CONNECTION_STRING are never
// substituted as a whole, and a value that is_allowed accepts for its kind stays in clear. The
// value of a span that is not a valid slice of `text` on character boundaries is the empty text.
std::vector<Candidate> filter_candidates(std::vector<Candidate> candidates, std::string_view text,
                                         const Allowlist& allowlist);

// filter_candidates(resolve_overlaps(candidates), text, allowlist), each winner moved once.
std::vector<Candidate> resolve_and_filter(std::vector<Candidate> candidates, std::string_view text,
                                          const Allowlist& allowlist);

}  // namespace tavel
