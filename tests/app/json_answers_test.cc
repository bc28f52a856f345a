// The JSON the commands answer with is written in stretches and into blocks sized beforehand; each
// writer here is checked against the plain one it replaced, written out below, on random texts
// and results whose strings need every kind of escape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "commands/anonymize.h"
#include "commands/json_out.h"
#include "settings/float_text.h"
#include "settings/string_escapes.h"

namespace tavel {
namespace {

// Byte by byte, as the escaping was first written.
std::string plain_escaped(std::string_view text, const EscapeRules& rules) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Named escapes come first; the default branch handles the other bytes.
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        // Rules with keep_line_feeds leave a line feed raw; the others write it as backslash n.
        out += rules.keep_line_feeds ? "\n" : "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Other bytes below 0x20, and DEL when the rules say so, are written through the rules'
        // own format string.
        if (c < 0x20 || (c == 0x7F && rules.escape_delete)) {
          char escape[8];
          std::snprintf(escape, sizeof escape, rules.unicode_format, static_cast<unsigned>(c));
          out += escape;
        } else {
          // Bytes 0x80 and above are copied unchanged, so UTF-8 passes through even when it is not
          // well formed.
          out += ch;
        }
    }
  }
  return out;
}

std::string plain_json_string(std::string_view text) {
  return '"' + plain_escaped(text, kJsonEscapes) + '"';
}

// The answer as it was first written, member after member into a growing string.
std::string plain_answer(const AnonymizeResult& result, const std::string& report) {
  // Members are written in the order the command's answer must keep: status, text, entities,
  // alerts, the optional error, stats and report.
  std::string out = "{\"status\":" + plain_json_string(run_status_name(result.status));
  out += ",\"text\":" + plain_json_string(result.text);
  out += ",\"entities\":[";
  for (std::size_t i = 0; i < result.entities.size(); ++i) {
    const Entity& entity = result.entities[i];
    if (i > 0) out += ',';
    out += "{\"id\":" + plain_json_string(entity.id);
    out += ",\"type\":" + plain_json_string(entity_kind_label(entity.type));
    out += ",\"source_start\":" + std::to_string(entity.source_start);
    out += ",\"source_end\":" + std::to_string(entity.source_end);
    out += ",\"start\":" + std::to_string(entity.start);
    out += ",\"end\":" + std::to_string(entity.end);
    out += ",\"substitute\":" + plain_json_string(entity.substitute);
    out += ",\"detector\":" + plain_json_string(entity.detector);
    out += ",\"confidence\":";
    // NaN and infinity have no JSON number, so a non-finite confidence is written as null.
    out += std::isfinite(entity.confidence) ? json_float_text(entity.confidence) : "null";
    out += '}';
  }
  out += "],\"alerts\":[";
  for (std::size_t i = 0; i < result.alerts.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"code\":" + plain_json_string(alert_code_name(result.alerts[i].code));
    out += ",\"message\":" + plain_json_string(result.alerts[i].message) + '}';
  }
  out += ']';
  // The error member appears only when the result has one.
  if (result.error) {
    out += ",\"error\":{\"code\":" + plain_json_string(result.error->code);
    out += ",\"message\":" + plain_json_string(result.error->message) + '}';
  }
  out += ",\"stats\":{\"duration_ms\":" + std::to_string(result.stats.duration_ms);
  out += ",\"chunks\":" + std::to_string(result.stats.chunks);
  out += ",\"chunks_failed\":" + std::to_string(result.stats.chunks_failed);
  out += ",\"detectors\":[";
  for (std::size_t i = 0; i < result.stats.detectors.size(); ++i) {
    if (i > 0) out += ',';
    out += plain_json_string(result.stats.detectors[i]);
  }
  out += "]},\"report\":" + plain_json_string(report) + '}';
  return out;
}

// mt19937 with a fixed seed gives the same sequence each run, so a failing round can be repeated.
class Random {
 public:
  explicit Random(std::uint32_t seed) : rng_(seed) {}

