// Spoken emoji names ("fire emoji", "the rocket emoji") become the emoji characters.
#include <string_view>

#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/words_util.h"
#include "core/regex.h"

namespace kavel {
namespace {

struct SpokenEmoji {
  std::string_view phrase;
  std::string_view emoji;
};

// Tried in this order: a shorter phrase listed first ("heart emoji") takes the words before a
// longer one that ends the same way ("red heart emoji") can.
constexpr SpokenEmoji SPOKEN_EMOJI_TABLE[] = {
    {"fire emoji", "\U0001F525"},
    {"rocket emoji", "\U0001F680"},
    {"thumbs up emoji", "\U0001F44D"},
    {"thumbs down emoji", "\U0001F44E"},
    {"heart emoji", "\u2764\uFE0F"},
    {"red heart emoji", "\u2764\uFE0F"},
    {"sparkles emoji", "\u2728"},
    {"sparkle emoji", "\u2728"},
    {"eyes emoji", "\U0001F440"},
    {"party emoji", "\U0001F389"},
    {"celebration emoji", "\U0001F389"},
    {"party popper emoji", "\U0001F389"},
    {"laughing emoji", "\U0001F602"},
    {"crying laughing emoji", "\U0001F602"},
    {"joy emoji", "\U0001F602"},
    {"check mark emoji", "\u2705"},
    {"check emoji", "\u2705"},
    {"green check emoji", "\u2705"},
    {"cross mark emoji", "\u274C"},
    {"warning emoji", "\u26A0\uFE0F"},
    {"skull emoji", "\U0001F480"},
    {"dead emoji", "\U0001F480"},
    {"coffee emoji", "\u2615"},
    {"100 emoji", "\U0001F4AF"},
    {"hundred emoji", "\U0001F4AF"},
    {"hundred points emoji", "\U0001F4AF"},
    {"thinking emoji", "\U0001F914"},
    {"think emoji", "\U0001F914"},
    {"mind blown emoji", "\U0001F92F"},
    {"exploding head emoji", "\U0001F92F"},
    {"clapping emoji", "\U0001F44F"},
    {"clap emoji", "\U0001F44F"},
    {"wave emoji", "\U0001F44B"},
    {"waving emoji", "\U0001F44B"},
    {"star emoji", "\u2B50"},
    {"bug emoji", "\U0001F41B"},
    {"lock emoji", "\U0001F512"},
    {"key emoji", "\U0001F511"},
    {"light bulb emoji", "\U0001F4A1"},
    {"bulb emoji", "\U0001F4A1"},
    {"lightning emoji", "\u26A1"},
    {"zap emoji", "\u26A1"},
    {"muscle emoji", "\U0001F4AA"},
    {"strong emoji", "\U0001F4AA"},
    {"pray emoji", "\U0001F64F"},
    {"salute emoji", "\U0001FAE1"},
    {"saluting emoji", "\U0001FAE1"},
    {"cool emoji", "\U0001F60E"},
    {"sunglasses emoji", "\U0001F60E"},
    {"shrug emoji", "\U0001F937"},
    {"shrugging emoji", "\U0001F937"},
    {"poop emoji", "\U0001F4A9"},
};

}  // namespace

std::string insert_spoken_emojis(std::string text) {
  // Every row is looked for in the text as it came, not as the rows before rewrote it.
  const CueText cues = fold_cue_text(text);
  SpokenText spoken(text, cues);
  if (!holds_phrase(spoken, "emoji")) return text;
  std::string out = text;
  for (const SpokenEmoji& row : SPOKEN_EMOJI_TABLE) {
    if (!holds_phrase(spoken, row.phrase)) continue;
    const std::string pattern = R"re((?i)\b(?:the\s+)?)re" + regex_escape(row.phrase) + R"re(\b)re";
    out = apply_runtime_rule(std::move(out), pattern, " " + std::string(row.emoji) + " ");
  }
  return out;
}

}  // namespace kavel
