#include "inject/media.h"

namespace kavel {

// Key synthesis is not linked in yet; until it is, pausing media reports that it cannot.
std::expected<void, std::string> send_media_play_pause() {
  return std::unexpected(std::string("key synthesis is not available in this build"));
}

}  // namespace kavel
