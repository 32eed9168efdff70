// Every native command the front end can call, one function each, with the argument keys the
// native side reads. Setters reply null and emit nothing: callers re-read the settings after them
// (see refreshSettings in app.svelte.js).
import { invoke } from "./bridge.js";

// Windows
export const showSettings = () => invoke("show_settings");
export const hideSettings = () => invoke("hide_settings");
export const showOverlay = () => invoke("show_overlay");
export const hideOverlay = () => invoke("hide_overlay");
export const minimizeWindow = () => invoke("plugin:window|minimize");
export const closeWindow = () => invoke("plugin:window|close");
export const startDragging = () => invoke("plugin:window|start_dragging");
// A transparent window starts again from a cleared surface (without a compositor it keeps what it
// showed before wherever the page is now transparent).
export const clearWindow = () => invoke("plugin:window|clear");
// The part of a transparent window the page shows, a rounded rectangle in page pixels: without a
// compositor the window is cut to it (its clear pixels would show black).
export const setWindowShape = ({ x, y, width, height, radius }) => invoke("plugin:window|set_shape", { x, y, width, height, radius });

// Preferences
export const getSettings = () => invoke("get_settings");
export const updateDictationMode = (mode) => invoke("update_dictation_mode", { mode });
export const updateMicDevice = (deviceName) => invoke("update_mic_device", { deviceName });
export const updateInferenceEngine = (engine) => invoke("update_inference_engine", { engine });
export const togglePause = () => invoke("toggle_pause");
export const updateAutoStopSilence = (enabled) => invoke("update_auto_stop_silence", { enabled });
export const updateInjectionMethod = (method) => invoke("update_injection_method", { method });
export const updateTrailingSpace = (enabled) => invoke("update_trailing_space", { enabled });
export const updateSoundCues = (enabled) => invoke("update_sound_cues", { enabled });
export const updateHistoryEnabled = (enabled) => invoke("update_history_enabled", { enabled });
export const completeOnboarding = () => invoke("complete_onboarding");
export const resetOnboarding = () => invoke("reset_onboarding");
export const isAutostartEnabled = () => invoke("is_autostart_enabled");
export const setAutostart = (enabled) => invoke("set_autostart", { enabled });
export const updateCleanupToggles = ({ removeFillerWords, autoCapitalize, collapseRepeatedWords, spokenCommands }) =>
  invoke("update_cleanup_toggles", { removeFillerWords, autoCapitalize, collapseRepeatedWords, spokenCommands });
export const setActiveModel = (modelName) => invoke("set_active_model", { modelName });
export const updateLanguage = (language) => invoke("update_language", { language });
export const updateGpuAcceleration = (enabled) => invoke("update_gpu_acceleration", { enabled });
// The graphics-card back ends this build has ([] when it runs on the processor only).
export const getGpuBackends = () => invoke("get_gpu_backends");
export const updateSmartCleanup = (enabled, tone = null) => invoke("update_smart_cleanup", { enabled, tone });
export const updatePerAppProfilesEnabled = (enabled) => invoke("update_per_app_profiles_enabled", { enabled });
export const updateSyncHistory = (enabled) => invoke("update_sync_history", { enabled });

// Formatting and overlay
export const updateOverlayStyle = (style) => invoke("update_overlay_style", { style });
export const updateOverlayPosition = (position) => invoke("update_overlay_position", { position });
export const updateOverlayTheme = (theme) => invoke("update_overlay_theme", { theme });
export const updateOverlayShowTimer = (show) => invoke("update_overlay_show_timer", { show });
export const updateWhisperMode = (enabled, sensitivity = null) => invoke("update_whisper_mode", { enabled, sensitivity });
export const updateTransformHotkey = (hotkey) => invoke("update_transform_hotkey", { hotkey });
export const updateTransformSettings = ({ transformSelectionEnabled, selfCorrectionEnabled }) =>
  invoke("update_transform_settings", { transformSelectionEnabled, selfCorrectionEnabled });
export const updateDeveloperSettings = ({ devModeEnabled, devModeAutoDetect, voiceCommandsEnabled }) =>
  invoke("update_developer_settings", { devModeEnabled, devModeAutoDetect, voiceCommandsEnabled });
export const updateTranslationSettings = (translationMode, translationTarget) =>
  invoke("update_translation_settings", { translationMode, translationTarget });
