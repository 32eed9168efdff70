#include <string_view>
#include <vector>

#include "core/log.h"
#include "transcribe/transcribe.h"
#include "transcribe_cli/transcribe_tool.h"

int main(int argc, char** argv) {
  // The text goes to standard output, so the log lines go to standard error.
  auto logging = kavel::console_log_config_from_env();
  logging.out = stderr;
  kavel::replace_console_logging(logging);
  kavel::install_engine_log_routing();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return kavel::tools::run_transcribe_tool(args, stdout, stderr);
}
