// Lists with outside text: a history.json whose dictations hold markup and line breaks shows
// them as text (no element made from them, no script run), and its entries delete one by one
// and all at once after a confirmation.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { launch, waitFor } from "./harness.mjs";

const HOSTILE = '<img src=x onerror="window.__pwned = 1">\nsecond line & <b>bold</b>';
const HISTORY = [
  { id: "hist-1765900000000", text: HOSTILE, timestamp: 1765900000000, formatted_time: "15:46 UTC",
    duration_ms: 2400, model_name: "ggml-base.en-q5_1.bin", wpm: 100, word_count: 4 },
  { id: "hist-1765800000000", text: "plain dictation", timestamp: 1765800000000, formatted_time: "12:00 UTC",
    duration_ms: 1000, model_name: "ggml-base.en-q5_1.bin", wpm: 120, word_count: 2 },
];

const itemTexts = (app) =>
  app.script(`return [...document.querySelectorAll('[data-view="home"] li')].map((li) => li.querySelector("p")?.textContent)`);

test("history with markup and line breaks shows as text; entries delete, and clear after a confirm", async () => {
  const app = await launch({ files: { "history.json": HISTORY } });
  try {
    const texts = await waitFor(async () => ((await itemTexts(app)).length === 2 ? itemTexts(app) : null), "two history entries");
    assert.deepEqual(texts, [HOSTILE, "plain dictation"]);
    assert.equal(await app.script(`return document.querySelectorAll('[data-view="home"] li img, [data-view="home"] li b').length`), 0);
    assert.equal(await app.script("return window.__pwned ?? null"), null);
    // The line break is shown as one, not folded into a space.
    const shown = await app.script(`return document.querySelector('[data-view="home"] li p').innerText`);
    assert.ok(shown.includes("\nsecond line"), JSON.stringify(shown));

    // Delete the first entry by keyboard.
    const remove = await app.find("Delete", { within: '[data-view="home"] li' });
    await remove.sendKeys(Key.ENTER);
    await waitFor(() => app.readJson("history.json").length === 1, "one entry left in history.json");
    assert.equal(app.readJson("history.json")[0].text, "plain dictation");

    // Clear: the first step only asks; Escape backs out, the confirmation clears.
    await app.click("Clear history");
    await (await app.find("Keep")).sendKeys(Key.ESCAPE);
    await app.find("Clear history");
    assert.equal(app.readJson("history.json").length, 1);
    await app.click("Clear history");
    await app.click("Clear all");
    await waitFor(() => app.readJson("history.json").length === 0, "an empty history.json");
    await waitFor(async () => (await itemTexts(app)).length === 0, "an empty list");
  } finally {
    await app.stop();
  }
});
