#pragma once
// Carrying out what the cleanup engine recognised as a spoken command or as "delete that":
// keys, a settings change, a browser address or a program, then a short label for the user.
// Runs on the transcription worker. Log target "kavel_lib::transcribe".
#include <string>
#include <string_view>

#include "cleanup/cleanup.h"
#include "dictation/internal/job_outcome.h"

namespace kavel {

// The label shown to the user and the state sent to the overlay for a command.
struct CommandReport {
  std::string label;
  std::string state;
};

// The address a spoken web search opens: the query in the "q" key, form-encoded byte by byte.
std::string web_search_address(std::string_view query);

// Carries out the command and ends the job with its report.
void execute_voice_command(const JobFigures& job, const VoiceCommand& command);

// Removes the last insertion and ends the job.
void execute_delete_that(const JobFigures& job);

}  // namespace kavel
