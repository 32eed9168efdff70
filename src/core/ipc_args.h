#pragma once
// Reading the arguments of one IPC call, shared by the command dispatcher and the setters.
// Every failure reads "invalid args `{key}` for command `{command}`: {reason}", the reason being
// the typed reader's message without a position ("invalid type: null, expected a boolean",
// "unknown variant `x`, expected `a` or `b`") or one of the two below:
//   "command {command} missing required key {key}"   (also when the arguments are not an object)
//   "command {command} expected a value for key {key} but the IPC call used a bytes payload"
// Optional arguments read a missing key or null as absent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_reader.h"

namespace kavel {

// A raw byte body, which the shell may deliver in place of a JSON value.
struct IpcBytes {
  std::vector<std::uint8_t> bytes;
};

// The arguments of one call: a JSON value (normally an object keyed by the camelCase argument
// names) or a raw byte body.
using IpcPayload = std::variant<nlohmann::json, IpcBytes>;

struct IpcArgs {
  std::string_view command;
  const IpcPayload& payload;
};

std::string ipc_args_error(std::string_view command, std::string_view key, std::string_view reason);

// The JSON text of the argument `key`; nullopt when the key is missing (or the arguments are not
// an object) and the argument is not `required`.
JsonResult<std::optional<std::string>> ipc_argument_text(const IpcArgs& args, std::string_view key, bool required);

// A required argument read by `read` (any typed reader, a record reader included).
template <class Read>
JsonResult<JsonReadType<Read>> ipc_required(const IpcArgs& args, std::string_view key, Read&& read) {
  auto text = ipc_argument_text(args, key, true);
  if (!text) return std::unexpected(std::move(text.error()));
  auto value = read_json_text(**text, read, JsonSource::Value);
  if (!value) return std::unexpected(ipc_args_error(args.command, key, value.error()));
  return value;
}

// An optional argument: missing or null is absent, any other value is read by `read`.
template <class Read>
JsonResult<std::optional<JsonReadType<Read>>> ipc_optional(const IpcArgs& args, std::string_view key, Read&& read) {
  auto text = ipc_argument_text(args, key, false);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<JsonReadType<Read>>{};
  auto value = read_json_text(**text, optional_reader(read), JsonSource::Value);
  if (!value) return std::unexpected(ipc_args_error(args.command, key, value.error()));
  return value;
}

// The argument kinds of the command table.
JsonResult<std::string> ipc_string(const IpcArgs& args, std::string_view key);
JsonResult<std::optional<std::string>> ipc_optional_string(const IpcArgs& args, std::string_view key);
JsonResult<bool> ipc_bool(const IpcArgs& args, std::string_view key);
JsonResult<std::optional<bool>> ipc_optional_bool(const IpcArgs& args, std::string_view key);
JsonResult<std::optional<float>> ipc_optional_f32(const IpcArgs& args, std::string_view key);
JsonResult<std::uint64_t> ipc_u64(const IpcArgs& args, std::string_view key);
// One of the listed texts; returns its index in `variants`.
JsonResult<std::size_t> ipc_variant(const IpcArgs& args, std::string_view key, std::span<const std::string_view> variants);
JsonResult<std::vector<float>> ipc_f32_array(const IpcArgs& args, std::string_view key);
JsonResult<std::vector<std::string>> ipc_string_array(const IpcArgs& args, std::string_view key);
// An object argument is read with its record's reader: ipc_required(args, "profile", read_app_profile).

}  // namespace kavel
