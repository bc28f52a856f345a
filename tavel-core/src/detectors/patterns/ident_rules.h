// The identity patterns of the pattern detector, in the engine's dialect, with their search
// hints and hand-written searches.
#pragma once

#include "detectors/patterns/pattern_bytes.h"
#include "detectors/patterns/pattern_rule.h"
#include "detectors/patterns/scanners.h"

namespace tavel {

inline constexpr PatternRule kUuid{
    "regex:uuid",
    R"([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})",
    KindTag::kUuid,
    1.0f,
    U"-",
    // Eight hexadecimal digits before the first '-' (see LiteralHint).
    {"-", 8, 8, kHexBytes},
    scan_uuid};
inline constexpr PatternRule kPhoneFr{
    "regex:phone_fr", R"(0[1-9](?:[ .\-]?\d{2}){4})", KindTag::kPhone, 0.9f, U"", {},
    scan_phone_fr};
inline constexpr PatternRule kPhoneE164{
    "regex:phone_e164", R"(\+[1-9]\d{0,2}(?:[ .\-]?\d{1,4}){2,8})", KindTag::kPhone, 0.9f, U"+"};
// Path rules propose capture group 1 and have no boundary test; the home path's user name is
// what follows the match's second '/'.
inline constexpr PatternRule kPathUserUnix{"regex:path_user_unix",
                                           R"(/(?:home|Users)/([A-Za-z0-9._\-]+))",
                                           KindTag::kPathUser,
                                           0.95f,
                                           U"",
                                           {},
                                           scan_home_path};
// The drive letter before ":\" is one character of at most 3 bytes: (?i) folds the Kelvin sign
// and the long s into [a-z].
inline constexpr PatternRule kPathUserWindows{"regex:path_user_windows",
                                              R"((?i)[a-z]:\\Users\\([A-Za-z0-9._\- ]+?)(?:\\|$))",
                                              KindTag::kPathUser,
                                              0.95f,
                                              U"",
                                              {":\\", 1, 3}};

}  // namespace tavel
