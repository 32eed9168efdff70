// A model download from a model hub on loopback: the Models view follows the real
// "model-download-progress" events (the bar moves while bytes arrive) and ends in a settled state
// (the file checked and kept, or its checksum refused with the reason at the row). A hub that
// cannot be reached is reported at the row in plain words, the exact text behind "Details", and
// nothing claims the download started. A failure belongs to its attempt: it is shown where the
// attempt was made, and goes when the model is on disk, a new attempt starts or it is dismissed.
// Smart cleanup without its language model says so at its switch and downloads the model from
// there.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { closedPort, installModels, slowHub } from "./fakes.mjs";
import { launch, waitFor } from "./harness.mjs";
import { capture, noteToasts, openView, settle, SIZES } from "./pages.mjs";

test("a download shows live progress from the hub and settles", async () => {
  const hub = await slowHub();
  const app = await launch({ env: { KAVEL_MODEL_HUB_URL: hub.url } });
  try {
    await app.click("Models", { within: "nav" });
    const download = await app.find("Download", { within: '[data-view="models"]', roles: ["button"] });
    const id = await app.script("return arguments[0].closest('li').dataset.model", download);
    const row = `[data-view="models"] li[data-model="${id}"]`;
    await download.sendKeys(Key.ENTER);

    const seen = new Set();
    await waitFor(
      async () => {
        const value = await app.script(`return document.querySelector('${row} progress')?.value ?? null`);
        if (value !== null && value > 0 && value < 100) seen.add(value);
        return seen.size >= 2;
      },
      "the progress bar to move while bytes arrive",
      30000,
      50,
    );
    const settled = await waitFor(
      () =>
        app.script(`const row = document.querySelector('${row}');
          if (row.querySelector("progress")) return null;
          const error = row.querySelector(".error")?.textContent ?? "";
          const buttons = [...row.querySelectorAll("button")].map((b) => b.textContent.trim());
          return error || buttons.includes("Use") || buttons.includes("Delete") ? { error, buttons } : null;`),
      "the download to settle",
      60000,
    );
    if (settled.error) assert.match(settled.error, /checksum/i);
    assert.ok(hub.paths.some((path) => path.includes("/resolve/main/")), JSON.stringify(hub.paths));
  } finally {
    await app.stop();
    hub.close();
  }
});

test("an unreachable hub: the reason in plain words at the row, the exact text behind Details, no claim of a start", async () => {
  const app = await launch({ env: { KAVEL_MODEL_HUB_URL: `http://127.0.0.1:${await closedPort()}` } });
  try {
    await openView(app, "Models");
    const row = '[data-view="models"] [data-model="base.en"]';
    await app.find("Download", { within: row, roles: ["button"] });
    await noteToasts(app);
    await app.click("Download", { within: row });
    const shown = await waitFor(
      () => app.script(`const error = document.querySelector('${row} .error');
        return error ? { sentence: error.querySelector("p").textContent, detail: error.querySelector("details code")?.textContent ?? null } : null;`),
      "the failure at the row",
      30000,
    );
    assert.equal(shown.sentence, "Can't reach the download server. Check your internet connection and try again.");
    assert.match(shown.detail, /^Connection error: /);
    // The exact text is there on request.
    await app.driver.findElement({ css: `${row} summary` }).click();
    assert.equal(await app.script(`return document.querySelector('${row} details').open`), true);
    assert.deepEqual(await app.script("return window.__toasts"), []);
    await app.find("Download", { within: row, roles: ["button"] });
    assert.deepEqual(await capture(app, "error-models-download-unreachable", { show: row }), []);
  } finally {
    await app.stop();
  }
});

