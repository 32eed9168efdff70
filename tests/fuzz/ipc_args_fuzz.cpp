// The IPC argument reader: the input is the call's argument value (JSON, or a raw byte body when
// it is not JSON), read as every argument kind under two keys. Every failure must carry the
// argument-error form the front end shows, and the dispatcher's check of a record argument must
// agree with the record's reader. Argument values run to megabytes (a recording's samples, a
// list of file paths, records as long as the settings' lists), up to what a settings file may be:
// libFuzzer: -max_len=67108864
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/ipc_args.h"
#include "fuzz/fuzz_check.h"
#include "settings/internal/settings_json.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view kCommand = "fuzz_command";
constexpr std::array<std::string_view, 2> kModes = {"hold_to_talk", "toggle"};

template <class T>
void check_outcome(const kavel::JsonResult<T>& result, std::string_view key) {
  if (result) return;
  const std::string prefix = "invalid args `" + std::string(key) + "` for command `" + std::string(kCommand) + "`: ";
  kavel::fuzz::check(result.error().starts_with(prefix), "argument errors name the key and the command");
  kavel::fuzz::check(result.error().size() > prefix.size(), "argument errors give a reason");
}

void read_every_kind(const kavel::IpcArgs& args, std::string_view key) {
  check_outcome(kavel::ipc_string(args, key), key);
  check_outcome(kavel::ipc_optional_string(args, key), key);
  check_outcome(kavel::ipc_bool(args, key), key);
  check_outcome(kavel::ipc_optional_bool(args, key), key);
  check_outcome(kavel::ipc_optional_f32(args, key), key);
  check_outcome(kavel::ipc_u64(args, key), key);
  check_outcome(kavel::ipc_variant(args, key, kModes), key);
  check_outcome(kavel::ipc_f32_array(args, key), key);
  check_outcome(kavel::ipc_string_array(args, key), key);
  const auto profile = kavel::ipc_required(args, key, kavel::read_app_profile);
  check_outcome(profile, key);
  // The dispatcher checks a record argument before the command reads it: both see the same.
  const auto checked = kavel::ipc_required(args, key, [](kavel::JsonReader& reader) -> kavel::JsonResult<bool> {
    if (auto read = kavel::check_record<kavel::read_app_profile>(reader); !read) return std::unexpected(read.error());
    return true;
  });
  kavel::fuzz::check(checked.has_value() == profile.has_value() && (profile || checked.error() == profile.error()),
                     "the dispatcher's record check agrees with the command's reader");
  check_outcome(kavel::ipc_optional(args, key, kavel::read_dictionary_entry), key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto json = nlohmann::json::parse(data, data + size, nullptr, false);
  const kavel::IpcPayload payload =
      json.is_discarded() ? kavel::IpcPayload{kavel::IpcBytes{{data, data + size}}} : kavel::IpcPayload{std::move(json)};
  const kavel::IpcArgs args{kCommand, payload};
  read_every_kind(args, "value");
  read_every_kind(args, "profile");
  return 0;
}
