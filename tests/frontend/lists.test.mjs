// Lists with outside text: a history.json whose dictations hold markup and line breaks shows
// them as text (no element made from them, no script run), and its entries delete one by one
// (the focus moving to the next entry) and all at once after a confirmation. A second dictionary
// entry or snippet for the same spoken text is refused at its field, with a way to edit the
// existing one; a new entry is scrolled into view and marked for a moment.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { launch, QUIET_SETTINGS, waitFor } from "./harness.mjs";
import { capture, openView } from "./pages.mjs";

const HOSTILE = '<img src=x onerror="window.__pwned = 1">\nsecond line & <b>bold</b>';
const HISTORY = [
  { id: "hist-1765900000000", text: HOSTILE, timestamp: 1765900000000, formatted_time: "15:46 UTC",
    duration_ms: 2400, model_name: "ggml-base.en-q5_1.bin", wpm: 100, word_count: 4 },
  { id: "hist-1765800000000", text: "plain dictation", timestamp: 1765800000000, formatted_time: "12:00 UTC",
    duration_ms: 1000, model_name: "ggml-base.en-q5_1.bin", wpm: 120, word_count: 2 },
  { id: "hist-1765700000000", text: "hello", timestamp: 1765700000000, formatted_time: "09:00 UTC",
    duration_ms: 900, model_name: "ggml-base.en-q5_1.bin", word_count: 1 },
];

const itemTexts = (app) =>
  app.script(`return [...document.querySelectorAll('[data-view="home"] li')].map((li) => li.querySelector("p")?.textContent)`);

test("history with markup and line breaks shows as text; entries delete, and clear after a confirm", async () => {
  const app = await launch({ files: { "history.json": HISTORY } });
  try {
    const texts = await waitFor(async () => ((await itemTexts(app)).length === 3 ? itemTexts(app) : null), "three history entries");
    assert.deepEqual(texts, [HOSTILE, "plain dictation", "hello"]);
    const metas = await app.script(`return [...document.querySelectorAll('[data-view="home"] li .item-meta')].map((p) => p.textContent)`);
    assert.match(metas[2], / · 1 word$/);
    assert.match(metas[1], / · 2 words · 120 wpm$/);
    assert.equal(await app.script(`return document.querySelectorAll('[data-view="home"] li img, [data-view="home"] li b').length`), 0);
    assert.equal(await app.script("return window.__pwned ?? null"), null);
    // The line break is shown as one, not folded into a space.
    const shown = await app.script(`return document.querySelector('[data-view="home"] li p').innerText`);
    assert.ok(shown.includes("\nsecond line"), JSON.stringify(shown));

    // Delete the first entry by keyboard: the focus moves to the entry that took its place.
    const remove = await app.find("Delete", { within: '[data-view="home"] li' });
    await remove.sendKeys(Key.ENTER);
    await waitFor(() => app.readJson("history.json").length === 2, "two entries left in history.json");
    assert.equal(app.readJson("history.json")[0].text, "plain dictation");
    await waitFor(
      () => app.script(`const f = document.activeElement; return f?.getAttribute("aria-label") === "Delete" && f.closest("li")?.querySelector("p").textContent === "plain dictation"`),
      "the focus on the next entry's Delete",
      5000,
    );

    // Clear: the first step only asks; Escape backs out, the confirmation clears.
    await app.click("Clear history");
    await (await app.find("Keep")).sendKeys(Key.ESCAPE);
    await app.find("Clear history");
    assert.equal(app.readJson("history.json").length, 2);
    await app.click("Clear history");
    await app.click("Clear all");
    await waitFor(() => app.readJson("history.json").length === 0, "an empty history.json");
    await waitFor(async () => (await itemTexts(app)).length === 0, "an empty list");
  } finally {
    await app.stop();
  }
});

// The dictionary and the snippets, by keyboard: add, edit, delete, each checked in settings.json.
// Entries carry markup and the snippet a line break: stored and shown as typed.
const LISTS = [
  {
    view: "Dictionary", key: "custom_dictionary", add: "Add word",
    fields: ["When I say", "Write"], entry: ["kay vel <b>", "Kavel <b>"], edited: "Kavel & co",
  },
  {
    view: "Snippets", key: "snippets", add: "Add snippet",
    fields: ["Trigger phrase", "Expands to"], entry: ["my sig <i>", "Best,\nKim <i>"], edited: "Cheers,\nKim",
  },
];

// The keys that type `text`: a line break is the Enter key (the driver types no "\n" itself).
const keysFor = (text) => text.split("\n").join(Key.ENTER);

