// How each preference (by its settings.json key) is changed. Some commands set several keys at
// once: the others are passed back with their current values from the record `s`.
import * as cmd from "./commands.js";
import { build } from "./build.svelte.js";

const cleanupFlags = (s) => ({
  removeFillerWords: s.remove_filler_words,
  autoCapitalize: s.auto_capitalize,
  collapseRepeatedWords: s.collapse_repeated_words,
  spokenCommands: s.spoken_commands,
});
const transformFlags = (s) => ({
  transformSelectionEnabled: s.transform_selection_enabled,
  selfCorrectionEnabled: s.self_correction_enabled,
});
const developerFlags = (s) => ({
  devModeEnabled: s.dev_mode_enabled,
  devModeAutoDetect: s.dev_mode_auto_detect,
  voiceCommandsEnabled: s.voice_commands_enabled,
});

export const setters = {
  mode: (v) => cmd.updateDictationMode(v),
  mic_device: (v) => cmd.updateMicDevice(v || null),
  language: (v) => cmd.updateLanguage(v),
  is_paused: () => cmd.togglePause(),
  auto_stop_silence: (v) => cmd.updateAutoStopSilence(v),
  injection_method: (v) => cmd.updateInjectionMethod(v),
  add_trailing_space: (v) => cmd.updateTrailingSpace(v),
  remove_filler_words: (v, s) => cmd.updateCleanupToggles({ ...cleanupFlags(s), removeFillerWords: v }),
  auto_capitalize: (v, s) => cmd.updateCleanupToggles({ ...cleanupFlags(s), autoCapitalize: v }),
  collapse_repeated_words: (v, s) => cmd.updateCleanupToggles({ ...cleanupFlags(s), collapseRepeatedWords: v }),
  spoken_commands: (v, s) => cmd.updateCleanupToggles({ ...cleanupFlags(s), spokenCommands: v }),
  sound_cues: (v) => cmd.updateSoundCues(v),
  history_enabled: (v) => cmd.updateHistoryEnabled(v),
  start_on_boot: (v) => cmd.setAutostart(v),
  gpu_acceleration: (v) => cmd.updateGpuAcceleration(v),
  smart_cleanup_enabled: (v) => cmd.updateSmartCleanup(v, null),
  smart_cleanup_tone: (v, s) => cmd.updateSmartCleanup(s.smart_cleanup_enabled, v),
  per_app_profiles_enabled: (v) => cmd.updatePerAppProfilesEnabled(v),
  sync_history: (v) => cmd.updateSyncHistory(v),
  mcp_server_enabled: (v) => cmd.toggleMcpServer(v),
  overlay_style: (v) => cmd.updateOverlayStyle(v),
  overlay_position: (v) => cmd.updateOverlayPosition(v),
  overlay_theme: (v) => cmd.updateOverlayTheme(v),
  overlay_show_timer: (v) => cmd.updateOverlayShowTimer(v),
  whisper_mode: (v) => cmd.updateWhisperMode(v, null),
  whisper_sensitivity: (v, s) => cmd.updateWhisperMode(s.whisper_mode, Number(v)),
  transform_hotkey: (v) => cmd.updateTransformHotkey(v || null),
  transform_selection_enabled: (v, s) => cmd.updateTransformSettings({ ...transformFlags(s), transformSelectionEnabled: v }),
  self_correction_enabled: (v, s) => cmd.updateTransformSettings({ ...transformFlags(s), selfCorrectionEnabled: v }),
  dev_mode_enabled: (v, s) => cmd.updateDeveloperSettings({ ...developerFlags(s), devModeEnabled: v }),
  dev_mode_auto_detect: (v, s) => cmd.updateDeveloperSettings({ ...developerFlags(s), devModeAutoDetect: v }),
  voice_commands_enabled: (v, s) => cmd.updateDeveloperSettings({ ...developerFlags(s), voiceCommandsEnabled: v }),
  translation_mode: (v, s) => cmd.updateTranslationSettings(v, s.translation_target),
  translation_target: (v, s) => cmd.updateTranslationSettings(s.translation_mode, v),
  auto_list_formatting: (v) => cmd.updateAutoListFormatting(v),
  inline_math_enabled: (v) => cmd.updateInlineMathSetting(v),
  media_pause_enabled: (v) => cmd.updateMediaPauseSetting(v),
  auto_copy_to_clipboard: (v) => cmd.updateAutoCopyToClipboardSetting(v),
  numbers_and_units_formatting: (v) => cmd.updateNumbersAndUnitsSetting(v),
  smart_continuation_casing: (v) => cmd.updateSmartContinuationSetting(v),
  smart_question_detection: (v) => cmd.updateSmartQuestionDetectionSetting(v),
  markdown_formatting_enabled: (v) => cmd.updateMarkdownFormattingSetting(v),
  tech_jargon_formatting: (v) => cmd.updateTechJargonFormattingSetting(v),
  spoken_emojis_enabled: (v) => cmd.updateSpokenEmojisSetting(v),
  conversational_acronyms_enabled: (v) => cmd.updateConversationalAcronymsSetting(v),
  punctuation_density: (v) => cmd.updatePunctuationDensitySetting(v),
  smart_url_email_formatting: (v) => cmd.updateSmartUrlEmailFormattingSetting(v),
  smart_enclosures_enabled: (v) => cmd.updateSmartEnclosuresSetting(v),
  smart_casing_formatting: (v) => cmd.updateSmartCasingSetting(v),
  smart_table_formatting: (v) => cmd.updateSmartTableSetting(v),
  smart_datetime_formatting: (v) => cmd.updateSmartDatetimeSetting(v),
  smart_paths_and_callouts: (v) => cmd.updateSmartPathsSetting(v),
  smart_tone_and_directives: (v) => cmd.updateSmartDirectivesSetting(v),
  smart_coding_snippets: (v) => cmd.updateSmartCodingSnippetsSetting(v),
  smart_multilingual_mode: (v) => cmd.updateSmartMultilingualSetting(v),
  active_profile_id: (v) => cmd.setActiveCleanupProfile(v || null),
};

