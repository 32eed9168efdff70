// A new install has no speech model (none ships with the repository). Onboarding, Home and Models
// show the missing default model with its download; a dictation without a model ends with the
// reason on the overlay, held long enough to read, and in onboarding's try-it box. With the model
// file in place Home is ready and names the model as the user knows it.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { slowHub } from "./fakes.mjs";
import { launch, waitFor } from "./harness.mjs";
import { capture, openView } from "./pages.mjs";

const DEFAULT_MODEL = '[data-model="base.en"]';
const NO_MODEL_REASON = "No speech model: get one on Kavel's Models page";

const onboardingHeading = (app) => app.script(`return document.querySelector('[data-view="onboarding"] h1')?.textContent ?? ""`);

async function toStep(app, title) {
  for (let i = 0; i < 6 && (await onboardingHeading(app)) !== title; ++i) {
    const before = await onboardingHeading(app);
    const next = await app.script(
      `return [...document.querySelectorAll('[data-view="onboarding"] .onboarding-actions button')].at(-1).textContent.trim()`,
    );
    await app.click(next, { within: '[data-view="onboarding"] .onboarding-actions' });
    await waitFor(async () => (await onboardingHeading(app)) !== before, `the step after "${before}"`);
  }
  assert.equal(await onboardingHeading(app), title);
}

// The default model's row: its badge, its buttons (with whether each is the primary style).
function rowState(app, within) {
  return app.script(
    `const row = document.querySelector(arguments[0]);
     if (!row) return null;
     return { text: row.innerText, badge: row.querySelector(".badge")?.textContent ?? null,
              buttons: [...row.querySelectorAll(".item-actions button")].map((b) => ({ text: b.textContent.trim(), primary: !b.classList.contains("secondary") })) };`,
    `${within} ${DEFAULT_MODEL}`,
  );
}

test("onboarding shows the missing default model with its download; the try-it box and the overlay name the cause", async () => {
  const hub = await slowHub();
  const app = await launch({ settings: null, env: { KAVEL_MODEL_HUB_URL: hub.url } });
  try {
    // The overlay notes every state it is sent, with its text a moment later.
    await app.useWindow("overlay");
    await app.script(`window.__states = [];
      window.addEventListener("dictation-state", (event) => {
        const detail = typeof event.detail === "string" ? JSON.parse(event.detail) : event.detail;
        const entry = { state: detail?.state ?? null, t: performance.now(), text: null };
        window.__states.push(entry);
        setTimeout(() => (entry.text = document.querySelector('[data-view="overlay"]').textContent), 150);
      });`);
    await app.invoke("show_overlay");
    await app.useWindow("settings");

    await waitFor(async () => (await onboardingHeading(app)) === "Welcome to Kavel", "the welcome step");
    await toStep(app, "Speech model");
    const stepText = await app.script(`return document.querySelector('[data-view="onboarding"]').innerText`);
    assert.doesNotMatch(stepText, /works right away/);
    assert.match(stepText, /needs a speech model/);
    const row = await waitFor(() => rowState(app, '[data-view="onboarding"]'), "the default model's row");
    assert.equal(row.badge, "Chosen · not downloaded");
    assert.doesNotMatch(row.text, /built in/);
    assert.deepEqual(row.buttons, [{ text: "Download", primary: true }]);

    await app.click("Download", { within: `[data-view="onboarding"] ${DEFAULT_MODEL}` });
    await waitFor(
      () => app.script(`return (document.querySelector('[data-view="onboarding"] ${DEFAULT_MODEL} progress')?.value ?? 0) > 0`),
      "the download's progress in the row",
      20000,
      50,
    );
    assert.deepEqual(await capture(app, "onboarding-4-speech-model-downloading", { show: DEFAULT_MODEL }), []);
    await waitFor(
      () => app.script(`return !document.querySelector('${DEFAULT_MODEL} progress') && !!document.querySelector('${DEFAULT_MODEL} .error')`),
      "the download to end (the test hub's bytes fail the checksum)",
      60000,
    );

    await toStep(app, "Try it");
    assert.match(
      await app.script(`return document.querySelector('[data-view="onboarding"] .warning')?.textContent ?? ""`),
      /No speech model yet: Kavel cannot turn speech into text/,
    );
    await app.find("Back to the speech model", { within: '[data-view="onboarding"]' });
    // A dictation reaches the worker, which finds no model.
    await (await app.find(/Click here, then hold/, { roles: ["textbox"] })).click();
    assert.deepEqual(await app.invoke("trigger_transcribe_audio", { samples: new Array(16000).fill(0.01) }), { ok: null });
    const outcome = await waitFor(
      () => app.script(`return document.getElementById("try-it-outcome")?.textContent.trim() || null`),
      "the try-it box to report the dictation",
    );
    assert.equal(outcome, NO_MODEL_REASON);
    assert.deepEqual(await capture(app, "onboarding-5-try-it-no-model", { show: "#try-it-outcome" }), []);

    await app.useWindow("overlay");
    const states = await waitFor(
      () => app.script(`return window.__states.some((s) => s.state === "idle") ? window.__states : null`),
      "the overlay's closer",
      20000,
    );
    const error = states.find((s) => s.state === "error");
    const idle = states.find((s) => s.state === "idle" && s.t > (error?.t ?? Infinity));
    assert.ok(error && idle, JSON.stringify(states));
    assert.ok(error.text.includes(NO_MODEL_REASON), error.text);
    // Long enough to read a short sentence: the closer waits seconds, not the 1.5 s of other endings.
    assert.ok(idle.t - error.t >= 3000, `the reason showed for ${Math.round(idle.t - error.t)} ms`);
  } finally {
    await app.stop();
    hub.close();
  }
});

