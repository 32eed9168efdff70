#pragma once
// kavel-transcribe FILE.wav [--model PATH] [--raw] [--threads N]
// Runs a 16 kHz mono WAV through the local engine (long recordings cut at voice pauses) and the
// cleanup pipeline (default settings), and prints the text; --raw prints the recognised text
// before cleanup. A transcript that is a spoken command prints as the command in brackets.
// --model defaults to the installed default model; --threads fixes the decoding thread count.
#include <cstdio>
#include <span>
#include <string_view>

namespace kavel::tools {

// The tool's whole run; returns its exit status (0 success, 1 failure, 2 bad arguments).
int run_transcribe_tool(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

}  // namespace kavel::tools
