#include "core/ipc_args.h"

#include <fmt/format.h>

namespace kavel {

std::string ipc_args_error(std::string_view command, std::string_view key, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

JsonResult<std::optional<std::string>> ipc_argument_text(const IpcArgs& args, std::string_view key, bool required) {
  const auto* json = std::get_if<nlohmann::json>(&args.payload);
  if (json == nullptr) {
    return std::unexpected(ipc_args_error(
        args.command, key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", args.command, key)));
  }
  const auto member = json->is_object() ? json->find(key) : json->end();
  if (member == json->end()) {
    if (!required) return std::optional<std::string>{};
    return std::unexpected(
        ipc_args_error(args.command, key, fmt::format("command {} missing required key {}", args.command, key)));
  }
  // The value is read back through the typed reader so that IPC arguments and file records share
  // one set of rules and messages.
  return std::optional<std::string>{member->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

JsonResult<std::string> ipc_string(const IpcArgs& args, std::string_view key) {
  return ipc_required(args, key, read_string);
}

JsonResult<std::optional<std::string>> ipc_optional_string(const IpcArgs& args, std::string_view key) {
  return ipc_optional(args, key, read_string);
}

JsonResult<bool> ipc_bool(const IpcArgs& args, std::string_view key) { return ipc_required(args, key, read_bool); }

JsonResult<std::optional<bool>> ipc_optional_bool(const IpcArgs& args, std::string_view key) {
  return ipc_optional(args, key, read_bool);
}

JsonResult<std::optional<float>> ipc_optional_f32(const IpcArgs& args, std::string_view key) {
  return ipc_optional(args, key, read_f32);
}

JsonResult<std::uint64_t> ipc_u64(const IpcArgs& args, std::string_view key) {
  return ipc_required(args, key, read_u64);
}

JsonResult<std::size_t> ipc_variant(const IpcArgs& args, std::string_view key, std::span<const std::string_view> variants) {
  return ipc_required(args, key, [variants](JsonReader& r) { return read_variant(r, variants); });
}

JsonResult<std::vector<float>> ipc_f32_array(const IpcArgs& args, std::string_view key) {
  return ipc_required(args, key, sequence_reader(read_f32));
}

JsonResult<std::vector<std::string>> ipc_string_array(const IpcArgs& args, std::string_view key) {
  return ipc_required(args, key, sequence_reader(read_string));
}

}  // namespace kavel
