// The cleanup pipeline over any transcript with any combination of its switches. Input layout:
// four bytes of switches (a set bit turns the default of that switch around, so all zeros are the
// default settings), then the transcript. A UTF-8 transcript must come out as UTF-8. A dictation
// has no length limit, so transcripts run to a couple of hours of speech (an hour is about 60 KB):
// libFuzzer: -max_len=131076
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cleanup/cleanup.h"
#include "core/unicode.h"
#include "fuzz/fuzz_check.h"

namespace {

// The settings the pipeline reads, one bit each from bit 0 on.
constexpr std::array kSwitches = {
    &kavel::AppSettings::remove_filler_words,
    &kavel::AppSettings::auto_capitalize,
    &kavel::AppSettings::collapse_repeated_words,
    &kavel::AppSettings::spoken_commands,
    &kavel::AppSettings::self_correction_enabled,
    &kavel::AppSettings::voice_commands_enabled,
    &kavel::AppSettings::auto_list_formatting,
    &kavel::AppSettings::inline_math_enabled,
    &kavel::AppSettings::numbers_and_units_formatting,
    &kavel::AppSettings::smart_question_detection,
    &kavel::AppSettings::markdown_formatting_enabled,
    &kavel::AppSettings::tech_jargon_formatting,
    &kavel::AppSettings::spoken_emojis_enabled,
    &kavel::AppSettings::conversational_acronyms_enabled,
    &kavel::AppSettings::smart_url_email_formatting,
    &kavel::AppSettings::smart_enclosures_enabled,
    &kavel::AppSettings::smart_casing_formatting,
    &kavel::AppSettings::smart_table_formatting,
    &kavel::AppSettings::smart_datetime_formatting,
    &kavel::AppSettings::smart_paths_and_callouts,
    &kavel::AppSettings::smart_tone_and_directives,
    &kavel::AppSettings::smart_coding_snippets,
    &kavel::AppSettings::smart_multilingual_mode,
};
// The bits after the switches.
constexpr std::size_t kDevModeBit = kSwitches.size();
constexpr std::size_t kNoSnippetsBit = kDevModeBit + 1;
constexpr std::size_t kNoDictionaryBit = kDevModeBit + 2;
constexpr std::size_t kDensityShift = kDevModeBit + 3;  // two bits
constexpr std::array<const char*, 4> kDensities = {"standard", "minimal", "conversational", "standard"};
static_assert(kDensityShift + 2 <= 32);

struct FuzzCase {
  kavel::AppSettings settings;
  bool dev_mode = false;
  std::string_view transcript;
};

FuzzCase decode(const std::uint8_t* data, std::size_t size) {
  std::uint32_t bits = 0;
  const std::size_t header = size < 4 ? size : 4;
  for (std::size_t i = 0; i < header; ++i) bits |= std::uint32_t{data[i]} << (8 * i);
  const auto bit = [bits](std::size_t n) { return ((bits >> n) & 1u) != 0; };

  FuzzCase c;
  for (std::size_t n = 0; n < kSwitches.size(); ++n) {
    if (bit(n)) c.settings.*kSwitches[n] = !(c.settings.*kSwitches[n]);
  }
  c.dev_mode = bit(kDevModeBit);
  if (bit(kNoSnippetsBit)) c.settings.snippets.clear();
  if (bit(kNoDictionaryBit)) c.settings.custom_dictionary.clear();
  c.settings.punctuation_density = kDensities[(bits >> kDensityShift) & 3u];
  c.transcript = std::string_view(reinterpret_cast<const char*>(data) + header, size - header);
  return c;
}

bool outcome_is_utf8(const kavel::CleanupOutcome& outcome) {
  const auto& command = outcome.command;
  return kavel::is_valid_utf8(outcome.text) && kavel::is_valid_utf8(command.code) &&
         kavel::is_valid_utf8(command.name) && kavel::is_valid_utf8(command.target) &&
         kavel::is_valid_utf8(command.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzCase c = decode(data, size);
  const auto outcome = kavel::cleanup_transcript(c.transcript, c.settings, c.dev_mode);
  if (kavel::is_valid_utf8(c.transcript)) kavel::fuzz::check(outcome_is_utf8(outcome), "UTF-8 in, UTF-8 out");
  return 0;
}
