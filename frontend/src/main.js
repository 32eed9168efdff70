import { flushSync, mount } from "svelte";
import "./app.css";
import App from "./App.svelte";
import Overlay from "./Overlay.svelte";
import { acceptSettings } from "./lib/app.svelte.js";
import { dropHandedOver, pickView, takeHandedOver } from "./lib/bridge.js";

const target = document.getElementById("app");
// The page's static frame, shown until now, gives way to the application.
target.replaceChildren();
if (pickView() === "overlay") {
  document.body.classList.add("overlay-window");
  mount(Overlay, { target });
} else {
  document.body.classList.add("settings-window");
  // The first view in one render, from the replies that came with the page: the settings record
  // before the application mounts, the home view's data as it asks for it while mounting (its
  // calls are made when the mount's effects run, here). The application still asks for the
  // record itself, so that a change made while the page loaded is not missed.
  acceptSettings(takeHandedOver("get_settings"));
  mount(App, { target });
  flushSync();
}
dropHandedOver();
