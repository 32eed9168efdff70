#pragma once
// Unicode helpers for UTF-8 text held in std::string. Properties and case mappings come from ICU;
// ASCII text takes exact fast paths because these run on every transcript in the text pipeline.
//
// Ill-formed UTF-8 is decoded the way every helper here agrees on: each maximal subpart of an
// ill-formed sequence counts as one U+FFFD (the Unicode "maximal subpart" practice).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavel {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

bool is_valid_utf8(std::string_view bytes);

// The text with every ill-formed subsequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

namespace detail {
char32_t decode_multibyte(std::string_view text, std::size_t& pos);
}

// Decodes the code point at `pos` and moves `pos` past it; an ill-formed subsequence gives
// U+FFFD. `pos` must be below text.size().
inline char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  return detail::decode_multibyte(text, pos);
}

// Appends the UTF-8 form of `cp`; a surrogate or a value above U+10FFFF appends U+FFFD.
void append_code_point(std::string& out, char32_t cp);

std::size_t count_code_points(std::string_view text);

// Forward range over the code points of a text: `for (char32_t cp : code_points(text))`.
// offset() of an iterator is the byte offset of the code point it stands on.
class CodePointIterator {
 public:
  using value_type = char32_t;
  using difference_type = std::ptrdiff_t;

  CodePointIterator() = default;
  CodePointIterator(std::string_view text, std::size_t pos) : text_(text), pos_(pos) { load(); }

  char32_t operator*() const { return current_; }
  CodePointIterator& operator++() {
    pos_ = next_;
    load();
    return *this;
  }
  CodePointIterator operator++(int) {
    auto before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CodePointIterator& other) const { return pos_ == other.pos_; }
  std::size_t offset() const { return pos_; }

 private:
  void load() {
    next_ = pos_;
    if (pos_ < text_.size()) current_ = next_code_point(text_, next_);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t next_ = 0;
  char32_t current_ = 0;
};

struct CodePointRange {
  std::string_view text;
  CodePointIterator begin() const { return {text, 0}; }
  CodePointIterator end() const { return {text, text.size()}; }
};

inline CodePointRange code_points(std::string_view text) { return {text}; }

// Character properties. Alphanumeric means Alphabetic or a number (general category Nd, Nl or
// No), so "٣" and "½" count while "_" does not.
namespace detail {
bool is_alphabetic_beyond_ascii(char32_t cp);
bool is_alphanumeric_beyond_ascii(char32_t cp);
bool is_white_space_beyond_ascii(char32_t cp);
inline bool is_ascii_letter(char32_t cp) { return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z'; }
}  // namespace detail

inline bool is_alphabetic(char32_t cp) {
  return cp < 0x80 ? detail::is_ascii_letter(cp) : detail::is_alphabetic_beyond_ascii(cp);
}
inline bool is_alphanumeric(char32_t cp) {
  return cp < 0x80 ? detail::is_ascii_letter(cp) || (cp >= '0' && cp <= '9') : detail::is_alphanumeric_beyond_ascii(cp);
}
inline bool is_white_space(char32_t cp) {
  return cp < 0x80 ? cp == ' ' || (cp >= '\t' && cp <= '\r') : detail::is_white_space_beyond_ascii(cp);
}

// Trimming by the White_Space property; the result views the input.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Full case mappings in the root locale: "ß" upper-cases to "SS", a final sigma lower-cases
// to "ς".
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// Maps only the first code point (possibly to several), keeping the rest byte for byte.
std::string upper_first(std::string_view text);
std::string lower_first(std::string_view text);

// The text as UTF-16 units (characters above U+FFFF as surrogate pairs).
std::u16string to_utf16(std::string_view text);

// Extended grapheme clusters: what a user sees, and deletes, as one character ("👍🏽" is one).
std::size_t count_grapheme_clusters(std::string_view text);

}  // namespace kavel
