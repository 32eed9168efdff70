// The settings window's first view comes with its page: the document carries the replies of the
// calls the home view makes as it opens (the same replies those calls get from the native side),
// a dictation whose text would end that block shows as text, and the overlay's document carries
// nothing. The documents come with their navigation, not through the app:// scheme, and keep the
// content policy the scheme's files carry.
import assert from "node:assert/strict";
import { test } from "node:test";

import { launch, waitFor } from "./harness.mjs";

const HOSTILE = '</script><img src=x onerror="window.__pwned = 1"><!--<script>';
const HISTORY = [
  { id: "hist-1765900000000", text: HOSTILE, timestamp: 1765900000000, formatted_time: "15:46 UTC",
    duration_ms: 2400, model_name: "ggml-base.en-q5_1.bin", wpm: 100, word_count: 4 },
];

test("the settings window's document carries its first view's replies, and text in them stays text", async () => {
  const app = await launch({ files: { "history.json": HISTORY } });
  try {
    const handed = await app.script(`return JSON.parse(document.getElementById("kavel-first-view")?.textContent ?? "null")`);
    assert.ok(handed, "the document carries no first-view data");
    for (const command of ["get_settings", "get_history", "list_available_models", "list_cloud_engines"]) {
      assert.deepEqual({ ok: handed[command] }, await app.invoke(command), command);
    }

    const texts = await waitFor(
      () => app.script(`const items = [...document.querySelectorAll('[data-view="home"] li .item-text')];
        return items.length ? items.map((p) => p.textContent) : null;`),
      "the history on Home",
    );
    assert.deepEqual(texts, [HOSTILE]);
    assert.equal(await app.script(`return document.querySelectorAll("img[src=x]").length`), 0);
    assert.equal(await app.script("return window.__pwned ?? null"), null);

    await app.useWindow("overlay");
    assert.equal(await app.script(`return document.getElementById("kavel-first-view")`), null);
  } finally {
    await app.stop();
  }
});

test("both windows' documents keep the content policy: an inline script and an unlisted connection are refused", async () => {
  const app = await launch();
  try {
    for (const window of ["settings", "overlay"]) {
      await app.useWindow(window);
      const outcome = await app.asyncScript(`const done = arguments[arguments.length - 1];
        const refused = [];
        document.addEventListener("securitypolicyviolation", (event) => refused.push(event.effectiveDirective));
        const script = document.createElement("script");
        script.textContent = "window.__inline = 1";
        document.head.append(script);
        fetch("https://example.invalid/").then(() => "fetched", () => "failed").then((fetched) =>
          setTimeout(() => done({ inline: window.__inline ?? null, fetched, refused, url: location.href }), 100));`);
      assert.equal(outcome.inline, null, window);
      assert.equal(outcome.fetched, "failed", window);
      assert.ok(outcome.refused.some((d) => d.startsWith("script-src")), JSON.stringify(outcome));
      assert.ok(outcome.refused.includes("connect-src"), JSON.stringify(outcome));
      assert.equal(outcome.url, `app://localhost/index.html?window=${window}`);
    }
  } finally {
    await app.stop();
  }
});
