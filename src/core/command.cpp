#include "core/command.h"

#include <fmt/format.h>

#include "core/fault.h"

namespace kavel {
namespace {

template <class T>
JsonResult<CommandArgs::Value> value_of(JsonResult<T> read) {
  if (!read) return std::unexpected(std::move(read.error()));
  return CommandArgs::Value(std::move(*read));
}

JsonResult<CommandArgs::Value> read_argument(const IpcArgs& args, const ArgSpec& spec) {
  switch (spec.kind) {
    case ArgKind::String: return value_of(ipc_string(args, spec.key));
    case ArgKind::OptString: return value_of(ipc_optional_string(args, spec.key));
    case ArgKind::Bool: return value_of(ipc_bool(args, spec.key));
    case ArgKind::OptBool: return value_of(ipc_optional_bool(args, spec.key));
    case ArgKind::OptF32: return value_of(ipc_optional_f32(args, spec.key));
    case ArgKind::U64: return value_of(ipc_u64(args, spec.key));
    case ArgKind::Variant: {
      auto index = ipc_variant(args, spec.key, spec.variants);
      if (!index) return std::unexpected(std::move(index.error()));
      return CommandArgs::Value(CommandArgs::Choice{*index});
    }
    case ArgKind::F32Array: return value_of(ipc_f32_array(args, spec.key));
    case ArgKind::StringArray: return value_of(ipc_string_array(args, spec.key));
    case ArgKind::Record: return value_of(ipc_required(args, spec.key, spec.record));
  }
  throw Fault(fmt::format("argument `{}` of command `{}` has no known kind", spec.key, args.command));
}

}  // namespace

std::string flag_text(bool value) { return value ? "true" : "false"; }

void CommandArgs::undeclared(std::string_view key) const {
  throw Fault(fmt::format("command `{}` reads an argument `{}` it did not declare as that kind", command_, key));
}

JsonResult<CommandArgs> read_command_args(std::span<const ArgSpec> specs, const IpcArgs& args) {
  std::vector<std::pair<std::string_view, CommandArgs::Value>> values;
  values.reserve(specs.size());
  for (const auto& spec : specs) {
    auto value = read_argument(args, spec);
    if (!value) return std::unexpected(std::move(value.error()));
    values.emplace_back(spec.key, std::move(*value));
  }
  return CommandArgs(args.command, std::move(values));
}

CommandResult run_with_args(std::span<const ArgSpec> specs, const IpcArgs& args, PlainBody body) {
  auto values = read_command_args(specs, args);
  if (!values) return std::unexpected(std::move(values.error()));
  return body(*values);
}

}  // namespace kavel
