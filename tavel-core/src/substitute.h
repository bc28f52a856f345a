// The substitute a new value gets, by kind: placeholders such as <PERSON_3> for kinds without a
// natural look-alike, pseudonyms of the same shape for network values, e-mail, MAC addresses,
// phone numbers, UUIDs and the user names of home paths. Numbers come from the mapping's counters
// (next_counter), so each call for a new value advances one. Recording the substitute in the
// forward and reverse tables is the renderer's job.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/session.h"
#include "tavel/types.h"

namespace tavel {

// Takes n = next_counter of the kind's label: "<REDACTED_{label}_{n}>" for secrets and passwords,
// "<REDACTED_TOKEN_{n}>" for high-entropy tokens, "<{label}_{n}>" for every other kind.
std::string make_placeholder(SessionMapping& mapping, const EntityKind& kind);

// A fresh substitute for a value (the text as written) of the given kind; a network, e-mail, MAC
// or phone value that cannot get a pseudonym gets a placeholder of its kind. URLs and connection
// strings stand for themselves.
std::string make_substitute(SessionMapping& mapping, const EntityKind& kind,
                            std::string_view value);

// Counter "MAC": the 256 addresses of the documentation block 00:00:5E:00:53:xx, then 65,536 of
// the locally administered block 02:00:5E:53:xx:xx; past those, a MAC placeholder.
std::string mac_substitute(SessionMapping& mapping);

// Counter "UUID": 00000000-0000-4000-8000-{n as 12 lower-case hexadecimal digits}.
std::string uuid_substitute(SessionMapping& mapping);

// Counter "PATH_USER": user{n}.
std::string path_user_substitute(SessionMapping& mapping);

// The reserved phone ranges, each the first six digits of its numbers, which end in the suffixes
// 0001 to 10000: the two mobile ranges, then the five landline ranges.
inline constexpr std::array<std::string_view, 7> kPhoneRanges = {
    "063998", "070097", "019900", "026191", "035301", "046571", "053649"};

// The ranges (indices into kPhoneRanges) that the PHONE counter's values `first` to `last` draw
// from, mobile or landline.
std::vector<std::size_t> phone_ranges_drawn(std::uint64_t first, std::uint64_t last);

// Counter "PHONE": a number from the reserved mobile or landline ranges, written like the value
// (international +33 form, or pairs joined by the value's separator). Mobile numbers repeat after
// 20,000 and landline numbers after 50,000 counts; past those, a phone placeholder.
std::string phone_substitute(SessionMapping& mapping, std::string_view value);

}  // namespace tavel
