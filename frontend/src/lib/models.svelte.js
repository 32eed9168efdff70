// The model catalogue with live download progress ("model-download-progress"), the failures of
// download attempts, and what the catalogue says about the speech model dictation will use.
import { app } from "./app.svelte.js";
import { errorText, listen } from "./bridge.js";
import { listAvailableModels, startModelDownload } from "./commands.js";
import { load } from "./load.js";

// `progress`: the last event of each model's download. `failures`: by model id, the failure of
// its last attempt ({ message, place }), until the model is on disk, a new attempt starts or the
// user dismisses it; it is shown only at the place the attempt was started from.
export const catalogue = $state({ models: [], loaded: false, error: "", progress: {}, failures: {} });

// Where each model's running attempt was started from.
const attempts = {};

// The place the user is at: a view, or the set-up while it runs.
const here = () => (app.settings && !app.settings.onboarding_completed ? "onboarding" : app.view);

function without(record, key) {
  const { [key]: _, ...others } = record;
  return others;
}

export function dismissFailure(modelId) {
  if (modelId in catalogue.failures) catalogue.failures = without(catalogue.failures, modelId);
}

export async function loadModels() {
  catalogue.error = await load(listAvailableModels, (models) => {
    catalogue.models = models;
    catalogue.loaded = true;
  });
  // A model on disk has no failed download, however it got there.
  for (const model of catalogue.models) if (model.is_downloaded) dismissFailure(model.id);
}

// Starts a new attempt at `model`'s download from where the user is; the last attempt's failure
// goes. Resolves with the command's error text ("" when it started).
export async function startDownload(model) {
  dismissFailure(model.id);
  catalogue.progress = without(catalogue.progress, model.id);
  attempts[model.id] = here();
  let failure = "";
  try {
    await startModelDownload(model.id);
  } catch (error) {
    failure = errorText(error);
  }
  await loadModels();
  return failure;
}

const FINISHED = new Set(["ready", "error", "not_downloaded", "paused"]);

function followed(event) {
  catalogue.progress = { ...catalogue.progress, [event.model_id]: event };
  if (event.status === "error") {
    const place = attempts[event.model_id] ?? "models";
    catalogue.failures = { ...catalogue.failures, [event.model_id]: { message: event.error_message ?? "", place } };
  } else {
    // Any other news of the download is a later attempt's.
    dismissFailure(event.model_id);
  }
  if (FINISHED.has(event.status)) delete attempts[event.model_id];
}

// Follows download progress while the returned function is not called.
export function followDownloads() {
  return listen("model-download-progress", (event) => {
    if (!event || typeof event.model_id !== "string") return;
    followed(event);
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

// Where a model's download stands, from the last progress event or else the catalogue, with the
// failure of its last attempt when that was started from here.
export function downloadState(model) {
  const live = catalogue.progress[model.id];
  const available = Boolean(model.is_downloaded);
  const downloading = live ? live.status === "downloading" || live.status === "verifying" : Boolean(model.is_downloading);
  const percent = Math.round(live ? Number(live.percentage) || 0 : Number(model.download_progress) || 0);
  const partial = !available && !downloading && (Boolean(model.is_paused) || Number(model.downloaded_bytes) > 0);
  const failure = catalogue.failures[model.id];
  const error = failure && !available && failure.place === here() ? failure.message : "";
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
