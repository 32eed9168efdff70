// The download worker against the fake hub: every way a transfer can end, the partial file's
// fate, the progress figures and the flags.
#include <gtest/gtest.h>

#include <optional>

#include "core/clock.h"
#include "core/crypto.h"
#include "core/encoding.h"
#include "core/json.h"
#include "core/log.h"
#include "models/internal/download.h"
#include "models_fixture.h"

namespace {

using namespace kavel;
using kavel::test_support::HubMode;
using kavel::test_support::read_file;
using kavel::test_support::write_file;

constexpr std::string_view kPath = "/owner/repo/resolve/main/remote.bin";
const std::string kBody = kavel::test_support::patterned_bytes(300'000);
// What the fake hub sends at most of an endless body, so that a client that never stops cannot
// hold the test for long either.
constexpr std::uint64_t kEndlessBound = 64ULL << 20;

std::string hex_digest(std::string_view bytes) { return to_hex(std::span<const std::uint8_t>(*sha256(bytes))); }

class DownloadWorkerTest : public kavel::test_support::ModelsTest {
 protected:
  void SetUp() override {
    ModelsTest::SetUp();
    hub_.serve(std::string(kPath), kBody);
  }

  ModelDownloadContext context(std::string digest = "", std::uint64_t total = kBody.size(),
                               std::string_view path = kPath) {
    ModelInfo model;
    model.id = "test-model";
    model.filename = "test-model.bin";
    model.url = hub_.base_url() + std::string(path);
    model.sha256 = std::move(digest);
    model.size_bytes = total;
    flags_ = std::make_shared<DownloadFlags>();
    return make_download_context(model, folder_, flags_);
  }

  std::filesystem::path partial() const { return folder_ / "test-model.bin.part"; }
  std::filesystem::path installed() const { return folder_ / "test-model.bin"; }

  DownloadFlagsHandle flags_;
};

struct TransferCase {
  std::string name;
  std::string partial_before;  // the partial file's content at the start (none when empty)
  HubMode mode;
  std::uint64_t limit;
  bool wrong_digest;
  std::optional<std::string> installed_after;
  std::optional<std::string> partial_after;
  std::string last_status;
  std::string error_prefix;
  std::uint64_t last_bytes;
  std::uint64_t catalogue_size = kBody.size();
};

TEST_F(DownloadWorkerTest, EachWayOfEndingLeavesTheRightFiles) {
  const std::string head = kBody.substr(0, 1'000);
  const std::string longer = kBody + "0123456789";
  const TransferCase cases[] = {
      {"fresh", "", HubMode::Normal, 0, false, kBody, std::nullopt, "ready", "", kBody.size()},
      {"resumed with a 206", head, HubMode::Normal, 0, false, kBody, std::nullopt, "ready", "", kBody.size()},
      {"resumed, range ignored", head, HubMode::IgnoreRange, 0, false, kBody, std::nullopt, "ready", "", kBody.size()},
      {"resumed, 206 at the wrong offset", head, HubMode::WrongOffset, 0, false, kBody, std::nullopt, "ready", "",
       kBody.size()},
      {"partial already whole: 416 with its length", kBody, HubMode::Normal, 0, false, kBody, std::nullopt, "ready", "",
       kBody.size()},
      {"partial longer than the file: 416", longer, HubMode::Normal, 0, false, std::nullopt, std::nullopt, "error",
       "HTTP error: 416 Range Not Satisfiable", 0},
      {"connection dropped", "", HubMode::DropAfter, 5'000, false, std::nullopt, kBody.substr(0, 5'000), "error",
       "Network read error: ", 5'000},
      {"close-delimited 206 ending early", head, HubMode::CloseEarly, 5'000, false, std::nullopt, kBody.substr(0, 6'000),
       "error", "Network read error: ", 6'000},
      {"close-delimited 206 running long", head, HubMode::Overlong, 10, false, std::nullopt, std::nullopt, "error",
       "Downloaded file is longer than announced", 0},
      {"digest mismatch", "", HubMode::Normal, 0, true, std::nullopt, std::nullopt, "error",
       "SHA-256 checksum mismatch (expected ", 0},
      {"not found", head, HubMode::Status, 0, false, std::nullopt, head, "error", "HTTP error: 404 Not Found", 1'000},
      {"a header line over 100 KB", head, HubMode::LongHeader, 200'000, false, std::nullopt, head, "error",
       "The server's answer was refused: one of its headers is longer than 100 KB", 1'000},
      // Bodies that are not the model: the write stops at a bound and nothing is installed.
      {"endless body without a length", "", HubMode::Endless, kEndlessBound, false, std::nullopt, std::nullopt, "error",
       "Download stopped: the server sent more than 600000 bytes", 0},
      {"endless chunked body", "", HubMode::EndlessChunked, kEndlessBound, false, std::nullopt, std::nullopt, "error",
       "Download stopped: the server sent more than 600000 bytes", 0},
      {"body without a length ending far short of the catalogue's size", "", HubMode::CloseEarly, 4'000, false,
       std::nullopt, kBody.substr(0, 4'000), "error", "Network read error: ", 4'000},
      {"announced length far above the catalogue's size", head, HubMode::Normal, 0, false, std::nullopt, head, "error",
       "The file on the server is 300000 bytes", 1'000, kBody.size() / 3},
      {"announced length far below the catalogue's size", "", HubMode::Normal, 0, false, std::nullopt, std::nullopt,
       "error", "The file on the server is 300000 bytes", 0, kBody.size() * 3},
      {"larger than the free disk space", head, HubMode::Normal, 0, false, std::nullopt, head, "error",
       "Not enough free disk space for this model", 1'000, std::uint64_t{1} << 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::reset_shell();
    std::filesystem::remove(installed());
    std::filesystem::remove(partial());
    if (!c.partial_before.empty()) write_file(partial(), c.partial_before);
    hub_.set_mode(c.mode, c.limit, 404);
    const std::string digest = c.wrong_digest ? hex_digest("other bytes") : "";

    run_model_download(context(digest, c.catalogue_size));

    EXPECT_EQ(std::filesystem::exists(installed()), c.installed_after.has_value());
    if (c.installed_after) {
      EXPECT_TRUE(read_file(installed()) == *c.installed_after);
    }
    EXPECT_EQ(std::filesystem::exists(partial()), c.partial_after.has_value());
    if (c.partial_after) {
      EXPECT_TRUE(read_file(partial()) == *c.partial_after);
    }
    const auto events = progress_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["status"], c.last_status);
    EXPECT_EQ(events.back()["downloaded_bytes"], c.last_bytes);
    if (c.error_prefix.empty()) {
      EXPECT_TRUE(events.back()["error_message"].is_null());
    } else {
      const auto& message = events.back()["error_message"];
      EXPECT_TRUE(message.is_string() && message.get<std::string>().starts_with(c.error_prefix)) << message;
    }
    EXPECT_FALSE(registered("test-model"));
  }
}

TEST_F(DownloadWorkerTest, ResumeAsksForTheRestAndAStartOverDropsTheRange) {
  write_file(partial(), kBody.substr(0, 1'000));
  hub_.set_mode(HubMode::WrongOffset);
  run_model_download(context());
  const auto requests = hub_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("range"), "bytes=1000-");
  EXPECT_EQ(requests[1].header("range"), std::nullopt);
  EXPECT_EQ(statuses(), (std::vector<std::string>{"verifying", "ready"}));
}

TEST_F(DownloadWorkerTest, ConnectionFailureKeepsThePartialAndCapsItsFigureAt99) {
  write_file(partial(), kBody);
  auto ctx = context("", kBody.size());
  ctx.url = "http://127.0.0.1:1/unreachable";
  run_model_download(std::move(ctx));
  const auto events = progress_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0]["error_message"].get<std::string>().starts_with("Connection error: "));
  EXPECT_EQ(events[0]["downloaded_bytes"], kBody.size());
  EXPECT_EQ(events[0]["percentage"], 99.0);
  EXPECT_TRUE(read_file(partial()) == kBody);
}

TEST_F(DownloadWorkerTest, DigestIsComparedWithoutCaseAndAnEmptyOneSkipsTheCheck) {
  LogCapture log;
  std::string upper = hex_digest(kBody);
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  run_model_download(context(upper));
  EXPECT_EQ(statuses().back(), "ready");

  std::filesystem::remove(installed());
  run_model_download(context(""));
  EXPECT_EQ(statuses().back(), "ready");
  std::vector<std::string> messages;
  for (const auto& record : log.records()) messages.push_back(record.message);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "SHA-256 checksum verified successfully"), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(),
                       "No SHA-256 checksum listed for this model; file accepted unverified"),
            1);
}

TEST_F(DownloadWorkerTest, ProgressCountsTheResumedBytesAndStaysBelow100UntilVerifying) {
  VirtualClock clock;
  write_file(partial(), kBody.substr(0, 1'000));
  hub_.set_mode(HubMode::Stall, 260'000);
  // The catalogue's total is a little smaller than the file, so the figure hits its cap.
  std::thread worker([ctx = context("", 250'000)]() mutable { run_model_download(std::move(ctx)); });
  ASSERT_TRUE(test_support::eventually([&] { return std::filesystem::file_size(partial()) == 261'000; }));
  clock.advance(std::chrono::milliseconds(101));
  hub_.release();
  worker.join();
  const auto events = progress_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["status"], "downloading");
  EXPECT_GT(events[0]["downloaded_bytes"].get<std::uint64_t>(), 261'000u);
  EXPECT_EQ(events[0]["total_bytes"], 250'000);
  EXPECT_EQ(events[0]["percentage"], 99.9);
  EXPECT_EQ(events[1]["status"], "verifying");
  EXPECT_EQ(events[1]["percentage"], 100.0);
  EXPECT_EQ(events[2]["status"], "ready");
  EXPECT_EQ(events[2]["downloaded_bytes"], kBody.size());
}

// The hub stops sending, after 1 MiB of the body or before it answers at all, and stays silent:
// pause and cancel still end the download as asked, long before the connection's 30 s time-out
// would (the wait below is bounded well under it).
TEST_F(DownloadWorkerTest, PauseKeepsThePartialAndCancelDeletesItWhileTheHubStalls) {
  constexpr std::string_view kLargePath = "/owner/repo/resolve/main/large.bin";
  constexpr std::uint64_t kStallAt = 1 << 20;
  const std::string large = kavel::test_support::patterned_bytes(2 * kStallAt, 11);
  hub_.serve(std::string(kLargePath), large);
  struct StallCase {
    const char* name;
    HubMode mode;
    bool pause;
    bool cancel;
  };
  const StallCase cases[] = {
      {"pause in the body", HubMode::Stall, true, false},
      {"cancel in the body", HubMode::Stall, false, true},
      {"pause and cancel: cancel wins", HubMode::Stall, true, true},
      {"pause before the answer", HubMode::SilentHead, true, false},
      {"cancel before the answer", HubMode::SilentHead, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::reset_shell();
    std::filesystem::remove(partial());
    // Before the answer, a resume: the partial file holds the first 1,000 bytes.
    const std::string before = c.mode == HubMode::SilentHead ? large.substr(0, 1'000) : large.substr(0, kStallAt);
    if (c.mode == HubMode::SilentHead) write_file(partial(), before);
    hub_.set_mode(c.mode, kStallAt);
    const std::size_t requests_before = hub_.requests().size();
    auto ctx = context("", large.size(), kLargePath);
    auto flags = flags_;
    std::thread worker([ctx = std::move(ctx)]() mutable { run_model_download(std::move(ctx)); });
    ASSERT_TRUE(test_support::eventually([&] {
      std::error_code error;
      return hub_.requests().size() > requests_before && std::filesystem::file_size(partial(), error) == before.size();
    }));
    flags->pause = c.pause;
    flags->cancel = c.cancel;
    const bool ended = test_support::eventually([&] { return download_ended("test-model"); }, std::chrono::seconds(10));
    hub_.release();
    worker.join();
    ASSERT_TRUE(ended) << "still transferring while the hub stalls";
    const auto last = progress_events().back();
    if (c.cancel) {
      EXPECT_FALSE(std::filesystem::exists(partial()));
      EXPECT_EQ(last["status"], "not_downloaded");
      EXPECT_EQ(last["downloaded_bytes"], 0);
    } else {
      EXPECT_TRUE(read_file(partial()) == before);
      EXPECT_EQ(last["status"], "paused");
      EXPECT_EQ(last["downloaded_bytes"], before.size());
    }
    EXPECT_FALSE(std::filesystem::exists(installed()));
  }
}

TEST_F(DownloadWorkerTest, PauseBeforeTheFirstReadTransfersNothing) {
  write_file(partial(), kBody.substr(0, 1'000));
  auto ctx = context();
  flags_->pause = true;
  run_model_download(std::move(ctx));
  EXPECT_EQ(statuses(), std::vector<std::string>{"paused"});
  EXPECT_EQ(progress_events()[0]["downloaded_bytes"], 1'000);
  EXPECT_TRUE(read_file(partial()) == kBody.substr(0, 1'000));
}

TEST(DownloadProgressJson, KeysInOrderWithFractionalPercentAndNullError) {
  const ModelDownloadProgress progress{"base", "ggml-base.bin", 10, 20, 100.0F, "verifying", std::nullopt};
  EXPECT_EQ(to_json_compact(model_download_progress_json(progress)),
            R"({"model_id":"base","filename":"ggml-base.bin","downloaded_bytes":10,"total_bytes":20,)"
            R"("percentage":100.0,"status":"verifying","error_message":null})");
  EXPECT_EQ(capped_percentage(999, 1'000, 99.9F), 99.9F);
  EXPECT_EQ(capped_percentage(5, 0, 99.9F), 0.0F);
}

TEST(Sha256File, DigestOfAFileAndTheOpenError) {
  const auto path = std::filesystem::temp_directory_path() / fmt::format("kavel-sha-{}", ::getpid());
  write_file(path, "abc");
  EXPECT_EQ(sha256_file_hex(path), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::filesystem::remove(path);
  const auto missing = sha256_file_hex(path);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to open file for hashing: No such file or directory");
}

}  // namespace
