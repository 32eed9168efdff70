// Helpers for the page tests that look at a whole view: open a view, list what is wrong with the
// page (unnamed controls, axe-core violations, a sideways scroll), and capture it at both window
// sizes the front end is checked at.
//
//   import { capture, openView } from "./pages.mjs";
//   await openView(app, "Models");
//   assert.deepEqual(await capture(app, "error-models-download", { show: '[data-model="base.en"]' }), []);
import { waitFor } from "./harness.mjs";

// The smallest window the front end is made for, and a common larger one.
export const SIZES = [
  [800, 560],
  [960, 640],
];

export async function openView(app, name, within = "nav") {
  await app.click(name, { within });
  const id = name.toLowerCase().replaceAll(" ", "-");
  await waitFor(() => app.script(`return !!document.querySelector('[data-view="${id}"]')`), `the ${name} view`);
}

// Two frames, so that what the last change rendered has been laid out.
export function settle(app) {
  return app.script("return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))");
}

// What is wrong with the page as it stands: controls without a name, axe-core's violations and a
// sideways scroll; empty when nothing is.
export async function pageProblems(app, what) {
  const problems = [];
  const unnamed = (await app.namedControls()).filter((control) => control.name === "");
  if (unnamed.length) problems.push({ what, unnamed });
  const violations = await app.axeViolations();
  if (violations.length) problems.push({ what, violations });
  const overflow = await app.script("return document.documentElement.scrollWidth - document.documentElement.clientWidth");
  if (overflow > 0) problems.push({ what, scrollsSideways: overflow });
  return problems;
}

// Screenshots `${name}-${width}x${height}` at every size (the element `show` scrolled into view
// first) and returns the page's problems at each; the window is left at the last size.
export async function capture(app, name, { show = null } = {}) {
  const problems = [];
  for (const [width, height] of SIZES) {
    await app.resize(width, height);
    if (show) {
      await app.script(`document.querySelector(arguments[0])?.scrollIntoView({ block: "center" })`, show);
    }
    await settle(app);
    problems.push(...(await pageProblems(app, `${name} at ${width}x${height}`)));
    await app.screenshot(`${name}-${width}x${height}`);
  }
  return problems;
}

// Every text the toast region shows from now on, noted by the page itself; read them with
// notedToasts.
export function noteToasts(app) {
  return app.script(`window.__toasts = [];
    const region = document.querySelector(".toast");
    new MutationObserver(() => region.textContent.trim() && window.__toasts.push(region.textContent.trim()))
      .observe(region, { childList: true, subtree: true, characterData: true });`);
}

export const notedToasts = (app) => app.script("return window.__toasts");
