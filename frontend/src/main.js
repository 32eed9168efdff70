import { mount } from "svelte";
import "./app.css";
import App from "./App.svelte";
import Overlay from "./Overlay.svelte";
import { pickView } from "./lib/bridge.js";

const target = document.getElementById("app");
// The page's static frame, shown until now, gives way to the application.
target.replaceChildren();
if (pickView() === "overlay") {
  document.body.classList.add("overlay-window");
  mount(Overlay, { target });
} else {
  document.body.classList.add("settings-window");
  mount(App, { target });
}
