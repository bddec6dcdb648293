// The HTTP frame and the service process, through real sockets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "models/failures.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using testing::Reply;
using testing::ServiceHarness;
using testing::TempDir;

// Each ServiceHarness runs its own in-process service on a loopback port picked by the system,
// with a fresh store, so tests share no state; the root is a GET that answers with a fixed JSON
// welcome and a JSON content type.
TEST(ServiceE2E, RootAnswersTheWelcome) {
  ServiceHarness service;
  const Reply reply = service.get("/");
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ(R"({"message": "Welcome to Veltrano API"})", reply.body);
  EXPECT_EQ("application/json", reply.content_type);
}

TEST(ServiceE2E, UnknownPathsAndMethods) {
  ServiceHarness service;
  EXPECT_EQ(404, service.get("/api/nothing").status);
  // "/" has only a GET route, so a POST to it is refused with 405, while a path with no route at
  // all gives 404.
  EXPECT_EQ(405, service.post("/", std::string("{}")).status);
}

// The preflight answer echoes the request's Origin, requested method and requested header list
// back, and does not use a fixed list; Vary: Origin is set because the answer changes with the
// Origin header.
TEST(ServiceE2E, PreflightIsAnsweredForAnyOriginMethodAndHeaders) {
  ServiceHarness service;
  const Reply reply = service.options(
      "/api/groups/5", {{"Origin", "http://client.example:3000"},
                        {"Access-Control-Request-Method", "DELETE"},
                        {"Access-Control-Request-Headers", "X-Custom-Header, Content-Type"}});
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ("http://client.example:3000", reply.header("Access-Control-Allow-Origin"));
  EXPECT_EQ("true", reply.header("Access-Control-Allow-Credentials"));
  EXPECT_EQ("DELETE", reply.header("Access-Control-Allow-Methods"));
  EXPECT_EQ("X-Custom-Header, Content-Type", reply.header("Access-Control-Allow-Headers"));
  EXPECT_EQ("Origin", reply.header("Vary"));
}

TEST(ServiceE2E, AnswersCarryTheCorsHeadersOnce) {
  ServiceHarness service;
  const Reply reply = service.get("/", {{"Origin", "https://elsewhere.example"}});
  EXPECT_EQ(200, reply.status);
  // Reply headers are a multimap, so a count of 1 shows that the origin header was not added twice
  // to one answer.
  EXPECT_EQ(1u, reply.headers.count("Access-Control-Allow-Origin"));
  EXPECT_EQ("https://elsewhere.example", reply.header("Access-Control-Allow-Origin"));
  EXPECT_EQ("true", reply.header("Access-Control-Allow-Credentials"));
  // A 404 answer also carries the echoed origin.
  const Reply not_found = service.get("/nowhere", {{"Origin", "https://elsewhere.example"}});
  EXPECT_EQ("https://elsewhere.example", not_found.header("Access-Control-Allow-Origin"));
}

// A server over a route table of its own, to exercise the frame.
std::atomic<int> deleted_id{0};

// The handler runs on the server thread while the test reads the value on the main thread, hence
// the atomic; the value also proves whether the handler ran at all.
Answer delete_thing(const Request& req, Database&) {
  deleted_id = static_cast<int>(req.path_int("thing_id"));
  return Answer::json({{"status", "ok"}});
}
// Hands the request body back as the JSON answer, so a test can compare the reply text with what
// it sent.
Answer echo_body(const Request& req, Database&) { return Answer::json(req.body()); }
// Throws a plain std::runtime_error, which the frame must turn into a generic 500 answer.
Answer crash(const Request&, Database&) { throw std::runtime_error("unerwartet"); }

// Each route gives a method, a path template, a handler, parameter specs (source, name, kind,
// flag) and optionally a body spec; both DELETE routes differ only by path, and the integer kind
// on thing_id lets the frame check it before delete_thing runs.
const Route kFrameRoutes[] = {
    {Method::kDelete,
     "/things/{thing_id}",
     delete_thing,
     {{ParamSource::kPath, "thing_id", ParamKind::kInteger, true}}},
    {Method::kDelete,
     "/things",
     echo_body,
     {},
     {BodyKind::kRecord, {{"artikel_ids", MemberKind::kIntegerListMember, true}}}},
    {Method::kGet, "/crash", crash},
};

// Builds a store in a temporary folder and a server over kFrameRoutes, binds port 0 so the system
// picks a free port, then serves on a thread; bind comes before the thread so port_ is known when
// tests start.
class FrameE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<Database>((dir_.path() / "invoices.db").string());
    server_ = std::make_unique<HttpServer>(kFrameRoutes, *db_);
    port_ = server_->bind("127.0.0.1", 0);
    serving_ = std::thread([this] { server_->serve(); });
  }
  void TearDown() override {
    // stop must come before join, or join would wait on a serve call that has not returned.
    server_->stop();
    serving_.join();
  }
  httplib::Client client() { return httplib::Client("127.0.0.1", port_); }

  // Members are destroyed in reverse order: the server goes before the store it was given, and the
  // folder holding the store's file goes last.
  TempDir dir_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<HttpServer> server_;
  std::thread serving_;
  int port_ = 0;
};

