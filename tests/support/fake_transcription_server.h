#pragma once
// A fake of the cloud transcription endpoints on 127.0.0.1: records each upload (path, headers,
// multipart parts in order) and answers with a scripted status and body. While alive it points
// KAVEL_GROQ_URL and KAVEL_OPENAI_URL at itself, under the prefixes /groq and /openai.
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace kavel::test {

struct ReceivedUpload {
  std::string path;
  httplib::Headers headers;
  std::vector<httplib::MultipartFormData> parts;
};

class FakeTranscriptionServer {
 public:
  FakeTranscriptionServer() {
    const auto handler = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      ReceivedUpload upload{req.path, req.headers, {}};
      if (req.is_multipart_form_data()) {
        reader(
            [&](const httplib::MultipartFormData& part) {
              upload.parts.push_back(part);
              return true;
            },
            [&](const char* data, std::size_t length) {
              upload.parts.back().content.append(data, length);
              return true;
            });
      }
      std::lock_guard lock(mutex_);
      uploads_.push_back(std::move(upload));
      res.status = status_;
      res.set_content(body_, "text/plain");
    };
    server_.Post("/groq/openai/v1/audio/transcriptions", handler);
    server_.Post("/openai/v1/audio/transcriptions", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::setenv("KAVEL_GROQ_URL", fmt::format("http://127.0.0.1:{}/groq", port_).c_str(), 1);
    ::setenv("KAVEL_OPENAI_URL", fmt::format("http://127.0.0.1:{}/openai", port_).c_str(), 1);
  }

  ~FakeTranscriptionServer() {
    server_.stop();
    thread_.join();
    ::unsetenv("KAVEL_GROQ_URL");
    ::unsetenv("KAVEL_OPENAI_URL");
  }

  FakeTranscriptionServer(const FakeTranscriptionServer&) = delete;
  FakeTranscriptionServer& operator=(const FakeTranscriptionServer&) = delete;

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }

  std::vector<ReceivedUpload> uploads() {
    std::lock_guard lock(mutex_);
    return uploads_;
  }

  int port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "transcript";
  std::vector<ReceivedUpload> uploads_;
};

}  // namespace kavel::test
