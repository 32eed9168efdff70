// The model catalogue with live download progress ("model-download-progress"), and what it says
// about the speech model dictation will use.
import { errorText, listen } from "./bridge.js";
import { listAvailableModels } from "./commands.js";

export const catalogue = $state({ models: [], loaded: false, error: "", progress: {} });

export async function loadModels() {
  try {
    catalogue.models = await listAvailableModels();
    catalogue.loaded = true;
    catalogue.error = "";
  } catch (error) {
    catalogue.error = errorText(error);
  }
}

const FINISHED = new Set(["ready", "error", "not_downloaded", "paused"]);

// Follows download progress while the returned function is not called.
export function followDownloads() {
  return listen("model-download-progress", (event) => {
    if (!event || typeof event.model_id !== "string") return;
    catalogue.progress = { ...catalogue.progress, [event.model_id]: event };
    if (FINISHED.has(event.status)) loadModels();
  });
}

export const isSpeechModel = (model) => model.engine_type !== "gguf_llm";

// The speech models offered first: the default and the next size up, in English and in many
// languages. The others wait behind "More models".
const RECOMMENDED_SPEECH = ["base.en", "small.en-q5_1", "base", "small"];

// Whether a speech model is shown first: a recommended one, or one the user has chosen, has on
// disk or is downloading.
export const isFirstSpeechModel = (m) =>
  RECOMMENDED_SPEECH.includes(m.id) || m.is_active || m.is_downloaded || m.is_downloading || m.is_paused ||
  Number(m.downloaded_bytes) > 0;

export function formatSize(bytes) {
  const mb = Number(bytes) / 1048576;
  return mb >= 1024 ? `${(mb / 1024).toFixed(1)} GB` : `${Math.round(mb)} MB`;
}

// No model ships with this build: the catalogue's "(Bundled)" would promise a file that is not
// there, so the name is shown without it.
export function modelName(model) {
  return model.name.replace(/ \(Bundled\)$/, "");
}

export const modelByFile = (filename) => catalogue.models.find((m) => m.filename === filename) ?? null;

// The entry dictation falls back to when the chosen model file is missing.
export const defaultModel = () => catalogue.models.find((m) => m.is_bundled) ?? null;

// Where a model's download stands, from the last progress event or else the catalogue.
export function downloadState(model) {
  const live = catalogue.progress[model.id];
  const available = Boolean(model.is_downloaded);
  const downloading = live ? live.status === "downloading" || live.status === "verifying" : Boolean(model.is_downloading);
  const percent = Math.round(live ? Number(live.percentage) || 0 : Number(model.download_progress) || 0);
  const partial = !available && !downloading && (Boolean(model.is_paused) || Number(model.downloaded_bytes) > 0);
  const error = live?.status === "error" ? live.error_message ?? "" : "";
  return { available, downloading, percent, partial, verifying: live?.status === "verifying", error };
}

// The speech model dictation will use: "unknown" until the catalogue is read; "cloud" for a cloud
// engine; "ready" when the chosen file is there; "fallback" when it is missing but the default is
// there (the engine then uses that); "missing" when there is nothing to transcribe with.
export function speechModelStatus(modelFile) {
  if (typeof modelFile === "string" && modelFile.startsWith("cloud:")) return { kind: "cloud", model: null };
  if (!catalogue.loaded) return { kind: "unknown", model: null };
  const chosen = modelByFile(modelFile);
  if (chosen?.is_downloaded) return { kind: "ready", model: chosen };
  const fallback = defaultModel();
  if (fallback?.is_downloaded) return { kind: "fallback", model: fallback };
  return { kind: "missing", model: chosen ?? fallback };
}