export const LANGUAGES = [
  ["auto", "Detect automatically"], ["en", "English"], ["de", "German"], ["fr", "French"], ["es", "Spanish"],
  ["it", "Italian"], ["pt", "Portuguese"], ["nl", "Dutch"], ["pl", "Polish"], ["sv", "Swedish"], ["da", "Danish"],
  ["no", "Norwegian"], ["fi", "Finnish"], ["cs", "Czech"], ["tr", "Turkish"], ["ru", "Russian"], ["uk", "Ukrainian"],
  ["ar", "Arabic"], ["hi", "Hindi"], ["ja", "Japanese"], ["ko", "Korean"], ["zh", "Chinese"],
].map(([value, label]) => ({ value, label }));

export const TONES = ["natural", "casual", "professional"].map((value) => ({
  value,
  label: value[0].toUpperCase() + value.slice(1),
}));

export const PUNCTUATION_DENSITIES = [
  { value: "standard", label: "Standard" },
  { value: "conversational", label: "Conversational" },
  { value: "minimal", label: "Minimal" },
];

// Every settings.json key a view shows as a plain switch, with its label: one list keeps the
// names the same wherever a switch appears.
export const SWITCH_LABELS = {
  remove_filler_words: "Remove filler words",
  auto_capitalize: "Capitalise sentences",
  collapse_repeated_words: "Collapse repeated words",
  spoken_commands: "Spoken punctuation and commands",
  self_correction_enabled: "Apply spoken corrections",
  auto_list_formatting: "Format spoken lists",
  inline_math_enabled: "Write spoken maths as symbols",
  numbers_and_units_formatting: "Numbers and units as digits",
  smart_continuation_casing: "Continue sentences across dictations",
  smart_question_detection: "Detect questions",
  markdown_formatting_enabled: "Markdown formatting",
  tech_jargon_formatting: "Technical terms",
  spoken_emojis_enabled: "Spoken emoji",
  conversational_acronyms_enabled: "Conversational acronyms",
  smart_url_email_formatting: "Web addresses and e-mail addresses",
  smart_enclosures_enabled: "Brackets and quotation marks",
  smart_casing_formatting: "Spoken case styles",
  smart_table_formatting: "Spoken tables",
  smart_datetime_formatting: "Dates and times",
  smart_paths_and_callouts: "Paths and callouts",
  smart_tone_and_directives: "Tone and writing directives",
  smart_coding_snippets: "Coding phrases",
  smart_multilingual_mode: "Mixed languages",
};

// One line under each of those switches, in plain words, with an example where one helps.
export const SWITCH_HINTS = {
  remove_filler_words: "Leaves out “um”, “uh” and similar sounds.",
  auto_capitalize: "Starts each sentence with a capital letter.",
  collapse_repeated_words: "Writes a word said twice in a row (“the the”) once.",
  spoken_commands: "Say “comma” or “new line” to write them, and “delete that” to take back the last dictation.",
  self_correction_enabled: "“At two, no, at three” becomes “at three”.",
  auto_list_formatting: "“One … two … three …” becomes a numbered list.",
  inline_math_enabled: "“What is 15 percent of 80” becomes 12.",
  numbers_and_units_formatting: "“Three point one four” becomes 3.14; money, sizes and units too.",
  smart_continuation_casing: "After a pause in the middle of a sentence, goes on in lower case.",
  smart_question_detection: "Ends a question with a question mark.",
  markdown_formatting_enabled: "“Heading”, “bold” or “task” write Markdown.",
  tech_jargon_formatting: "“See plus plus” becomes C++, “post gres” PostgreSQL.",
  spoken_emojis_enabled: "Say the name of an emoji to insert it.",
  conversational_acronyms_enabled: "“T l d r” becomes TL;DR, “one on one” 1:1.",
  smart_url_email_formatting: "“example dot com” becomes example.com.",
  smart_enclosures_enabled: "“In quotes hello end quote” becomes \"hello\".",
  smart_casing_formatting: "“Camel case get user name” becomes getUserName.",
  smart_table_formatting: "A dictated table with rows and columns becomes a Markdown table.",
  smart_datetime_formatting: "Writes spoken dates and times as dates and times.",
  smart_paths_and_callouts: "Writes file paths, network addresses and note callouts as you say them.",
  smart_tone_and_directives: "Acts on “make this formal” or “as a bulleted list” said before the text.",
  smart_coding_snippets: "“Todo comment fix the cache” becomes // TODO: fix the cache.",
  smart_multilingual_mode: "“Deja vu” becomes déjà vu; a few phrases translate on request.",
};

// Switches whose preference nothing in this build acts on: shown off and disabled with the reason
// (the stored value and its command stay). Each gives the reason, or "" while the switch works.
export const UNAVAILABLE = {
  sync_history: () => "Your history stays on this computer: this version has nothing to sync it with.",
  gpu_acceleration: () => (build.gpuBackends?.length === 0 ? "This build runs on the processor only." : ""),
};
