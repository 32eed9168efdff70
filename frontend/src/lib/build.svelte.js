// What this build and this system offer, asked of the native side once: the graphics back ends
// the engines were built with, and how the system names programs (with this system's programs
// for the built-in app profiles). null until known.
import { getAppProfilePresets, getGpuBackends } from "./commands.js";

export const build = $state({ gpuBackends: null, programs: null });

let asked = null;

export function loadBuild() {
  asked ??= Promise.all([
    getGpuBackends().then((names) => (build.gpuBackends = names), () => {}),
    getAppProfilePresets().then((programs) => (build.programs = programs), () => {}),
  ]);
  return asked;
}
