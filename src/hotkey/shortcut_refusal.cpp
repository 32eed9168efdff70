#include "hotkey/internal/shortcut_refusal.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/unicode.h"
#include "hotkey/internal/registration.h"
#include "hotkey/internal/shortcut_text.h"
#include "platform/key_codes.h"
#include "settings/settings.h"

namespace kavel {
namespace {

using platform::key::kAlt;
using platform::key::kCapsLock;
using platform::key::kCtrl;
using platform::key::kShift;
using platform::key::kSuper;
using platform::key::kTab;
constexpr std::uint32_t kF4 = platform::key::kF1 + 3;

// A shortcut as its modifier set and its other keys, whatever order the text named them in.
struct Combination {
  std::vector<std::uint32_t> modifiers;  // sorted
  std::vector<std::uint32_t> keys;       // sorted

  bool operator==(const Combination&) const = default;
};

bool is_modifier(std::uint32_t code) { return code == kShift || code == kCtrl || code == kAlt || code == kSuper; }
bool is_function_key(std::uint32_t code) { return code >= platform::key::kF1 && code <= platform::key::kF24; }
// A key that types or edits text when pressed alone or with Shift.
bool is_typing_key(std::uint32_t code) { return !is_function_key(code) && code != kCapsLock; }

std::optional<Combination> combination(std::string_view text) {
  auto codes = parse_shortcut_vks(normalize_shortcut(text));
  if (!codes) return std::nullopt;
  Combination c;
  for (std::uint32_t code : codes->view()) (is_modifier(code) ? c.modifiers : c.keys).push_back(code);
  std::ranges::sort(c.modifiers);
  std::ranges::sort(c.keys);
  return c;
}

// The combinations every program uses for editing and for handling its windows, with what they do.
struct EditingCombination {
  std::uint32_t modifier;
  std::uint32_t key;
  std::string_view meaning;
};
constexpr std::array<EditingCombination, 24> kEditing{{
    {kCtrl, 'C', "Copy"},        {kCtrl, 'V', "Paste"},        {kCtrl, 'X', "Cut"},   {kCtrl, 'Z', "Undo"},
    {kCtrl, 'Y', "Redo"},        {kCtrl, 'A', "Select all"},   {kCtrl, 'S', "Save"},  {kCtrl, 'W', "Close"},
    {kCtrl, 'Q', "Quit"},        {kCtrl, 'F', "Find"},         {kCtrl, kTab, "Next tab"},
    {kSuper, 'C', "Copy"},       {kSuper, 'V', "Paste"},       {kSuper, 'X', "Cut"},  {kSuper, 'Z', "Undo"},
    {kSuper, 'Y', "Redo"},       {kSuper, 'A', "Select all"},  {kSuper, 'S', "Save"}, {kSuper, 'W', "Close"},
    {kSuper, 'Q', "Quit"},       {kSuper, 'F', "Find"},        {kSuper, kTab, "Switch windows"},
    {kAlt, kTab, "Switch windows"}, {kAlt, kF4, "Close window"},
}};

std::optional<std::string> typing_refusal(const Combination& c, std::string_view shown) {
  const bool types = std::ranges::any_of(c.keys, is_typing_key);
  if (c.modifiers.empty() && types) {
    return "A shortcut without Ctrl, Alt or Super would take keys you type in every program; add one of them.";
  }
  if (c.modifiers == std::vector<std::uint32_t>{kShift} && types) {
    return fmt::format("{} types text in every program; use Ctrl, Alt or Super with it.", shown);
  }
  if (c.modifiers.size() != 1 || c.keys.size() != 1) return std::nullopt;
  for (const auto& editing : kEditing) {
    if (editing.modifier == c.modifiers.front() && editing.key == c.keys.front()) {
      return fmt::format("{} is {} in every program; choose another combination.", shown, editing.meaning);
    }
  }
  return std::nullopt;
}

// Kavel's other shortcuts, each with the role it belongs to and how the page names it.
struct OwnShortcut {
  std::string role;
  std::optional<std::string> text;
  std::string name;
};

std::vector<OwnShortcut> own_shortcuts(const AppSettings& settings) {
  std::vector<OwnShortcut> own{{std::string(kPrimaryRole), settings.hotkey, "the dictation shortcut"},
                               {std::string(kTransformRole), settings.transform_hotkey, "the transform shortcut"}};
  for (const auto& profile : settings.cleanup_profiles) {
    own.push_back({profile_role(profile.id), profile.hotkey, fmt::format("the shortcut of the profile {}", profile.name)});
  }
  return own;
}

std::optional<std::string> taken_refusal(const AppSettings& settings, const Combination& wanted, std::string_view role,
                                         std::string_view shown) {
  for (const auto& other : own_shortcuts(settings)) {
    if (other.role == role || !other.text) continue;
    if (combination(*other.text) == wanted) return fmt::format("{} is already {}.", shown, other.name);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> shortcut_refusal(const AppSettings& settings, std::string_view text, std::string_view role) {
  const auto wanted = combination(text);
  if (!wanted) return std::nullopt;
  const std::string_view shown = trim(text);
  if (auto refused = typing_refusal(*wanted, shown)) return refused;
  return taken_refusal(settings, *wanted, role, shown);
}

CommandResult check_shortcut(SettingsState& state, const CommandArgs& args) {
  const std::string& text = args.string("shortcut");
  if (auto valid = parse_shortcut_vks(normalize_shortcut(text)); !valid) return std::move(valid.error());
  auto settings = settings_snapshot_or_none(&state);
  if (!settings) return std::unexpected(std::string(kSettingsLockError));
  auto refused = shortcut_refusal(*settings, text, args.string("role"));
  if (!refused) return nullptr;
  return *refused;
}

}  // namespace kavel
