// Each view of the settings window and each overlay state, at the smallest window size (800x560):
// every control has an accessible name, axe-core finds no WCAG A/AA violation, nothing scrolls
// sideways, and a screenshot goes to the artefacts folder.
import assert from "node:assert/strict";
import { test } from "node:test";

import { launch, waitFor } from "./harness.mjs";

const VIEWS = [
  ["Home", "home"],
  ["Audio files", "audio-files"],
  ["Dictionary", "dictionary"],
  ["Snippets", "snippets"],
  ["Style", "style"],
  ["Models", "models"],
  ["Settings", "settings"],
];

// Overlay states with the payload the native side sends for each.
const OVERLAY_STATES = [
  { state: "listening" },
  { state: "transcribing" },
  { state: "done", word_count: 12, wpm: 140 },
  { state: "no_speech" },
  { state: "cant_type" },
  { state: "mic_disconnected" },
  { state: "listening", profile_name: "Email", profile_icon: "mail" },
  { state: "done", message: "Opened https://example.com" },
];

// What is wrong with the page as it stands: controls without a name, axe-core's violations and a
// sideways scroll; empty when nothing is.
async function pageProblems(app, what) {
  const problems = [];
  const unnamed = (await app.namedControls()).filter((control) => control.name === "");
  if (unnamed.length) problems.push({ what, unnamed });
  const violations = await app.axeViolations();
  if (violations.length) problems.push({ what, violations });
  const overflow = await app.script("return document.documentElement.scrollWidth - document.documentElement.clientWidth");
  if (overflow > 0) problems.push({ what, scrollsSideways: overflow });
  return problems;
}

test("every view at 800x560: named controls, no axe violation, no sideways scroll", async () => {
  const app = await launch();
  try {
    await app.resize();
    const problems = [];
    for (const [name, id] of VIEWS) {
      await app.click(name, { within: "nav" });
      await waitFor(() => app.script(`return !!document.querySelector('[data-view="${id}"]')`), `the ${id} view`);
      await app.script("return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))");
      problems.push(...(await pageProblems(app, name)));
      await app.screenshot(`view-${id}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await app.stop();
  }
});

test("onboarding at 800x560: named controls, no axe violation, no sideways scroll", async () => {
  const app = await launch({ settings: null });
  try {
    await app.resize();
    await waitFor(() => app.script(`return !!document.querySelector('[data-view="onboarding"]')`), "the onboarding view");
    await app.screenshot("view-onboarding");
    assert.deepEqual(await pageProblems(app, "Onboarding"), []);
  } finally {
    await app.stop();
  }
});

test("every overlay state shows its text, has named controls and no axe violation, and is captured", async () => {
  const app = await launch();
  try {
    await app.useWindow("overlay");
    await app.invoke("show_overlay"); // a hidden window is never painted, so never captured
    const problems = [];
    for (const payload of OVERLAY_STATES) {
      await app.dispatch("dictation-state", payload);
      await waitFor(
        () => app.script(`return document.querySelector('[data-view="overlay"] [data-state]')?.dataset.state ?? null`)
          .then((state) => state === payload.state),
        `the overlay in state ${payload.state}`,
      );
      const text = await app.script(`return document.querySelector('[data-view="overlay"]').textContent`);
      if (payload.message) assert.ok(text.includes(payload.message), `${payload.state}: "${text}" lacks its message`);
      if (payload.profile_name) assert.ok(text.includes(payload.profile_name), `${payload.state}: "${text}" lacks the profile`);
      const label = [payload.state, payload.profile_name, payload.message ? "message" : null].filter(Boolean).join("-");
      problems.push(...(await pageProblems(app, `overlay ${label}`)));
      await app.screenshot(`overlay-${label.replaceAll(/[^a-z0-9-]+/gi, "_")}`);
    }
    assert.deepEqual(problems, []);
    // Nobody clicks the overlay: its sound cues need a context that starts without a gesture.
    const audio = await app.script(
      `const context = new AudioContext(); return new Promise((done) => setTimeout(() => done(context.state), 500));`,
    );
    assert.equal(audio, "running");
  } finally {
    await app.stop();
  }
});
