// Shortest round-trip decimal texts of floating-point values, in the two notations the settings
// forms use. Both print the fewest significant digits that read back to the same value of the
// given width, so a 32-bit threshold of 0.3 prints 0.3 where its 64-bit widening prints
// 0.30000001192092896.
#pragma once

#include <string>

namespace tavel {

// Plain decimal, never an exponent, ".0" on an integral value: 4.0, 4.25, 0.0000001,
// 1000000000000000000000.0. Non-finite values as TOML writes them: nan, inf, -inf.
std::string plain_float_text(double value);

// JSON notation: like the plain form while the decimal point falls within 16 digits and the value
// is not below 0.00001, otherwise an exponent with a lower-case e and no plus sign (1e-6,
// 1.5e-7, 1e16). Non-finite values, which JSON cannot hold, as null.
std::string json_float_text(double value);
std::string json_float_text(float value);

}  // namespace tavel