export const updateAutoListFormatting = (autoListFormatting) => invoke("update_auto_list_formatting", { autoListFormatting });
export const updateInlineMathSetting = (inlineMathEnabled) => invoke("update_inline_math_setting", { inlineMathEnabled });
export const updateMediaPauseSetting = (mediaPauseEnabled) => invoke("update_media_pause_setting", { mediaPauseEnabled });
export const updateAutoCopyToClipboardSetting = (autoCopyToClipboard) =>
  invoke("update_auto_copy_to_clipboard_setting", { autoCopyToClipboard });
export const updateNumbersAndUnitsSetting = (numbersAndUnitsFormatting) =>
  invoke("update_numbers_and_units_setting", { numbersAndUnitsFormatting });
export const updateSmartContinuationSetting = (smartContinuationCasing) =>
  invoke("update_smart_continuation_setting", { smartContinuationCasing });
export const updateSmartQuestionDetectionSetting = (smartQuestionDetection) =>
  invoke("update_smart_question_detection_setting", { smartQuestionDetection });
export const updateMarkdownFormattingSetting = (markdownFormattingEnabled) =>
  invoke("update_markdown_formatting_setting", { markdownFormattingEnabled });
export const updateTechJargonFormattingSetting = (techJargonFormatting) =>
  invoke("update_tech_jargon_formatting_setting", { techJargonFormatting });
export const updateSpokenEmojisSetting = (spokenEmojisEnabled) => invoke("update_spoken_emojis_setting", { spokenEmojisEnabled });
export const updateConversationalAcronymsSetting = (conversationalAcronymsEnabled) =>
  invoke("update_conversational_acronyms_setting", { conversationalAcronymsEnabled });
export const updatePunctuationDensitySetting = (punctuationDensity) =>
  invoke("update_punctuation_density_setting", { punctuationDensity });
export const updateSmartUrlEmailFormattingSetting = (smartUrlEmailFormatting) =>
  invoke("update_smart_url_email_formatting_setting", { smartUrlEmailFormatting });
export const updateSmartEnclosuresSetting = (smartEnclosuresEnabled) =>
  invoke("update_smart_enclosures_setting", { smartEnclosuresEnabled });
export const updateSmartCasingSetting = (smartCasingFormatting) => invoke("update_smart_casing_setting", { smartCasingFormatting });
export const updateSmartTableSetting = (smartTableFormatting) => invoke("update_smart_table_setting", { smartTableFormatting });
export const updateSmartDatetimeSetting = (smartDatetimeFormatting) =>
  invoke("update_smart_datetime_setting", { smartDatetimeFormatting });
export const updateSmartPathsSetting = (smartPathsAndCallouts) => invoke("update_smart_paths_setting", { smartPathsAndCallouts });
export const updateSmartDirectivesSetting = (smartToneAndDirectives) =>
  invoke("update_smart_directives_setting", { smartToneAndDirectives });
export const updateSmartCodingSnippetsSetting = (smartCodingSnippets) =>
  invoke("update_smart_coding_snippets_setting", { smartCodingSnippets });
export const updateSmartMultilingualSetting = (smartMultilingualMode) =>
  invoke("update_smart_multilingual_setting", { smartMultilingualMode });

// History
export const getHistory = () => invoke("get_history");
export const clearHistory = () => invoke("clear_history");
export const deleteHistoryEntry = (id) => invoke("delete_history_entry", { id });

// Dictionary and snippets
export const addDictionaryEntry = (from, to) => invoke("add_dictionary_entry", { from, to });
export const updateDictionaryEntry = (id, from, to) => invoke("update_dictionary_entry", { id, from, to });
export const deleteDictionaryEntry = (id) => invoke("delete_dictionary_entry", { id });
export const addSnippetEntry = (trigger, replacement) => invoke("add_snippet_entry", { trigger, replacement });
export const updateSnippetEntry = (id, trigger, replacement) => invoke("update_snippet_entry", { id, trigger, replacement });
export const deleteSnippetEntry = (id) => invoke("delete_snippet_entry", { id });

// Profiles
export const getFocusedApp = () => invoke("get_focused_app");
export const getFocusedWindowTitle = () => invoke("get_focused_window_title_cmd");
// {exe_extension, presets: [{id, pattern, name, programs}]}: this system's programs for the built-in presets.
export const getAppProfilePresets = () => invoke("get_app_profile_presets");
export const saveAppProfile = (profile) => invoke("save_app_profile", { profile });
export const deleteAppProfile = (id) => invoke("delete_app_profile", { id });
export const saveCleanupProfile = (profile) => invoke("save_cleanup_profile", { profile });
export const deleteCleanupProfile = (id) => invoke("delete_cleanup_profile", { id });
export const setActiveCleanupProfile = (profileId) => invoke("set_active_cleanup_profile", { profileId });

