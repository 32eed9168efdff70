#include "core/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>
#include <memory>

namespace kavel {
namespace {

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// Length of the leading run of ASCII bytes, eight bytes per step.
std::size_t ascii_prefix_length(std::string_view text) {
  std::size_t pos = 0;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

bool is_ascii(std::string_view text) { return ascii_prefix_length(text) == text.size(); }

// Decodes like next_code_point but reports an ill-formed subsequence as a negative value.
std::int32_t decode_or_negative(std::string_view text, std::size_t& pos) {
  UChar32 cp;
  U8_NEXT(bytes_of(text), pos, text.size(), cp);
  return cp;
}

enum class CaseKind { Lower, Upper };

void append_ascii_case(std::string& out, std::string_view text, CaseKind kind) {
  const auto from = static_cast<unsigned char>(kind == CaseKind::Lower ? 'A' : 'a');
  const std::size_t start = out.size();
  out.resize(start + text.size());
  // Plain pointers and no branches let the compiler vectorise the loop.
  const char* source = text.data();
  char* target = out.data() + start;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(source[i]);
    target[i] = static_cast<char>(c ^ (static_cast<unsigned char>(c - from) < 26 ? 0x20 : 0));
  }
}

// Full case mapping in the root locale (""), appended to `out`.
void append_mapped_case(std::string& out, std::string_view text, CaseKind kind) {
  if (is_ascii(text)) {
    append_ascii_case(out, text, kind);
    return;
  }
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  if (kind == CaseKind::Lower) {
    icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
  } else {
    icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
  }
  // ICU fails only on memory exhaustion or oversized input; the text then stays as it was.
  if (U_FAILURE(status)) out.append(text);
}

std::string map_case(std::string_view text, CaseKind kind) {
  std::string out;
  out.reserve(text.size());
  append_mapped_case(out, text, kind);
  return out;
}

std::string map_first(std::string_view text, CaseKind kind) {
  if (text.empty()) return {};
  std::size_t first_end = 0;
  if (decode_or_negative(text, first_end) < 0) return std::string(text);
  std::string out;
  out.reserve(text.size() + 4);
  append_mapped_case(out, text.substr(0, first_end), kind);
  out.append(text.substr(first_end));
  return out;
}

}  // namespace

namespace detail {
char32_t decode_multibyte(std::string_view text, std::size_t& pos) {
  const std::int32_t cp = decode_or_negative(text, pos);
  return cp < 0 ? kReplacementCharacter : static_cast<char32_t>(cp);
}
}  // namespace detail

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = ascii_prefix_length(bytes);
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      pos += ascii_prefix_length(bytes.substr(pos));
      continue;
    }
    if (decode_or_negative(bytes, pos) < 0) return false;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t ascii = ascii_prefix_length(bytes.substr(pos));
    out.append(bytes.substr(pos, ascii));
    pos += ascii;
    if (pos == bytes.size()) break;
    const std::size_t start = pos;
    if (decode_or_negative(bytes, pos) < 0) {
      append_code_point(out, kReplacementCharacter);
    } else {
      out.append(bytes.substr(start, pos - start));
    }
  }
  return out;
}

void append_code_point(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || U_IS_SURROGATE(cp)) cp = kReplacementCharacter;
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, cp);
  out.append(reinterpret_cast<const char*>(buffer), length);
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t ascii = ascii_prefix_length(text.substr(pos));
    count += ascii;
    pos += ascii;
    if (pos == text.size()) break;
    decode_or_negative(text, pos);
    ++count;
  }
  return count;
}

namespace detail {
bool is_alphabetic_beyond_ascii(char32_t cp) { return u_isUAlphabetic(static_cast<UChar32>(cp)); }

bool is_alphanumeric_beyond_ascii(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  return u_isUAlphabetic(c) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

bool is_white_space_beyond_ascii(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }
}  // namespace detail

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const std::int32_t cp = decode_or_negative(text, next);
    if (cp < 0 || !is_white_space(static_cast<char32_t>(cp))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // A code point spans at most four bytes, so a short window keeps ICU's 32-bit offsets.
    const std::size_t base = end > U8_MAX_LENGTH ? end - U8_MAX_LENGTH : 0;
    auto offset = static_cast<std::int32_t>(end - base);
    UChar32 cp;
    U8_PREV(bytes_of(text) + base, 0, offset, cp);
    if (cp < 0 || !is_white_space(static_cast<char32_t>(cp))) break;
    end = base + static_cast<std::size_t>(offset);
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string to_lower(std::string_view text) { return map_case(text, CaseKind::Lower); }
std::string to_upper(std::string_view text) { return map_case(text, CaseKind::Upper); }
std::string upper_first(std::string_view text) { return map_first(text, CaseKind::Upper); }
std::string lower_first(std::string_view text) { return map_first(text, CaseKind::Lower); }

std::u16string to_utf16(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (char32_t cp : code_points(text)) {
    if (cp > 0xFFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  return units;
}

std::size_t count_grapheme_clusters(std::string_view text) {
  if (text.empty()) return 0;
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without break data every code point counts as one character.
  if (U_FAILURE(status) || !breaks) return count_code_points(text);
  breaks->setText(units);
  std::size_t clusters = 0;
  for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) ++clusters;
  return clusters;
}

}  // namespace kavel
