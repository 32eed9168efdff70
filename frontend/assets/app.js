// Kavel front end: the settings application and the overlay strip in one script.
//
// The desktop layer injects `window.__KAVEL__` before this script runs:
//   label            the window's label ("settings" or "overlay")
//   invoke(cmd, a)   calls a native command; resolves with its JSON reply, rejects with its error text
// Native events arrive as DOM CustomEvents on `window`, named after the event, payload in `detail`.

const bridge = window.__KAVEL__ ?? null;

function invoke(cmd, args = {}) {
  if (!bridge) return Promise.reject("The native bridge is not available");
  return bridge.invoke(cmd, args);
}

function listen(name, handler) {
  const wrapped = (event) => handler(event.detail);
  window.addEventListener(name, wrapped);
  return () => window.removeEventListener(name, wrapped);
}

// The window label wins over the query key once it can be read.
function pickView() {
  const label = bridge?.label;
  if (label === "overlay" || label === "settings") return label;
  return new URLSearchParams(location.search).get("window") === "overlay" ? "overlay" : "settings";
}

// Builds an element: el("div", {class: "x", onclick: fn}, child, "text", ...).
function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else if (value !== false && value != null) node.setAttribute(key, value === true ? "" : value);
  }
  for (const child of children.flat()) {
    if (child != null) node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

function errorText(error) {
  if (typeof error === "string") return error;
  return error?.message ?? String(error);
}

// Event payloads may come as JSON text (settings-updated carries the record's text).
function asValue(payload) {
  if (typeof payload !== "string") return payload;
  try {
    return JSON.parse(payload);
  } catch {
    return payload;
  }
}

// ---- settings application -------------------------------------------------------------------

function titleBar() {
  const bar = el("header", { class: "titlebar" },
    el("img", { class: "titlebar-logo", src: "/logo.png", alt: "" }),
    el("span", { class: "titlebar-title" }, "Kavel"),
    el("div", { class: "titlebar-buttons" },
      el("button", { class: "titlebar-button", title: "Minimize", onclick: () => invoke("plugin:window|minimize") }, "\u2013"),
      el("button", { class: "titlebar-button close", title: "Close", onclick: () => invoke("plugin:window|close") }, "\u00d7")));
  bar.addEventListener("mousedown", (event) => {
    if (event.button === 0 && !event.target.closest("button")) invoke("plugin:window|start_dragging").catch(() => {});
  });
  return bar;
}

const MODE_NAMES = { hold_to_talk: "Hold to talk", toggle: "Toggle" };

function row(label, value) {
  return el("div", { class: "row" }, el("span", { class: "row-label" }, label), el("span", { class: "row-value" }, value));
}

function onboardingView(settings, refresh) {
  const status = el("p", { class: "status" });
  const start = el("button", { class: "primary" }, "Get started");
  start.addEventListener("click", async () => {
    start.disabled = true;
    try {
      await invoke("complete_onboarding");
      await refresh();
    } catch (error) {
      status.textContent = errorText(error);
      start.disabled = false;
    }
  });
  return el("section", { class: "card onboarding", "data-view": "onboarding" },
    el("h1", {}, "Welcome to Kavel"),
    el("p", { class: "lead" }, "Speak anywhere you can type. Everything stays on this computer."),
    el("ol", { class: "steps" },
      el("li", {}, "Put the cursor where the text should go."),
      el("li", {}, "Hold ", el("kbd", {}, settings.hotkey), " and speak."),
      el("li", {}, "Let go: Kavel types what you said.")),
    start, status);
}

function homeView(settings, refresh, account) {
  const status = el("p", { class: "status" });
  const pause = el("button", {}, settings.is_paused ? "Resume dictation" : "Pause dictation");
  pause.addEventListener("click", async () => {
    try {
      await invoke("toggle_pause");
      await refresh();
    } catch (error) {
      status.textContent = errorText(error);
    }
  });
  return el("section", { class: "card home", "data-view": "home" },
    el("h1", {}, "Kavel"),
    el("p", { class: "lead" }, settings.is_paused ? "Dictation is paused." : "Ready for dictation."),
    el("div", { class: "rows" },
      row("Shortcut", el("kbd", {}, settings.hotkey)),
      row("Mode", MODE_NAMES[settings.mode] ?? settings.mode),
      row("Microphone", settings.mic_device ?? "System default"),
      row("Speech model", settings.model_name),
      row("Language", settings.language),
      account(status).element),
    el("div", { class: "actions" }, pause),
    status);
}

// The account line: who is signed in, and the one button that signs in or out.
function accountRow(status) {
  const line = el("span", { class: "account-state" }, "Checking…");
  const button = el("button", { class: "account-action" }, "Sign in");
  let signedIn = false;
  const show = (snapshot) => {
    signedIn = Boolean(snapshot && snapshot.isAuthenticated);
    if (signedIn) line.textContent = `Signed in as ${snapshot.user?.email || snapshot.user?.uid || "unknown user"}`;
    else if (snapshot?.isWaiting) line.textContent = "Waiting for the browser…";
    else line.textContent = snapshot?.error ?? "Not signed in";
    button.textContent = signedIn ? "Sign out" : "Sign in";
  };
  button.addEventListener("click", async () => {
    try {
      await invoke(signedIn ? "sign_out" : "start_sign_in");
    } catch (error) {
      status.textContent = errorText(error);
    }
  });
  invoke("get_auth_state").then(show, (error) => { line.textContent = errorText(error); });
  return { element: row("Account", el("span", {}, line, " ", button)), show };
}

function startSettings(root) {
  const main = el("main", { class: "content" }, el("p", { class: "status" }, "Loading\u2026"));
  root.append(titleBar(), main);
  document.body.classList.add("settings-window");

  let showAccount = () => {};
  const account = (status) => {
    const made = accountRow(status);
    showAccount = made.show;
    return made;
  };
  const render = (settings) => {
    const view = settings.onboarding_completed ? homeView(settings, refresh, account) : onboardingView(settings, refresh);
    main.replaceChildren(view);
  };
  async function refresh() {
    try {
      const settings = await invoke("get_settings");
      console.info("kavel: get_settings answered", JSON.stringify({ onboarding_completed: settings.onboarding_completed }));
      render(settings);
    } catch (error) {
      console.error("kavel: get_settings failed", errorText(error));
      main.replaceChildren(el("section", { class: "card" },
        el("h1", {}, "Settings unavailable"), el("p", { class: "status error" }, errorText(error))));
    }
  }
  listen("settings-updated", (payload) => {
    console.info("kavel: event settings-updated");
    const settings = asValue(payload);
    if (settings && typeof settings === "object") render(settings);
  });
  listen("system-power-state", (payload) => console.info("kavel: event system-power-state", JSON.stringify(payload)));
  listen("deep-link://new-url", (payload) => console.info("kavel: event deep-link://new-url"));
  listen("auth-state-changed", (payload) => {
    const snapshot = asValue(payload);
    console.info("kavel: event auth-state-changed", JSON.stringify({ isAuthenticated: snapshot?.isAuthenticated }));
    showAccount(snapshot);
  });
  refresh();
}

// ---- overlay --------------------------------------------------------------------------------

const STATE_TEXT = {
  idle: "",
  listening: "Listening\u2026",
  transcribing: "Transcribing\u2026",
  done: "Done",
  no_speech: "No speech detected",
  no_selection: "Select some text first",
  cant_type: "Could not type here",
  mic_disconnected: "Microphone disconnected",
  deleted: "Deleted",
};

function overlayText(payload) {
  if (payload.message) return payload.message;
  if (payload.state === "done" && payload.word_count != null) {
    const words = `${payload.word_count} ${payload.word_count === 1 ? "word" : "words"}`;
    return payload.wpm != null ? `${words} \u00b7 ${payload.wpm} wpm` : words;
  }
  return STATE_TEXT[payload.state] ?? payload.state.replaceAll("_", " ");
}

function startOverlay(root) {
  document.body.classList.add("overlay-window");
  const meter = el("div", { class: "meter" }, ...Array.from({ length: 5 }, () => el("span", { class: "bar" })));
  const text = el("span", { class: "pill-text" });
  const detail = el("span", { class: "pill-detail" });
  const pill = el("div", { class: "pill", "data-state": "idle" }, el("span", { class: "dot" }), text, detail, meter);
  root.append(pill);

  listen("dictation-state", (raw) => {
    const payload = asValue(raw) ?? {};
    if (typeof payload.state !== "string") return;
    console.info("kavel: event dictation-state", payload.state);
    pill.dataset.state = payload.state;
    text.textContent = overlayText(payload);
    const extra = payload.transform_preview ?? payload.profile_name ?? "";
    detail.textContent = extra;
    if (payload.state !== "listening") setLevel(0);
  });

  const bars = [...meter.children];
  const weights = [0.55, 0.8, 1, 0.8, 0.55];
  function setLevel(level) {
    const value = Math.max(0, Math.min(1, Number(level) || 0));
    bars.forEach((bar, i) => { bar.style.transform = `scaleY(${0.15 + 0.85 * value * weights[i]})`; });
  }
  listen("audio-level", (level) => {
    if (pill.dataset.state === "listening") setLevel(level);
  });
  setLevel(0);
}

const root = document.getElementById("app");
if (pickView() === "overlay") startOverlay(root);
else startSettings(root);
