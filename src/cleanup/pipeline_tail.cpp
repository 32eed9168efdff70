#include "cleanup/internal/pipeline_tail.h"

#include <algorithm>
#include <vector>

#include "cleanup/internal/patterns.h"
#include "cleanup/internal/words_util.h"
#include "core/unicode.h"

namespace kavel {
namespace {

// Removes the nearest `closer` from the stack, searching from the top; entries above it stay.
void remove_nearest(std::vector<char>& stack, char closer) {
  const auto found = std::find(stack.rbegin(), stack.rend(), closer);
  if (found != stack.rend()) stack.erase(std::next(found).base());
}

bool is_task_box(std::string_view text, std::size_t pos) {
  return pos + 2 < text.size() && (text[pos + 1] == ' ' || text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
         text[pos + 2] == ']';
}

// The closers still owed at the end of the text, in the order they were opened. All markers
// are ASCII, so walking bytes passes over multi-byte characters safely.
std::vector<char> unclosed_pairs(std::string_view text) {
  std::vector<char> stack;
  bool in_quote = false;
  bool in_code = false;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    switch (const char c = text[pos]) {
      case '(': stack.push_back(')'); break;
      case '{': stack.push_back('}'); break;
      case '[':
        if (is_task_box(text, pos)) {
          pos += 2;
        } else {
          stack.push_back(']');
        }
        break;
      case ')':
      case '}':
      case ']': remove_nearest(stack, c); break;
      case '`':
        if (text.substr(pos, 3) == "```") {
          pos += 2;
        } else if (!in_code) {
          stack.push_back('`');
          in_code = true;
        } else {
          in_code = false;
          if (!stack.empty() && stack.back() == '`') stack.pop_back();
        }
        break;
      case '"':
        if (!in_quote) {
          stack.push_back('"');
          in_quote = true;
        } else {
          in_quote = false;
          if (!stack.empty() && stack.back() == '"') stack.pop_back();
        }
        break;
      default: break;
    }
  }
  return stack;
}

// Removes a final "." unless the text ends with "..."; white space after it stays.
std::string drop_final_period(std::string text) {
  const std::string_view body = trim_end(text);
  if (body.ends_with('.') && !body.ends_with("...")) text.erase(body.size() - 1, 1);
  return text;
}

}  // namespace

std::string close_markdown_pairs(std::string text) {
  if (text.empty()) return text;
  const std::vector<char> stack = unclosed_pairs(text);
  if (stack.empty()) return text;
  const std::string closing(stack.rbegin(), stack.rend());
  const std::string_view body = trim_end(text);
  const std::string trailing = text.substr(body.size());
  std::string result(body);
  if (!result.empty() && std::string_view(".,!?;").find(result.back()) != std::string_view::npos) {
    const char last = result.back();
    result.pop_back();
    result += closing;
    result += last;
  } else {
    result += closing;
  }
  return result + trailing;
}

std::string join_dev_mode_tokens(std::string text) {
  replace_all_substrings(text, " ;", ";");
  replace_all_substrings(text, "{ }", "{}");
  return text;
}

std::string apply_punctuation_density(std::string text, std::string_view punctuation_density) {
  if (punctuation_density == "minimal") {
    std::erase(text, ',');
    text = drop_final_period(std::move(text));
    return regex_replace_all(cleanup_pattern(CleanupPattern::RE_MULTI_SPACE), text, " ");
  }
  if (punctuation_density == "conversational") return drop_final_period(std::move(text));
  return text;
}

}  // namespace kavel