test("a failed download is shown where it was tried, once, until the model is there, a new try or Dismiss", async () => {
  const app = await launch({ env: { KAVEL_MODEL_HUB_URL: `http://127.0.0.1:${await closedPort()}` } });
  const failureAt = (where) => app.script(`return document.querySelector(arguments[0])?.querySelector(".error p")?.textContent ?? null`, where);
  const modelsRow = '[data-view="models"] [data-model="base.en"]';
  const home = '[data-view="home"] [data-status]';
  try {
    await openView(app, "Models");
    await app.click("Download", { within: modelsRow });
    await waitFor(() => failureAt(modelsRow), "the failure at the Models row", 30000);

    // Home offers the same download without the failure of the attempt made elsewhere.
    await openView(app, "Home");
    await app.find(/^Download /, { within: home, roles: ["button"] });
    assert.equal(await failureAt(home), null);
    // Its own attempt's failure is said under its button, and "See all models" stays in line.
    await app.click(/^Download /, { within: home });
    await waitFor(() => failureAt(home), "the failure on Home", 30000);
    assert.deepEqual(await capture(app, "error-home-download-unreachable", { show: home }), []);
    for (const size of SIZES) {
      await app.resize(...size);
      await settle(app);
      const buttons = await app.script(`return [...document.querySelectorAll(arguments[0] + " button")]
        .filter((b) => /^(Download |See all models)/.test(b.textContent.trim())).map((b) => Math.round(b.getBoundingClientRect().top))`, home);
      assert.equal(buttons.length, 2, `${size}: both buttons`);
      assert.equal(buttons[0], buttons[1], `${size}: "See all models" beside the download ${JSON.stringify(buttons)}`);
    }
    await app.click("Dismiss", { within: home });
    await waitFor(async () => (await failureAt(home)) === null, "the failure dismissed");

    // The new attempt replaced the Models page's failure; the one made there now goes when the
    // model is put on disk by hand.
    await openView(app, "Models");
    await app.find("Download", { within: modelsRow, roles: ["button"] });
    assert.equal(await failureAt(modelsRow), null);
    await app.click("Download", { within: modelsRow });
    await waitFor(() => failureAt(modelsRow), "the failure at the Models row again", 30000);
    installModels(app, ["ggml-base.en-q5_1.bin"]);
    await openView(app, "Home");
    await openView(app, "Models");
    await waitFor(() => app.script(`return document.querySelector(arguments[0])?.innerText.includes("In use")`, modelsRow), "the model in use");
    assert.equal(await failureAt(modelsRow), null);

    // The set-up run again: the model is ready, and nothing contradicts it.
    await openView(app, "Settings");
    await app.click("Run the setup again");
    for (const button of ["Get started", "Next", "Next"]) await app.click(button, { within: '[data-view="onboarding"] .onboarding-actions' });
    const step = await waitFor(async () => {
      const text = await app.script(`return document.querySelector('[data-view="onboarding"]')?.innerText ?? ""`);
      return text.includes("Your speech model is ready") ? text : null;
    }, "the speech model step");
    assert.equal(await app.script(`return document.querySelector('[data-view="onboarding"] .error')`), null, step);
  } finally {
    await app.stop();
  }
});

test("smart cleanup without its language model says so at the switch and downloads it from there", async () => {
  const hub = await slowHub(986000000); // the language model's catalogue size; the test ends long before

  const app = await launch({ env: { KAVEL_MODEL_HUB_URL: hub.url } });
  try {
    await openView(app, "Style");
    const notice = '[data-view="style"] [data-notice="no-language-model"]';
    const text = await waitFor(() => app.script(`return document.querySelector('${notice}')?.innerText ?? null`), "the notice at smart cleanup");
    assert.match(text, /language model for smart cleanup is not on this computer yet/);
    // It sits with the switch it is about.
    assert.equal(
      await app.script(`return document.querySelector('${notice}').closest(".card").contains(document.querySelector('[data-setting="smart_cleanup_enabled"]'))`),
      true,
    );
    assert.deepEqual(await capture(app, "error-style-no-language-model", { show: notice }), []);
    await app.click("Download the language model", { within: notice });
    // The model is large: the test hub's first megabytes stay under one percent, so the bar shows
    // the download running rather than a moving value.
    const progress = await waitFor(
      () => app.script(`return document.querySelector('${notice} progress') ? document.querySelector('${notice}').innerText : null`),
      "the language model's download in progress at the switch",
      30000,
      50,
    );
    assert.match(progress, /Downloading Qwen2\.5 1\.5B Instruct/);
    assert.ok(hub.paths.some((p) => p.includes("qwen2.5-1.5b-instruct-q4_k_m.gguf")), JSON.stringify(hub.paths));
  } finally {
    await app.stop();
    hub.close();
  }
});