  // bound must be at least 1; below(1) is always 0.
  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng_);
  }
  std::uint32_t any32() { return static_cast<std::uint32_t>(rng_()); }

  // Stretches of letters and of bytes above ASCII, up to a dozen long, between every byte an
  // escape is made for, DEL and UTF-8 characters of two to four bytes.
  std::string text(std::size_t max_pieces) {
    // " " and "\x20" are the same byte, as are "!" and "\x21", so those pieces come up twice as
    // often.
    static constexpr std::string_view kPieces[] = {"\"", "\\",   "\b",   "\t",   "\n", "\f",
                                                   "\r", "\x01", "\x1f", "\x7f", "/",  "é",
                                                   "€",  "😀",    " ",    "\x20", "!",  "\x21"};
    std::string out;
    // From 0 to max_pieces pieces: one in three is a fixed piece, the others a run of 1 to 12
    // letters or high bytes.
    for (std::size_t n = below(max_pieces + 1); n > 0; --n) {
      if (below(3) == 0) {
        out += kPieces[below(std::size(kPieces))];
        continue;
      }
      const bool letters = below(2) == 0;
      for (std::size_t k = below(12) + 1; k > 0; --k) {
        // 0x80 + below(0x80) gives a byte from 0x80 to 0xFF, so runs are often not valid UTF-8.
        out += static_cast<char>(letters ? 'a' + below(26) : 0x80 + below(0x80));
      }
    }
    return out;
  }

  float confidence() {
    // Whole numbers, very small and very large values, a negative one and the non-finite ones test
    // float formatting and the null case; other draws are uniform over [0, 1).
    static constexpr float kSpecial[] = {0.0f,
                                         1.0f,
                                         0.95f,
                                         0.3f,
                                         1e-7f,
                                         12345678.0f,
                                         1e20f,
                                         -0.5f,
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity()};
    if (below(2) == 0) return kSpecial[below(std::size(kSpecial))];
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
  }

 private:
  std::mt19937 rng_;
};

// Output is appended after "before" to check that existing content is kept; escaped_length must
// equal what was appended, out.size() minus the 6 bytes of "before". json_string_length includes
// the two quotes.
TEST(StringEscapes, AgreeWithThePlainByteByByteEscapingOnRandomTexts) {
  const EscapeRules* const rule_sets[] = {&kJsonEscapes, &kTomlEscapes, &kTomlMultiLineEscapes};
  Random random(26);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random.text(60);
    for (const EscapeRules* rules : rule_sets) {
      std::string out = "before";
      append_escaped(text, *rules, out);
      ASSERT_EQ(out, "before" + plain_escaped(text, *rules)) << "text " << text;
      ASSERT_EQ(escaped_length(text, *rules), out.size() - 6) << "text " << text;
    }
    ASSERT_EQ(json_string_length(text), plain_json_string(text).size()) << "text " << text;
  }
}

// Detectors' labels live as long as the process, as the entities' views require.
constexpr std::string_view kDetectors[] = {"regex:ipv4", "manual", "secret:aws-access-key",
                                           "ollama:qwen \"2\"\n", ""};
constexpr KindTag kTags[] = {KindTag::kIpv4, KindTag::kEmail, KindTag::kConnectionString,
                             KindTag::kPassword, KindTag::kPathUser};

// Status draws from 0 to 2 and alert codes from 0 to 6 are cast to the enums; one entity in four
// gets a secret kind labelled AWS or JWT.
AnonymizeResult random_result(Random& random) {
  AnonymizeResult result;
  result.status = static_cast<RunStatus>(random.below(3));
  result.text = random.text(200);
  for (std::size_t n = random.below(30); n > 0; --n) {
    Entity entity;
    entity.id = "e" + std::to_string(result.entities.size() + 1);
    entity.type = random.below(4) == 0 ? EntityKind::secret(random.below(2) == 0 ? "AWS" : "JWT")
                                       : EntityKind(kTags[random.below(std::size(kTags))]);
    // Offsets from the whole 32-bit range test the widest numbers; end is 0 in half the entities.
    entity.source_start = random.any32();
    entity.source_end = random.any32();
    entity.start = static_cast<std::uint32_t>(random.below(1000));
    entity.end = random.below(2) == 0 ? 0 : random.any32();
    entity.substitute = random.text(30);
    entity.detector = kDetectors[random.below(std::size(kDetectors))];
    entity.confidence = random.confidence();
    result.entities.push_back(std::move(entity));
  }
  for (std::size_t n = random.below(4); n > 0; --n) {
    result.alerts.push_back({random.text(40), static_cast<AlertCode>(random.below(7))});
  }
  if (random.below(3) == 0) result.error = RunError{random.text(10), random.text(40)};
  // Durations are either any 32-bit value or below 10, so both short and long numbers occur.
  result.stats.duration_ms = random.below(2) == 0 ? random.any32() : random.below(10);
  result.stats.chunks = static_cast<std::uint32_t>(random.below(2));
  result.stats.chunks_failed = random.any32();
  for (std::size_t n = random.below(6); n > 0; --n)
    result.stats.detectors.push_back(random.text(12));
  return result;
}

// Measured first, the answer is written into one block of exactly its length.
TEST(AnonymizeAnswer, AgreesWithThePlainWriterOnRandomResultsInOneBlockOfItsLength) {
  // The seed is fixed, so rounds are the same each run.
  Random random(2026);
  for (int round = 0; round < 2000; ++round) {
    const AnonymizeResult result = random_result(random);
    const std::string report = random.text(100);
    const std::string answer = anonymize_response_json(result, report);
    ASSERT_EQ(answer, plain_answer(result, report)) << "round " << round;
    // A string grown piece by piece usually ends with spare capacity; equality shows one block of
    // exactly the answer's length.
    ASSERT_EQ(answer.capacity(), answer.size()) << "round " << round;
  }
}

}  // namespace
}  // namespace tavel
