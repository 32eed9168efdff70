#include "desktop/test_client_driver.h"

#include "core/encoding.h"

namespace kavel::test {

using nlohmann::json;

TestClient::TestClient(std::vector<std::string> env) : JsonLinesPeer({KAVEL_TEST_CLIENT}, std::move(env)) {
  const json line = ready();
  if (line.is_object()) window_ = line.value("window", 0UL);
}

bool TestClient::ok(json body) { return request(std::move(body)).contains("ok"); }

std::string TestClient::text() {
  const json answer = request({{"op", "text"}});
  return answer.contains("ok") ? answer["ok"].value("text", "") : "";
}

TestClient::Waited TestClient::wait_text(const std::string& expected, std::chrono::milliseconds timeout) {
  const json answer = request({{"op", "wait_text"}, {"text", expected}, {"timeout_ms", timeout.count()}}, timeout + 10s);
  if (!answer.contains("ok")) return {};
  Waited waited{answer["ok"].value("text", ""), std::nullopt};
  if (answer["ok"].value("matched", false)) {
    waited.matched_at = std::chrono::steady_clock::time_point(
        std::chrono::microseconds(answer["ok"].value("matched_at_us", std::int64_t{0})));
  }
  return waited;
}

TestClient::Changed TestClient::last_change() {
  const json answer = request({{"op", "text"}});
  if (!answer.contains("ok")) return {};
  Changed changed{answer["ok"].value("text", ""), std::nullopt};
  if (const auto us = answer["ok"].value("changed_at_us", std::int64_t{0}); us != 0) {
    changed.at = std::chrono::steady_clock::time_point(std::chrono::microseconds(us));
  }
  return changed;
}

bool TestClient::set_text(const std::string& text) { return ok({{"op", "set_text"}, {"text", text}}); }

bool TestClient::focus() { return ok({{"op", "focus"}}); }

namespace {

json offer_json(const ClipboardOffer& items) {
  json offer = json::array();
  for (const auto& [target, bytes] : items) offer.push_back({{"target", target}, {"base64", base64_encode(bytes)}});
  return offer;
}

}  // namespace

bool TestClient::own_clipboard(const ClipboardOffer& items) {
  return ok({{"op", "own_clipboard"}, {"items", offer_json(items)}});
}

bool TestClient::own_clipboard_when_text(const std::string& text, const ClipboardOffer& items) {
  return ok({{"op", "own_clipboard"}, {"items", offer_json(items)}, {"when_text", text}});
}

TestClient::Clipboard TestClient::clipboard() {
  const json answer = request({{"op", "clipboard"}});
  Clipboard board;
  if (!answer.contains("ok")) return board;
  board.targets = answer["ok"].value("targets", std::vector<std::string>{});
  for (const auto& item : answer["ok"].value("items", json::array())) {
    auto bytes = base64_decode(item.value("base64", ""));
    board.items.emplace_back(item.value("target", ""), bytes ? std::string(bytes->begin(), bytes->end()) : "");
  }
  return board;
}

std::vector<std::string> TestClient::keys() {
  const json answer = request({{"op", "keys"}});
  return answer.contains("ok") ? answer["ok"].value("keys", std::vector<std::string>{}) : std::vector<std::string>{};
}

bool TestClient::reset_keys() { return ok({{"op", "reset_keys"}}); }

bool TestClient::freeze(std::chrono::milliseconds duration) { return ok({{"op", "freeze"}, {"ms", duration.count()}}); }

}  // namespace kavel::test