TEST_F(FrameE2E, NonIntegerPathParameterIsRefusedBeforeTheHandler) {
  // deleted_id is a global shared by all tests, so it is reset before the value 0 is used as proof
  // that the handler never ran.
  deleted_id = 0;
  auto res = client().Delete("/things/abc");
  ASSERT_TRUE(res);
  EXPECT_EQ(422, res->status);
  EXPECT_EQ(R"({"detail": "Parameter 'thing_id' (Pfad) ist ung\u00fcltig: ganze Zahl erwartet"})",
            res->body);
  EXPECT_EQ(0, deleted_id);
  res = client().Delete("/things/12");
  EXPECT_EQ(200, res->status);
  EXPECT_EQ(12, deleted_id);
}

TEST_F(FrameE2E, DeleteCarriesItsJsonBody) {
  // DELETE with a JSON body: the echoed text shows the frame reads bodies for DELETE too; an empty
  // body then fails the declared record body with 422.
  auto res = client().Delete("/things", R"({"artikel_ids": [3, 1]})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(200, res->status);
  EXPECT_EQ(R"({"artikel_ids": [3, 1]})", res->body);
  res = client().Delete("/things", "", "application/json");
  EXPECT_EQ(422, res->status);
}

TEST_F(FrameE2E, UnmappedFailureIsA500AndTheServerGoesOn) {
  auto res = client().Get("/crash");
  ASSERT_TRUE(res);
  EXPECT_EQ(500, res->status);
  EXPECT_EQ(R"({"detail": "Internal Server Error"})", res->body);
  // A normal answer right after the 500 shows the exception did not end the serving thread.
  res = client().Delete("/things/1");
  ASSERT_TRUE(res);
  EXPECT_EQ(200, res->status);
}

// --- The service executable ------------------------------------------------------

struct ProcessResult {
  int exit_status = -1;
  std::string stderr_text;
};

// Tries a GET with a 200 ms connect timeout (0 s plus 200000 µs); only a failed request counts as
// free, so any answer, even an error status, means the port is taken.
bool port_is_free(int port) {
  httplib::Client probe("127.0.0.1", port);
  probe.set_connection_timeout(0, 200000);
  return !probe.Get("/");
}

// Copies the executable into `folder` (its settings folder) and starts it there.
pid_t start_copied_service(const std::filesystem::path& folder, const std::string& settings) {
  // The copy makes the temporary folder the executable's own folder, where settings.json is
  // written; copy_file throws if the target already exists, so each folder takes one copy.
  const auto exe = folder / "veltrano-server";
  std::filesystem::copy_file(VELTRANO_SERVER_EXE, exe);
  testing::write_file(folder / "settings.json", settings);
  // In the child, stderr goes to stderr.log for the log checks and stdout to /dev/null; execl only
  // returns on failure, and _exit(127) then ends the child without running the test program's exit
  // handlers.
  const pid_t pid = fork();
  if (pid == 0) {
    const auto log = (folder / "stderr.log").string();
    freopen(log.c_str(), "w", stderr);
    freopen("/dev/null", "w", stdout);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// A normal exit gives its code; death by a signal gives 128 plus the signal number, e.g. an
// unhandled SIGTERM gives 143, so expecting 0 after kill means the service caught SIGTERM and
// exited by itself.
int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ServiceProcess, CopiedExecutableServesAndStopsCleanly) {
  // The copied service is reached on the fixed port 8000, so the test is skipped rather than
  // failed when something already listens there.
  if (!port_is_free(8000)) GTEST_SKIP() << "port 8000 is in use";
  TempDir dir;
  const auto data = dir.path() / "daten";
  const pid_t pid =
      start_copied_service(dir.path(), R"({"base_path": ")" + data.string() + R"("})");

  httplib::Client client("127.0.0.1", 8000);
  std::string body;
  // Polls every 50 ms for up to 200 attempts, about ten seconds, until the service answers with a
  // non-empty body.
  for (int attempt = 0; attempt < 200 && body.empty(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (auto res = client.Get("/")) body = res->body;
  }
  ASSERT_FALSE(body.empty()) << "the service did not answer";
  EXPECT_EQ(R"({"message": "Welcome to Veltrano API"})", body);
  // The "daten" folder did not exist before the start, so the store file inside it shows the
  // service created base_path and the store.
  EXPECT_TRUE(std::filesystem::exists(data / "invoices.db"));

  kill(pid, SIGTERM);
  EXPECT_EQ(0, wait_exit(pid));
  const std::string log = testing::read_file(dir.path() / "stderr.log");
  // MatchesRegex must match the whole log, so stderr holds exactly one line: a timestamp with
  // milliseconds after a comma, the INFO level and the start message.
  EXPECT_THAT(log, ::testing::MatchesRegex(
                       "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3} - INFO - "
                       "Server started, Database schema verified\\.\n"));
}

// base_path lies under a regular file, so the folder cannot be created; the process must exit with
// code 1, log the failure text and never log the start message.
TEST(ServiceProcess, StoreThatCannotBeCreatedStopsTheStart) {
  TempDir dir;
  testing::write_file(dir.path() / "a-file", "not a folder");
  const auto data = dir.path() / "a-file" / "daten";
  const pid_t pid =
      start_copied_service(dir.path(), R"({"base_path": ")" + data.string() + R"("})");
  EXPECT_EQ(1, wait_exit(pid));
  const std::string log = testing::read_file(dir.path() / "stderr.log");
  EXPECT_THAT(log, ::testing::HasSubstr("Start fehlgeschlagen"));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("Server started")));
}

}  // namespace
}  // namespace veltrano
