// Small texts made from numbers: "1 word", "3 words", by the language's plural rules.
const rules = new Intl.PluralRules("en");

export function countOf(count, one, other = `${one}s`) {
  return `${count} ${rules.select(Number(count)) === "one" ? one : other}`;
}

// A history entry of the selection transform, stored as "[Transformed] <instruction> -> <result>":
// { instruction, result }, or null for an ordinary dictation.
const TRANSFORM_ENTRY = /^\[Transformed\] ([\s\S]*?) -> ([\s\S]*)$/;

export function transformEntry(text) {
  const match = TRANSFORM_ENTRY.exec(String(text ?? ""));
  return match ? { instruction: match[1], result: match[2] } : null;
}
