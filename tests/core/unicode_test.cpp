#include "core/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavel::count_code_points;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Case {
  std::string input;
  std::string repaired;  // equals input when the input is valid
};

// The ill-formed rows are the examples of the Unicode Standard's "U+FFFD Substitution of
// Maximal Subparts": one U+FFFD per maximal subpart, never one per sequence or per byte.
const std::vector<Utf8Case> kUtf8Cases = {
    {"", ""},
    {"plain ascii text, longer than one word", "plain ascii text, longer than one word"},
    {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
    {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
    {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
    {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", R + R + R + R + R + R + R + R + "A"},     // overlong forms
    {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", R + R + R + R + R + R + R + R + "A"},     // surrogates
    {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", R + R + R + R + R + "A" + R + R + "B"},   // above U+10FFFF
    {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", R + R + R + R + "A"},                     // truncated
    {"0123456789abcde\xE4\xB8", "0123456789abcde" + R},                                 // truncated at the end
    {"0123456789abcdef\x80" "0123456789", "0123456789abcdef" + R + "0123456789"},
};

TEST(Utf8, ValidationAndRepairAgreeOnMaximalSubparts) {
  for (const auto& c : kUtf8Cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(kavel::is_valid_utf8(c.input), c.input == c.repaired);
    EXPECT_EQ(kavel::to_valid_utf8(c.input), c.repaired);
    EXPECT_TRUE(kavel::is_valid_utf8(kavel::to_valid_utf8(c.input)));
    // Iteration and counting see the same characters as the repaired text.
    std::string rebuilt;
    for (char32_t cp : kavel::code_points(c.input)) kavel::append_code_point(rebuilt, cp);
    EXPECT_EQ(rebuilt, c.repaired);
    EXPECT_EQ(count_code_points(c.input), count_code_points(c.repaired));
  }
}

TEST(Utf8, CodePointsCarryTheirByteOffsets) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80" "b";
  std::vector<char32_t> values;
  std::vector<std::size_t> offsets;
  const auto range = kavel::code_points(text);
  for (auto it = range.begin(); it != range.end(); ++it) {
    values.push_back(*it);
    offsets.push_back(it.offset());
  }
  EXPECT_EQ(values, (std::vector<char32_t>{U'a', U'é', U'中', U'😀', U'b'}));
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 3, 6, 10}));
  EXPECT_EQ(count_code_points(text), 5u);
}

TEST(Utf8, AppendingAnInvalidScalarWritesTheReplacementCharacter) {
  std::string out;
  kavel::append_code_point(out, 0xD800);
  kavel::append_code_point(out, 0x110000);
  kavel::append_code_point(out, U'ß');
  EXPECT_EQ(out, R + R + "\xC3\x9F");
}

struct TrimCase {
  std::string input, both, start, end;
};

TEST(Trim, UsesTheWhiteSpaceProperty) {
  const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80", nel = "\xC2\x85";
  const std::string zwsp = "\xE2\x80\x8B", bom = "\xEF\xBB\xBF";  // not White_Space
  const std::vector<TrimCase> cases = {
      {"", "", "", ""},
      {" \t\n\v\f\r", "", "", ""},
      {"  a b  ", "a b", "a b  ", "  a b"},
      {nbsp + ideographic + "x" + nel + nbsp, "x", "x" + nel + nbsp, nbsp + ideographic + "x"},
      {zwsp + " x " + bom, zwsp + " x " + bom, zwsp + " x " + bom, zwsp + " x " + bom},
      {" \xE4\xB8\xAD ", "\xE4\xB8\xAD", "\xE4\xB8\xAD ", " \xE4\xB8\xAD"},
      {" \x80 ", "\x80", "\x80 ", " \x80"},  // ill-formed bytes are not white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(kavel::trim(c.input), c.both);
    EXPECT_EQ(kavel::trim_start(c.input), c.start);
    EXPECT_EQ(kavel::trim_end(c.input), c.end);
  }
}

struct CaseMapping {
  std::string input, lower, upper;
};

TEST(CaseMapping, FullMappingsInTheRootLocale) {
  const std::vector<CaseMapping> cases = {
      {"", "", ""},
      {"Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!"},
      {"Straße", "straße", "STRASSE"},
      {"ΟΔΟΣ ΣΟΦΟΣ", "οδος σοφος", "ΟΔΟΣ ΣΟΦΟΣ"},  // final sigma (ς) only at word ends
      {"İstanbul", "i\xCC\x87stanbul", "İSTANBUL"},     // no Turkish tailoring
      {"ıi", "ıi", "II"},
      {"ŉ ǅ", "ŉ ǆ", "ʼN Ǆ"},
      {"ÀÉÎ àéî", "àéî àéî", "ÀÉÎ ÀÉÎ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(kavel::to_lower(c.input), c.lower);
    EXPECT_EQ(kavel::to_upper(c.input), c.upper);
  }
}

struct FirstMapping {
  std::string input, upper_first, lower_first;
};

TEST(CaseMapping, FirstCharacterOnlyAndTheRestKept) {
  const std::vector<FirstMapping> cases = {
      {"", "", ""},
      {"hello World", "Hello World", "hello World"},
      {"HELLO", "HELLO", "hELLO"},
      {"ßtraße", "SStraße", "ßtraße"},
      {"élan ÉLAN", "Élan ÉLAN", "élan ÉLAN"},
      {"ÉCOLE", "ÉCOLE", "éCOLE"},
      {"ǆx", "Ǆx", "ǆx"},
      {"Σ", "Σ", "σ"},
      {"İx", "İx", "i\xCC\x87x"},
      {"1abc", "1abc", "1abc"},
      {"\x80" "abc", "\x80" "abc", "\x80" "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(kavel::upper_first(c.input), c.upper_first);
    EXPECT_EQ(kavel::lower_first(c.input), c.lower_first);
  }
}

struct Properties {
  char32_t cp;
  bool alphabetic, alphanumeric, white_space;
};

TEST(CharacterProperties, FollowUnicodeRatherThanAscii) {
  const std::vector<Properties> cases = {
      {U'a', true, true, false},       {U'Z', true, true, false},       {U'7', false, true, false},
      {U'_', false, false, false},     {U' ', false, false, true},      {U'\n', false, false, true},
      {U'é', true, true, false},       {U'中', true, true, false},      {U'٣', false, true, false},
      {U'½', false, true, false},      {U'Ⅻ', true, true, false},      {U'\u0345', true, true, false},
      {U'\u00A0', false, false, true}, {U'\u3000', false, false, true}, {U'\u0085', false, false, true},
      {U'\u200B', false, false, false}, {U'😀', false, false, false},  {0xD800, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(kavel::is_alphabetic(c.cp), c.alphabetic);
    EXPECT_EQ(kavel::is_alphanumeric(c.cp), c.alphanumeric);
    EXPECT_EQ(kavel::is_white_space(c.cp), c.white_space);
  }
}

}  // namespace
