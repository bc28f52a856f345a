// The run's final rendering, made so that restore reads it back: restoring the output in the
// session gives the input again, each value as its substitute's original was first written (the
// values of a kind keyed without case come back in that one spelling).
//
// Rendering keeps every new substitute out of the input text, but a substitute can still form in
// the output where the user's text meets a substitute, or where one substitute meets the next:
// "user1@" written before a domain that becomes "domain1.domain1.example" spells the e-mail
// substitute "user1@domain1.domain1.example", and restore, which takes the longest substitute
// where its scan stands, would put an e-mail address back there. So, after rendering, the
// session's substitute sketch tells in a few bit tests per substitute of the output that no
// substitute runs across its edges. Where it cannot tell, the output is restored with the
// session's substitute trie and compared with the input; where they differ, each value whose
// substitute restore did not read back as itself gets the next placeholder of its kind instead,
// for the rest of the session, and the text is rendered again. A placeholder starts with '<' and
// ends with '>', which no substitute of a detected value holds elsewhere, so one round settles
// it; the rounds are bounded all the same.
#pragma once

#include <span>
#include <string_view>

#include "render.h"
#include "tavel/session.h"
#include "tavel/types.h"

namespace tavel {

// Preconditions and the segments as render_substitutes. Where restore already read the plain
// rendering back, this is the plain rendering, byte for byte; its cost is then the sketch's
// update with the new substitutes and a few bit tests per substitute segment.
RenderedText render_restorable(SessionMapping& mapping, std::string_view text,
                               std::span<const Candidate> candidates,
                               SegmentsKept kept = SegmentsKept::kAll);

}  // namespace tavel
