// A cloud API key typed into the Models view is checked with the provider (a fake on loopback),
// stored, and then nowhere in the page: not in the document, not in any field, not in the
// program's output (which carries the page's console). Replace shows an empty field; Remove
// takes the key away. A key the provider refuses stays in its masked field, with the reason in
// plain words.
import assert from "node:assert/strict";
import http from "node:http";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { launch, waitFor } from "./harness.mjs";
import { capture, openView } from "./pages.mjs";

const API_KEY = "gsk-test-7f3c9a1e5b2d4c6e8a0f";

// Answers every request 200 (401 for the key `refused`) and notes the Authorization header it
// came with.
async function fakeProvider(refused = null) {
  const seen = [];
  const server = http.createServer((request, response) => {
    seen.push({ path: request.url, authorization: request.headers.authorization });
    request.resume();
    request.on("end", () => {
      if (refused && request.headers.authorization === `Bearer ${refused}`) response.statusCode = 401;
      response.end("ok");
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, seen, close: () => server.close() };
}

const firstEngine = `[data-view="models"] li:has(.key-field)`;

async function pageHolds(app, text) {
  return app.script(
    `const text = arguments[0];
     return document.documentElement.outerHTML.includes(text) ||
            [...document.querySelectorAll("input, textarea")].some((field) => field.value.includes(text));`,
    text,
  );
}

test("a stored API key is absent from the page, its fields and the output", async () => {
  const provider = await fakeProvider();
  const app = await launch({ env: { KAVEL_GROQ_URL: provider.url, KAVEL_OPENAI_URL: provider.url } });
  try {
    await app.click("Models", { within: "nav" });
    const field = await waitFor(
      () => app.driver.findElements({ css: '[data-view="models"] input[type="password"]' }).then((found) => found[0]),
      "an API key field",
    );
    await field.sendKeys(API_KEY, Key.ENTER);
    await waitFor(() => app.script(`return document.querySelector('[data-view="models"]').innerText.includes("Key stored")`), "Key stored");
    assert.ok(provider.seen.some((request) => request.authorization === `Bearer ${API_KEY}`), "the provider saw the key");
    assert.equal(await pageHolds(app, API_KEY), false, "the page holds the key");

    await app.click("Replace", { within: firstEngine });
    const again = await app.driver.findElement({ css: '[data-view="models"] input[type="password"]' });
    assert.equal(await again.getAttribute("value"), "");
    await app.click("Cancel", { within: firstEngine });
    const keyFields = () => app.driver.findElements({ css: '[data-view="models"] input[type="password"]' }).then((f) => f.length);
    const withKeyStored = await keyFields();
    await app.click("Remove", { within: firstEngine });
    await waitFor(async () => (await keyFields()) === withKeyStored + 1, "the key field back after Remove");
    assert.equal(await pageHolds(app, API_KEY), false, "the page holds the key");
  } finally {
    await app.stop();
    provider.close();
  }
  assert.equal(app.output().includes(API_KEY), false, "the output holds the key");
  assert.match(app.output(), /Stored cloud API key/);
});

test("a key the provider refuses stays in its masked field, with the reason in plain words", async () => {
  const typo = `${API_KEY}x`;
  const provider = await fakeProvider(typo);
  const app = await launch({ env: { KAVEL_GROQ_URL: provider.url, KAVEL_OPENAI_URL: provider.url } });
  try {
    await openView(app, "Models");
    const field = await waitFor(
      () => app.driver.findElements({ css: '[data-view="models"] input[type="password"]' }).then((found) => found[0]),
      "an API key field",
    );
    const id = await field.getAttribute("id");
    await field.sendKeys(typo, Key.ENTER);
    const error = await waitFor(
      () => app.script(`return document.getElementById(arguments[0] + "-error")?.querySelector("p")?.textContent ?? null`, id),
      "the refusal at the field",
    );
    assert.equal(error, "The provider did not accept this key. Check that it was copied whole and try again.");
    assert.equal(await app.script(`return document.getElementById(arguments[0] + "-error").querySelector("code").textContent`, id),
      "Invalid API key (401 Unauthorized)");
    assert.equal(await field.getAttribute("type"), "password");
    assert.equal(await app.script("return arguments[0].value", field), typo);
    assert.deepEqual(await capture(app, "error-models-api-key-refused", { show: `#${id}` }), []);

    // Mended in place: one character less, and the key is stored.
    await field.sendKeys(Key.BACK_SPACE, Key.ENTER);
    await waitFor(() => app.script(`return document.querySelector('[data-view="models"]').innerText.includes("Key stored")`), "Key stored");
    assert.ok(provider.seen.some((request) => request.authorization === `Bearer ${API_KEY}`));
  } finally {
    await app.stop();
    provider.close();
  }
  assert.equal(app.output().includes(API_KEY), false, "the output holds the key");
});