test("dictionary and snippets: add, edit and delete by keyboard, markup stored and shown as text", async () => {
  const app = await launch();
  try {
    for (const { view, key, add, fields, entry, edited } of LISTS) {
      const label = `${view}:`;
      const stored = () => app.readSettings()[key] ?? [];
      const storedEntry = () => stored().find((e) => Object.values(e).includes(entry[0]));
      const viewRoot = `[data-view="${view.toLowerCase()}"]`;
      await app.click(view, { within: "nav" });

      await (await app.find(fields[0], { within: `${viewRoot} form`, roles: ["textbox"] })).sendKeys(entry[0]);
      await (await app.find(fields[1], { within: `${viewRoot} form`, roles: ["textbox"] })).sendKeys(keysFor(entry[1]));
      await (await app.find(add, { within: viewRoot, roles: ["button"] })).sendKeys(Key.ENTER);
      const added = await waitFor(storedEntry, `${label} the new entry in settings.json`);
      assert.deepEqual(Object.values(added).filter((v) => v !== added.id), entry, label);
      const shown = await waitFor(
        () => app.script(`return [...document.querySelectorAll('${viewRoot} li .item-text')].map((p) => p.textContent)`)
          .then((texts) => (texts.includes(entry[0]) ? texts : null)),
        `${label} the entry in the list`,
      );
      assert.ok(shown.includes(entry[1]), `${label} ${JSON.stringify(shown)}`);
      assert.equal(await app.script(`return document.querySelectorAll('${viewRoot} li b, ${viewRoot} li i').length`), 0);

      await (await app.find(`Edit ${entry[0]}`, { within: viewRoot })).sendKeys(Key.ENTER);
      const second = await app.find(fields[1], { within: `${viewRoot} li form`, roles: ["textbox"] });
      await second.clear();
      await second.sendKeys(keysFor(edited));
      await (await app.find("Save", { within: `${viewRoot} li form` })).sendKeys(Key.ENTER);
      await waitFor(() => Object.values(storedEntry() ?? {}).includes(edited), `${label} the edit in settings.json`);
      assert.equal(stored().filter((e) => e.id === added.id).length, 1, `${label} edited in place`);

      await (await app.find(`Delete ${entry[0]}`, { within: viewRoot })).sendKeys(Key.ENTER);
      await waitFor(() => !storedEntry(), `${label} the entry gone from settings.json`);
    }
  } finally {
    await app.stop();
  }
});

// Enough entries that the list is taller than the window.
const MANY = Array.from({ length: 16 }, (_, i) => ({ id: `dict-${i}`, from: `phrase ${i}`, to: `Phrase ${i}` }));

test("a second entry for the same spoken text is refused at its field; a new entry is scrolled into view and marked", async () => {
  const app = await launch({ settings: { ...QUIET_SETTINGS, custom_dictionary: MANY, snippets: [{ id: "snip-1", trigger: "my sig", replacement: "Best,\nKim" }] } });
  try {
    await openView(app, "Dictionary");
    const view = '[data-view="dictionary"]';
    const from = await app.find("When I say", { within: `${view} form`, roles: ["textbox"] });
    await from.sendKeys("  PHRASE 3 ");
    const warning = await waitFor(() => app.script(`return document.getElementById("new-twin")?.innerText ?? null`), "the duplicate warning");
    assert.match(warning, /“phrase 3” is already in the list/);
    assert.equal(await from.getAttribute("aria-invalid"), "true");
    await (await app.find("Write", { within: `${view} form`, roles: ["textbox"] })).sendKeys("Other");
    await app.click("Add word");
    assert.equal(app.readSettings().custom_dictionary.length, MANY.length, "nothing added");
    assert.deepEqual(await capture(app, "error-dictionary-duplicate", { show: "#new-twin" }), []);

    // Edit the existing one instead: its edit form opens with the focus in it.
    await app.click("Edit the existing one", { within: "#new-twin" });
    await waitFor(
      () => app.script(`const f = document.activeElement; return f?.id === "edit-from" && f.value === "phrase 3"`),
      "the existing entry's edit field focused",
    );
    await app.click("Cancel", { within: `${view} li form` });

    // A new entry lands at the end of the long list: in view, and marked.
    await (await app.find("When I say", { within: `${view} form`, roles: ["textbox"] })).sendKeys("brand new");
    await (await app.find("Write", { within: `${view} form`, roles: ["textbox"] })).sendKeys("Brand New");
    await app.script(`document.querySelector("main").scrollTop = 0`);
    await app.click("Add word");
    const added = await waitFor(
      () => app.script(`const row = [...document.querySelectorAll('${view} li')].find((li) => li.querySelector("p")?.textContent === "brand new");
        if (!row) return null;
        const r = row.getBoundingClientRect(), m = document.querySelector("main").getBoundingClientRect();
        return { marked: row.classList.contains("just-added"), inView: r.top >= m.top && r.bottom <= m.bottom,
                 focus: document.activeElement?.getAttribute("aria-label") ?? null };`),
      "the new row",
    );
    assert.deepEqual(added, { marked: true, inView: true, focus: "Edit brand new" });

    // Snippets: the same for a trigger already used.
    await openView(app, "Snippets");
    await (await app.find("Trigger phrase", { within: '[data-view="snippets"] form', roles: ["textbox"] })).sendKeys("My Sig");
    await waitFor(() => app.script(`return document.getElementById("new-twin")?.innerText.includes("“my sig” is already in the list") ?? false`),
      "the duplicate trigger warning");
  } finally {
    await app.stop();
  }
});

