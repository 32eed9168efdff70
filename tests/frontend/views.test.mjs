// Each view of the settings window, each onboarding step and each overlay state, at both window
// sizes (800x560 and 960x640): every control has an accessible name, axe-core finds no WCAG A/AA
// violation, nothing scrolls sideways, and a screenshot goes to the artefacts folder. Switching
// views opens each at its top with the focus on its heading.
import assert from "node:assert/strict";
import { test } from "node:test";

import { launch, waitFor } from "./harness.mjs";
import { capture, openView, pageProblems, SIZES } from "./pages.mjs";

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
  { state: "error", message: "No speech model: download one in Kavel" },
];

test("every view at both sizes: named controls, no axe violation, no sideways scroll", async () => {
  const app = await launch();
  try {
    const problems = [];
    for (const [name, id] of VIEWS) {
      await openView(app, name);
      problems.push(...(await capture(app, `view-${id}`)));
    }
    assert.deepEqual(problems, []);
  } finally {
    await app.stop();
  }
});

test("each view opens at its top with the focus on its heading", async () => {
  const app = await launch();
  try {
    await app.resize(...SIZES[0]);
    const pairs = [["Style", "Models"], ["Models", "Settings"], ["Settings", "Style"]];
    for (const [from, to] of pairs) {
      await openView(app, from);
      await app.script(`const main = document.querySelector("main"); main.scrollTop = main.scrollHeight;`);
      assert.ok(await app.script(`return document.querySelector("main").scrollTop > 200`), `${from} scrolls`);
      await openView(app, to);
      const opened = await waitFor(
        () => app.script(`const main = document.querySelector("main");
          const focused = document.activeElement;
          return focused?.tagName === "H1" ? { top: main.scrollTop, heading: focused.textContent } : null;`),
        `the focus on the heading of ${to}`,
        5000,
      );
      assert.deepEqual(opened, { top: 0, heading: to }, `${from} → ${to}`);
    }
  } finally {
    await app.stop();
  }
});

test("onboarding, every step at both sizes: named controls, no axe violation, no sideways scroll", async () => {
  const app = await launch({ settings: null });
  try {
    await waitFor(() => app.script(`return !!document.querySelector('[data-view="onboarding"]')`), "the onboarding view");
    const problems = [];
    for (let step = 1; ; ++step) {
      const title = await app.script(`return document.querySelector('[data-view="onboarding"] h1').textContent`);
      problems.push(...(await capture(app, `onboarding-${step}-${title.toLowerCase().replaceAll(/[^a-z0-9]+/g, "-")}`)));
      const next = await app.script(
        `return [...document.querySelectorAll('[data-view="onboarding"] .onboarding-actions button')].at(-1).textContent.trim()`,
      );
      if (next === "Finish") break;
      await app.click(next, { within: '[data-view="onboarding"] .onboarding-actions' });
      await waitFor(
        () => app.script(`return document.querySelector('[data-view="onboarding"] h1').textContent`).then((t) => t !== title),
        `the step after "${title}"`,
      );
    }
    assert.deepEqual(problems, []);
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

// The profile editors' forms, new and inline: the app profile's below the list, apart from it,
// with the note that app profiles are off; a cleanup profile's in its row; the history switches.
test("the profile forms and the history switches at both sizes", async () => {
  const app = await launch();
  try {
    const problems = [];
    await openView(app, "Style");
    await app.click("New app profile");
    problems.push(...(await capture(app, "style-app-profile-new", { show: "#app-new-name" })));
    await app.click("Cancel", { within: '[data-section="app-profiles"] form' });
    await app.click("Edit Bug Report");
    problems.push(...(await capture(app, "style-cleanup-profile-edit", { show: "#profile-edit-name" })));
    await openView(app, "Settings");
    problems.push(...(await capture(app, "settings-history", { show: '[data-setting="sync_history"]' })));
    assert.deepEqual(problems, []);
  } finally {
    await app.stop();
  }
});
