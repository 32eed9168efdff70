// The media play/pause key, sent to pause and resume background playback around a dictation.
#pragma once

#include <expected>
#include <string>

namespace kavel {

std::expected<void, std::string> send_media_play_pause();

}  // namespace kavel