// Every list deletes at once and offers to take it back: Undo in the message puts the entry back
// as it was (a cleanup profile active again). A spoken text with no letter or digit (an emoji) is
// refused at its field, and by the command behind it.
test("a deleted entry comes back with Undo in every list; an emoji is refused as a spoken trigger", async () => {
  const app = await launch({ settings: { ...QUIET_SETTINGS, active_profile_id: "profile-bug",
    custom_dictionary: [{ id: "dict-1", from: "kay vel", to: "Kavel" }],
    snippets: [{ id: "snip-1", trigger: "my sig", replacement: "Best,\nKim" }] } });
  const toast = () => app.script(`return document.querySelector(".toast").textContent.trim()`);
  const LISTS_WITH_UNDO = [
    { view: "Dictionary", row: "kay vel", name: "Word", kept: (s) => s.custom_dictionary.some((e) => e.from === "kay vel" && e.to === "Kavel") },
    { view: "Snippets", row: "my sig", name: "Snippet", kept: (s) => s.snippets.some((e) => e.trigger === "my sig" && e.replacement === "Best,\nKim") },
    { view: "Style", row: "Cursor", name: "App profile", kept: (s) => s.app_profiles.some((p) => p.id === "preset-cursor") },
    { view: "Style", row: "Bug Report", name: "Profile",
      kept: (s) => s.cleanup_profiles.some((p) => p.id === "profile-bug") && s.active_profile_id === "profile-bug" },
  ];
  try {
    for (const { view, row, name, kept } of LISTS_WITH_UNDO) {
      await openView(app, view);
      await (await app.find(`Delete ${row}`, { within: `[data-view="${view.toLowerCase()}"]` })).sendKeys(Key.ENTER);
      await waitFor(() => !kept(app.readSettings()), `${row} gone from settings.json`);
      // The file is written before the page has the reply that brings the message.
      await waitFor(async () => (await toast()) === `${name} deleted`, `"${name} deleted"`);
      if (view === "Dictionary") await app.screenshot("toast-undo-dictionary");
      await app.click("Undo");
      await waitFor(() => kept(app.readSettings()), `${row} back in settings.json`);
      await waitFor(async () => (await toast()) === `${name} restored`, `"${name} restored"`);
      await app.find(`Delete ${row}`, { within: `[data-view="${view.toLowerCase()}"]` });
    }

    await openView(app, "Snippets");
    const trigger = await app.find("Trigger phrase", { within: '[data-view="snippets"] form', roles: ["textbox"] });
    // The driver types no characters beyond the basic plane: the field gets them as typing would.
    await app.script(`arguments[0].value = "🙂"; arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`, trigger);
    const note = await waitFor(() => app.script(`return document.getElementById("new-trigger-unspoken")?.textContent ?? null`), "the note at the field");
    assert.equal(note, "Kavel hears words, not symbols: “🙂” needs at least one letter or digit.");
    assert.equal(await trigger.getAttribute("aria-invalid"), "true");
    await (await app.find("Expands to", { within: '[data-view="snippets"] form', roles: ["textbox"] })).sendKeys("smile");
    await app.click("Add snippet");
    assert.deepEqual(await capture(app, "error-snippet-unspoken", { show: "#new-trigger-unspoken" }), []);
    assert.equal(app.readSettings().snippets.length, 1);
    assert.deepEqual(await app.invoke("add_snippet_entry", { trigger: " 🙂 ", replacement: "smile" }),
      { err: "The trigger '🙂' cannot be spoken: it needs at least one letter or digit" });
  } finally {
    await app.stop();
  }
});
