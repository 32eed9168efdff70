#pragma once
// Sends the engines' own log output (whisper.cpp, llama.cpp and the shared ggml) through the
// application's logging facade, under the targets kavel_lib::whisper, kavel_lib::llama and
// kavel_lib::ggml, instead of straight to standard error.

namespace kavel {

void install_engine_log_routing();

}  // namespace kavel