test("Home and Models offer the missing speech model; with its file in place Home is ready and names it", async () => {
  const app = await launch();
  try {
    const homeText = () => app.script(`return document.querySelector('[data-view="home"]')?.innerText ?? ""`);
    await waitFor(async () => (await homeText()).includes("No speech model yet."), "Home's no-model status");
    assert.doesNotMatch(await homeText(), /Ready for dictation/);
    await app.find(/^Download Whisper Base English \(\d+ MB\)$/, { within: '[data-view="home"]', roles: ["button"] });
    assert.deepEqual(await capture(app, "error-home-no-speech-model"), []);

    await app.click("See all models", { within: '[data-view="home"]' });
    await waitFor(() => app.script(`return !!document.querySelector('[data-view="models"] [data-notice="no-speech-model"]')`), "the notice on Models");
    const row = await waitFor(() => rowState(app, '[data-view="models"]'), "the default model's row");
    assert.equal(row.badge, "Chosen · not downloaded");
    assert.deepEqual(row.buttons, [{ text: "Download", primary: true }]);
    // Every other action on the page is secondary: one primary button for the recommended action.
    const primaries = await app.script(
      `return [...document.querySelectorAll('[data-view="models"] button')].filter((b) => !b.classList.contains("secondary") && !b.classList.contains("icon-button")).map((b) => b.textContent.trim())`,
    );
    assert.deepEqual(primaries, ["Download"]);
    assert.deepEqual(await capture(app, "error-models-no-speech-model", { show: DEFAULT_MODEL }), []);

    // The file appears (a download finished elsewhere): Home is ready and shows the model's name.
    const models = path.join(app.appdata, "Kavel", "models");
    fs.mkdirSync(models, { recursive: true });
    fs.writeFileSync(path.join(models, "ggml-base.en-q5_1.bin"), "model bytes");
    await openView(app, "Home");
    await waitFor(async () => (await homeText()).includes("Ready for dictation."), "Home ready");
    const shown = await app.script(
      `return [...document.querySelectorAll('[data-view="home"] .row')].find((r) => r.querySelector("dt").textContent === "Speech model").querySelector("dd").textContent`,
    );
    assert.equal(shown, "Whisper Base English");
  } finally {
    await app.stop();
  }
});
