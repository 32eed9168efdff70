// Turns key presses into shortcut texts such as "Ctrl+Alt+Space" (modifiers first, key names the
// native shortcut parser reads).
const MODIFIERS = { Control: "Ctrl", Alt: "Alt", Shift: "Shift", Meta: "Super", OS: "Super" };
const MODIFIER_ORDER = ["Ctrl", "Alt", "Shift", "Super"];
const PUNCTUATION = {
  Minus: "-", Equal: "=", BracketLeft: "[", BracketRight: "]", Backslash: "\\", Semicolon: ";",
  Quote: "'", Comma: ",", Period: ".", Slash: "/", Backquote: "`",
};
const NAMED = { " ": "Space", Enter: "Enter", Tab: "Tab", Backspace: "Backspace" };

export function modifierName(event) {
  return MODIFIERS[event.key] ?? null;
}

// The name of a non-modifier key, or null for a key the parser would refuse.
export function keyName(event) {
  if (/^Key[A-Z]$/.test(event.code)) return event.code.slice(3);
  if (/^Digit[0-9]$/.test(event.code)) return event.code.slice(5);
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(event.key)) return event.key;
  if (PUNCTUATION[event.code]) return PUNCTUATION[event.code];
  return NAMED[event.key] ?? null;
}

export function heldModifiers(event) {
  const held = { Ctrl: event.ctrlKey, Alt: event.altKey, Shift: event.shiftKey, Super: event.metaKey };
  return MODIFIER_ORDER.filter((name) => held[name]);
}

export function shortcutText(modifiers, key) {
  return [...MODIFIER_ORDER.filter((m) => modifiers.includes(m)), ...(key ? [key] : [])].join("+");
}
