// Texts for the states of "dictation-state" (the overlay and the home view show them).
import { countOf } from "./text.js";

export const STATE_TEXT = {
  idle: "Ready",
  listening: "Listening…",
  transcribing: "Transcribing…",
  done: "Done",
  no_speech: "No speech detected",
  no_selection: "Select some text first",
  cant_type: "Could not type here",
  mic_disconnected: "Microphone disconnected",
  deleted: "Deleted",
  error: "Something went wrong",
  paused: "Dictation is paused",
};

export function stateText(payload) {
  if (payload.message) return payload.message;
  if (payload.state === "done" && payload.word_count != null) {
    const words = countOf(payload.word_count, "word");
    return payload.wpm != null ? `${words} · ${payload.wpm} wpm` : words;
  }
  return STATE_TEXT[payload.state] ?? payload.state.replaceAll("_", " ");
}

export function isActive(state) {
  return state === "listening" || state === "transcribing";
}

export function formatDuration(ms) {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}
