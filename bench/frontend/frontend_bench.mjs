// Front-end timings in the real window (a benchmark that prints figures; not a test):
//   - cold start to first contentful paint, 20 starts (target 250 ms); also from the page's own
//     navigation start, which leaves out the process start and the web process's launch
//   - cold start to the home view shown, the same starts (target 400 ms)
//   - a click on each navigation entry to the second frame after it, median of 15 (target 50 ms)
// A cold start is timed from the moment the program is started (bench/frontend/stamp-start.sh,
// which the driver runs in its place) to the page's own paint-timing entries.
//
//   bash bench/frontend/run.sh [BUILD_DIR]     (runs this inside scripts/desktop-session.sh)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { KAVEL, launch, waitFor } from "../../tests/frontend/harness.mjs";

const STARTS = Number(process.env.KAVEL_BENCH_STARTS ?? 20);
const CLICKS = Number(process.env.KAVEL_BENCH_CLICKS ?? 15);
const VIEWS = ["Home", "Audio files", "Dictionary", "Snippets", "Style", "Models", "Settings"];
const stampScript = path.join(import.meta.dirname, "stamp-start.sh");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const fmt = (ms) => `${ms.toFixed(1)} ms`;

// The wall-clock times (ms) at which the page first painted content and showed the home view.
// "Home shown" is the first animation frame that finds the home view's root, noted by the page
// when the driver reaches it before the view is there. Otherwise it is when the page's line
// "kavel: get_settings answered" reached the output (the view is built from that reply in the
// same task), and never earlier than the first contentful paint.
async function pageTimes(app) {
  return waitFor(
    () =>
      app.script(`
        const fcp = performance.getEntriesByName("first-contentful-paint")[0];
        const home = document.querySelector('[data-view="home"]');
        if (!fcp || !home) return null;
        return { fcp: performance.timeOrigin + fcp.startTime, fcpInPage: fcp.startTime,
                 home: window.__kavelHomeShown ?? null };`),
    "first contentful paint and the home view",
    30000,
    20,
  );
}

async function coldStart(index) {
  const stamp = path.join(os.tmpdir(), `kavel-bench-stamp-${process.pid}-${index}`);
  const app = await launch({
    binary: stampScript,
    env: { KAVEL_BENCH_STAMP: stamp, KAVEL_BENCH_APP: KAVEL },
  });
  try {
    // Notes the first frame that shows the home view, when the driver got here before it.
    await app.script(`
      if (!document.querySelector('[data-view="home"]')) {
        const look = () => document.querySelector('[data-view="home"]')
          ? (window.__kavelHomeShown = performance.timeOrigin + performance.now()) : requestAnimationFrame(look);
        requestAnimationFrame(look);
      }`);
    const times = await pageTimes(app);
    const started = Number(fs.readFileSync(stamp, "utf8").trim()) / 1e6;
    const answered = await app.waitForOutput("kavel: get_settings answered");
    const home = times.home ?? Math.max(times.fcp, answered.t);
    return { fcp: times.fcp - started, fcpInPage: times.fcpInPage, home: home - started };
  } finally {
    fs.rmSync(stamp, { force: true });
    await app.stop();
  }
}

// Clicks the navigation entry `name` from inside the page and waits two animation frames.
async function navClick(app, name) {
  const button = await app.find(name, { within: "nav", roles: ["button", "link", "tab"] });
  return app.asyncScript(
    `const [button, done] = arguments;
     const start = performance.now();
     button.click();
     requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));`,
    button,
  );
}

async function main() {
  if (!KAVEL) throw new Error("KAVEL_APP is not set (bench/frontend/run.sh sets it)");
  const fcps = [];
  const pageFcps = [];
  const homes = [];
  for (let i = 0; i < STARTS; ++i) {
    const { fcp, fcpInPage, home } = await coldStart(i);
    fcps.push(fcp);
    pageFcps.push(fcpInPage);
    homes.push(home);
    process.stderr.write(`start ${i + 1}/${STARTS}: first contentful paint ${fmt(fcp)} ` +
                         `(${fmt(fcpInPage)} after the page's navigation start), home shown ${fmt(home)}\n`);
  }

  const app = await launch();
  const clicks = Object.fromEntries(VIEWS.map((view) => [view, []]));
  try {
    await app.resize();
    for (let round = 0; round < CLICKS; ++round) {
      for (const view of VIEWS) clicks[view].push(await navClick(app, view));
    }
  } finally {
    await app.stop();
  }

  console.log(`cold start to first contentful paint (${STARTS} starts): median ${fmt(median(fcps))}, ` +
              `min ${fmt(Math.min(...fcps))}, max ${fmt(Math.max(...fcps))} (target 250 ms)`);
  console.log(`page navigation start to first contentful paint: median ${fmt(median(pageFcps))}, ` +
              `min ${fmt(Math.min(...pageFcps))}, max ${fmt(Math.max(...pageFcps))}`);
  console.log(`cold start to home shown (${STARTS} starts): median ${fmt(median(homes))}, ` +
              `min ${fmt(Math.min(...homes))}, max ${fmt(Math.max(...homes))} (target 400 ms)`);
  for (const view of VIEWS) {
    console.log(`nav click to second frame, ${view}: median ${fmt(median(clicks[view]))} of ${CLICKS} (target 50 ms)`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
