// The page's pure helpers: which links may leave the application, and how key presses become
// the shortcut texts the native parser reads.
import assert from "node:assert/strict";
import { test } from "node:test";
import { heldModifiers, keyName, shortcutText } from "../../frontend/src/lib/shortcuts.js";
import { safeExternalUrl } from "../../frontend/src/lib/urls.js";

test("only absolute http and https links are handed to the system's opener", () => {
  const cases = [
    ["https://kavel.app/sign-in?state=1", "https://kavel.app/sign-in?state=1"],
    ["HTTP://127.0.0.1:8767/mcp", "http://127.0.0.1:8767/mcp"],
    ["file:///etc/passwd", null],
    ["javascript:alert(1)", null],
    ["kavel://auth?code=x", null],
    ["mailto:someone@example.com", null],
    ["C:\\Windows\\System32\\calc.exe", null],
    ["/relative/path", null],
    ["", null],
    [null, null],
  ];
  for (const [text, expected] of cases) assert.equal(safeExternalUrl(text), expected, String(text));
});

test("key presses become shortcut texts with the modifiers first", () => {
  const press = (key, code, mods = {}) => ({ key, code, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...mods });
  const cases = [
    [press("k", "KeyK", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+K"],
    [press(" ", "Space", { ctrlKey: true, altKey: true }), "Ctrl+Alt+Space"],
    [press("!", "Digit1", { shiftKey: true, metaKey: true }), "Shift+Super+1"],
    [press("F13", "F13"), "F13"],
    [press("_", "Minus", { altKey: true, shiftKey: true }), "Alt+Shift+-"],
    [press("Enter", "Enter", { ctrlKey: true }), "Ctrl+Enter"],
  ];
  for (const [event, expected] of cases) assert.equal(shortcutText(heldModifiers(event), keyName(event)), expected);
  // Keys the native parser refuses are not offered.
  for (const [key, code] of [["ArrowUp", "ArrowUp"], ["Home", "Home"], ["F25", "F25"], ["Dead", "IntlBackslash"]]) {
    assert.equal(keyName(press(key, code)), null, key);
  }
});