// Dictation capture
export const cancelDictation = () => invoke("cancel_dictation");
export const listInputDevices = () => invoke("list_input_devices");
export const startRecording = (deviceName = null, autoStop = null) => invoke("start_recording", { deviceName, autoStop });
export const stopRecording = () => invoke("stop_recording");
// The save dialog for the last recording: the chosen path, null when the user cancelled.
export const chooseRecordingPath = () => invoke("choose_recording_path");
export const saveLastRecording = (path = null) => invoke("save_last_recording", { path });
export const updateHotkey = (newHotkey) => invoke("update_hotkey", { newHotkey });
// While a shortcut recorder listens, Kavel's own shortcuts are paused (not the dictation pause).
export const pauseShortcuts = () => invoke("pause_shortcuts");
export const resumeShortcuts = () => invoke("resume_shortcuts");
// null when `shortcut` may become the shortcut of `role` ("primary", "transform",
// "profile:<id>"), otherwise the reason.
export const checkShortcut = (shortcut, role) => invoke("check_shortcut", { shortcut, role });

// Engines
export const triggerTranscribeAudio = (samples, modelName = null) => invoke("trigger_transcribe_audio", { samples, modelName });
export const getProcessMemory = () => invoke("get_process_memory");
export const unloadModel = () => invoke("unload_model");
// { is_loaded }: whether a speech model is in memory now.
export const getSpeechModelStatus = () => invoke("get_speech_model_status");
export const updateIdleTimeout = (seconds) => invoke("update_idle_timeout", { seconds });
export const trimWorkingSet = () => invoke("trim_working_set");
export const getLlmStatus = (modelName = null) => invoke("get_llm_status", { modelName });
export const unloadLlm = () => invoke("unload_llm");
export const storeCloudApiKey = (provider, apiKey) => invoke("store_cloud_api_key", { provider, apiKey });
export const deleteCloudApiKey = (provider) => invoke("delete_cloud_api_key", { provider });
export const hasCloudApiKey = (provider) => invoke("has_cloud_api_key", { provider });
export const listCloudEngines = () => invoke("list_cloud_engines");
export const validateCloudApiKey = (provider, apiKey) => invoke("validate_cloud_api_key", { provider, apiKey });

// Models and audio files
export const listAvailableModels = () => invoke("list_available_models");
export const startModelDownload = (modelId) => invoke("start_model_download", { modelId });
export const pauseModelDownload = (modelId) => invoke("pause_model_download", { modelId });
export const cancelModelDownload = (modelId) => invoke("cancel_model_download", { modelId });
export const deleteModel = (modelId) => invoke("delete_model", { modelId });
export const queueAudioFiles = (filePaths) => invoke("queue_audio_files", { filePaths });
export const getAudioFileJobs = () => invoke("get_audio_file_jobs");
export const cancelAudioFileJob = (fileId) => invoke("cancel_audio_file_job", { fileId });
export const clearCompletedFileJobs = () => invoke("clear_completed_file_jobs");
export const deleteAudioFileJob = (fileId) => invoke("delete_audio_file_job", { fileId });
// The system's file chooser; replies the chosen paths (none when cancelled).
export const openFileDialog = (options) => invoke("plugin:dialog|open", options);

// Account
export const startSignIn = () => invoke("start_sign_in");
export const cancelSignIn = () => invoke("cancel_sign_in");
export const getAuthState = () => invoke("get_auth_state");
export const getAuthStatus = () => invoke("get_auth_status");
export const startDesktopAuth = (provider = null, mode = null) => invoke("start_desktop_auth", { provider, mode });
export const openExternalUrl = (url) => invoke("open_external_url", { url });
export const handleDeepLink = (url) => invoke("handle_deep_link", { url });
export const storeAuthTokens = ({ idToken, refreshToken, uid = null, email = null, photoUrl = null }) =>
  invoke("store_auth_tokens", { idToken, refreshToken, uid, email, photoUrl });
export const signOut = () => invoke("sign_out");

// MCP server
export const getMcpServerInfo = () => invoke("get_mcp_server_info");
export const toggleMcpServer = (enabled) => invoke("toggle_mcp_server", { enabled });
export const regenerateMcpToken = () => invoke("regenerate_mcp_token_cmd");
export const updateMcpPort = (port) => invoke("update_mcp_port", { port });
