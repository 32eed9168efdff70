// The page's pure helpers: which links may leave the application, how key presses become the
// shortcut texts the native parser reads, how native error texts become plain sentences, and
// counted words.
import assert from "node:assert/strict";
import { test } from "node:test";
import { heldModifiers, keyName, shortcutText } from "../../frontend/src/lib/shortcuts.js";
import { safeExternalUrl } from "../../frontend/src/lib/urls.js";
import { plainError } from "../../frontend/src/lib/errors.js";
import { countOf } from "../../frontend/src/lib/text.js";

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

test("native error texts become a plain sentence with the next step; the exact text stays as the detail", () => {
  const download = { server: "the download server" };
  const cases = [
    ["Connection error: Could not resolve host: huggingface.co", download, "Can't reach the download server. Check your internet connection and try again."],
    ["Network read error: Timeout was reached", download, "Can't reach the download server. Check your internet connection and try again."],
    ["Network request failed: Couldn't connect to server", { server: "Groq" }, "Can't reach Groq. Check your internet connection and try again."],
    ["Unsupported audio format or corrupt container: Invalid argument", {}, "This file is not an audio or video file Kavel can read."],
    ["Whisper model file not found at: /home/a/.config/Kavel/models/ggml-base.en-q5_1.bin", {},
      "There is no speech model on this computer yet. Download one on the Models page, then try again."],
    ["Failed to initialize whisper.cpp context: /m/ggml-small.bin", {},
      "The speech model could not be loaded: its file may be damaged. Choose another one on the Models page."],
    ["SHA-256 checksum mismatch (expected ab, calculated cd)", download, "The download arrived damaged. Try the download again."],
    ["Disk write error: No space left on device", download, "The file could not be saved. Check that there is enough free disk space and try again."],
    ["HTTP error: 404 Not Found", download, "The download server does not have this file. Try again later."],
    ["Invalid API key (401 Unauthorized)", {}, "The provider did not accept this key. Check that it was copied whole and try again."],
    ["Failed to bind MCP server to 127.0.0.1:8767: Address already in use", {},
      "Port 8767 is in use by another program. Choose another port."],
  ];
  for (const [raw, context, text] of cases) assert.deepEqual(plainError(raw, context), { text, detail: raw }, raw);
  // A text with no rule is shown as it is, without a detail repeating it.
  assert.deepEqual(plainError("Cannot delete bundled system model"), { text: "Cannot delete bundled system model", detail: "" });
  assert.deepEqual(plainError(""), { text: "", detail: "" });
});

test("counts take the singular for one only", () => {
  const cases = [[0, "0 words"], [1, "1 word"], [2, "2 words"], [21, "21 words"]];
  for (const [count, text] of cases) assert.equal(countOf(count, "word"), text);
  assert.equal(countOf(1, "file"), "1 file");
});
