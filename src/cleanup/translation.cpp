// "translate to spanish: thank you" answered from a small phrasebook (no machine translation),
// then the accented forms of common loanwords.
#include <algorithm>
#include <array>
#include <string_view>

#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/words_util.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

struct Phrase {
  std::string_view language;
  std::string_view english;
  std::string_view translation;
};

// clang-format off
constexpr Phrase TRANSLATION_PHRASEBOOK[] = {
    {"spanish", "hi", "¡Hola!"}, {"french", "hi", "Bonjour."}, {"italian", "hi", "Ciao."},
    {"portuguese", "hi", "Olá."},
    {"spanish", "hello", "¡Hola!"}, {"french", "hello", "Bonjour."}, {"german", "hello", "Guten Tag."},
    {"italian", "hello", "Ciao."}, {"japanese", "hello", "こんにちは。"}, {"portuguese", "hello", "Olá."},
    {"chinese", "hello", "你好。"}, {"hindi", "hello", "नमस्ते।"},
    {"spanish", "good morning", "Buenos días."}, {"french", "good morning", "Bonjour."},
    {"german", "good morning", "Guten Morgen."}, {"italian", "good morning", "Buongiorno."},
    {"japanese", "good morning", "おはようございます。"}, {"portuguese", "good morning", "Bom dia."},
    {"chinese", "good morning", "早上好。"}, {"hindi", "good morning", "शुभ प्रभात।"},
    {"spanish", "good afternoon", "Buenas tardes."},
    {"french", "good evening", "Bonsoir."},
    {"spanish", "good night", "Buenas noches."},
    {"german", "good day", "Guten Tag."},
    {"spanish", "thanks", "Gracias."}, {"french", "thanks", "Merci."}, {"german", "thanks", "Danke."},
    {"italian", "thanks", "Grazie."},
    {"spanish", "thank you", "Gracias."}, {"french", "thank you", "Merci."}, {"german", "thank you", "Danke."},
    {"italian", "thank you", "Grazie."}, {"japanese", "thank you", "ありがとうございます。"},
    {"portuguese", "thank you", "Obrigado."}, {"chinese", "thank you", "谢谢。"},
    {"hindi", "thank you", "बहुत-बहुत धन्यवाद।"},
    {"spanish", "thank you very much", "Muchas gracias."}, {"french", "thank you very much", "Merci beaucoup."},
    {"german", "thank you very much", "Vielen Dank."}, {"italian", "thank you very much", "Grazie mille."},
    {"japanese", "thank you very much", "ありがとうございます。"},
    {"portuguese", "thank you very much", "Muito obrigado."}, {"chinese", "thank you very much", "非常感谢。"},
    {"hindi", "thank you very much", "बहुत-बहुत धन्यवाद।"},
    {"spanish", "welcome", "Bienvenido."}, {"french", "welcome", "Bienvenue."}, {"german", "welcome", "Willkommen."},
    {"italian", "welcome", "Benvenuto."}, {"portuguese", "welcome", "Bem-vindo."}, {"chinese", "welcome", "欢迎。"},
    {"hindi", "welcome", "स्वागत है।"},
    {"german", "goodbye", "Auf Wiedersehen."}, {"italian", "goodbye", "Arrivederci."},
    {"japanese", "goodbye", "さようなら。"}, {"chinese", "goodbye", "再见。"}, {"hindi", "goodbye", "अलविदा।"},
    {"spanish", "you're welcome", "De nada."}, {"french", "you're welcome", "De rien."},
    {"german", "you're welcome", "Bitte schön."}, {"italian", "you're welcome", "Prego."},
    {"portuguese", "you're welcome", "De nada."},
    {"spanish", "you are welcome", "De nada."}, {"french", "you are welcome", "De rien."},
    {"german", "you are welcome", "Bitte schön."}, {"italian", "you are welcome", "Prego."},
    {"portuguese", "you are welcome", "De nada."},
    {"spanish", "no problem", "De nada."},
    {"spanish", "see you tomorrow", "Hasta mañana."}, {"french", "see you tomorrow", "À demain."},
    {"german", "see you tomorrow", "Bis morgen."}, {"italian", "see you tomorrow", "A domani."},
    {"japanese", "see you tomorrow", "また明日。"}, {"portuguese", "see you tomorrow", "Até amanhã."},
    {"spanish", "please confirm receipt", "Por favor, confirme la recepción."},
    {"french", "please confirm receipt", "Veuillez accuser réception."},
    {"spanish", "i will send the report tomorrow", "Enviaré el informe mañana."},
    {"german", "the build is complete", "Der Build ist abgeschlossen."},
};

struct Loanword {
  std::string_view pattern;
  std::string_view replacement;
  std::string_view cue;  // a word every match contains
};

constexpr Loanword LOANWORD_RULES[] = {
    {R"re((?i)\bdeja\s+vu\b)re", "déjà vu", "deja"},
    {R"re((?i)\bvis\s+a\s+vis\b)re", "vis-à-vis", "vis"},
    {R"re((?i)\bbon\s+appetit\b)re", "bon appétit", "bon"},
    {R"re((?i)\bdoppelganger\b)re", "doppelgänger", "doppelganger"},
    {R"re((?i)\bet\s+cetera\b\.?)re", "etc.", "cetera"},  // "et cetera." is not "etc.."
    {R"re((?i)\bad\s+hoc\b)re", "ad hoc", "hoc"},
    {R"re((?i)\bpro\s+bono\b)re", "pro bono", "bono"},
    {R"re((?i)\bde\s+facto\b)re", "de facto", "facto"},
    {R"re((?i)\bquid\s+pro\s+quo\b)re", "quid pro quo", "quid"},
    {R"re((?i)\bper\s+se\b)re", "per se", "per"},
    {R"re((?i)\bstatus\s+quo\b)re", "status quo", "status"},
    {R"re((?i)\bvice\s+versa\b)re", "vice versa", "vice"},
    {R"re((?i)\bbona\s+fide\b)re", "bona fide", "bona"},
};
// clang-format on

constexpr std::string_view kLanguageCues = "spanish|french|german|italian|japanese|portuguese|chinese|hindi";

// The whole directive goes when the phrasebook knows the phrase; otherwise it stays as dictated.
std::string translate_directive(const RegexCaptures& caps) {
  const std::string language = ascii_lower(caps.str(1));
  const std::string phrase = ascii_lower(trim(caps.str(2)));
  const auto* entry = std::ranges::find_if(TRANSLATION_PHRASEBOOK, [&](const Phrase& p) {
    return p.language == language && p.english == phrase;
  });
  if (entry == std::end(TRANSLATION_PHRASEBOOK)) return std::string(caps.str(0));
  return std::string(entry->translation);
}

}  // namespace

std::string apply_translation_directive(std::string text) {
  CuedText cued(std::move(text));
  cued.apply({kLanguageCues}, [](std::string_view t) {
    return regex_replace_all_with(cleanup_pattern(CleanupPattern::RE_TRANSLATE_01), t, translate_directive);
  });
  for (const Loanword& rule : LOANWORD_RULES) {
    cued.apply({rule.cue}, [&](std::string_view t) {
      return apply_runtime_rule(std::string(t), rule.pattern, rule.replacement);
    });
  }
  return std::move(cued.text);
}

}  // namespace kavel
