import { mount } from "svelte";
import "./app.css";
import App from "./App.svelte";
import Overlay from "./Overlay.svelte";
import { pickView } from "./lib/bridge.js";

const target = document.getElementById("app");
if (pickView() === "overlay") {
  document.body.classList.add("overlay-window");
  mount(Overlay, { target });
} else {
  document.body.classList.add("settings-window");
  mount(App, { target });
}
