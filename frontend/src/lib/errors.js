// Error texts of the native side as a plain sentence that says what to do next. The exact text is
// kept beside the sentence (behind a "Details" toggle): it is what a bug report or a search needs.
// `server` names what could not be reached ("the download server", "Groq").

const UNREACHABLE =
  /^(Connection error|Network read error|Network request failed|Cloud transcription HTTP request failed)\b|Could not resolve host|Couldn't resolve host|Failed to connect|Couldn't connect|Connection refused|timed out/i;

const RULES = [
  [UNREACHABLE, (_, { server }) => `Can't reach ${server ?? "the server"}. Check your internet connection and try again.`],
  [/^Unsupported audio format or corrupt container/, () => "This file is not an audio or video file Kavel can read."],
  [/^Whisper model file not found at: /, () =>
    "There is no speech model on this computer yet. Download one on the Models page, then try again."],
  [/^(Failed to initialize whisper\.cpp context|Failed to load fallback Whisper model|Invalid UTF-8 model file path)/, () =>
    "The speech model could not be loaded: its file may be damaged. Choose another one on the Models page."],
  [/^Failed to open audio file/, () => "Kavel could not open this file. Check that it still exists and that you may read it."],
  [/^SHA-256 checksum mismatch/, () => "The download arrived damaged. Try the download again."],
  [/^(Disk write error|Failed to open file for writing|Failed to rename model file)/, () =>
    "The file could not be saved. Check that there is enough free disk space and try again."],
  [/^HTTP error: 404\b/, () => "The download server does not have this file. Try again later."],
  [/^HTTP error: 5\d\d\b/, () => "The download server has a problem right now. Try again later."],
  [/^(Invalid API key|Cloud API error \(401)/, () => "The provider did not accept this key. Check that it was copied whole and try again."],
  [/^Cloud API error \(429/, () => "The provider refused for now: too many requests. Wait a minute and try again."],
  [/^Provider returned (\d+)/, (match) => `The provider answered with an error (${match[1]}). Try again later.`],
  [/^Failed to bind MCP server to [^:]+:(\d+): .*in use/i, (match) =>
    `Port ${match[1]} is in use by another program. Choose another port.`],
];

// { text: the sentence to show, detail: the exact text when it differs, else "" }.
export function plainError(raw, context = {}) {
  const exact = String(raw ?? "");
  for (const [pattern, sentence] of RULES) {
    const match = exact.match(pattern);
    if (match) return { text: sentence(match, context), detail: exact };
  }
  return { text: exact, detail: "" };
}
