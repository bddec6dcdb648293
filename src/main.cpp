// Process entry of the service. Start order: settings folder, store, bind, start-up
// hook, serve. Any failure before serving ends the process with status 1 and the
// failure's text on stderr; SIGINT and SIGTERM end it cleanly with status 0.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <thread>

#include "config/config.h"
#include "database/database.h"
#include "server/service.h"

namespace {

constexpr const char* kHost = "0.0.0.0";
constexpr int kPort = 8000;

std::filesystem::path executable_path(const char* argv0) {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) path = std::filesystem::absolute(argv0, ec);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltrano;
  const std::string program_name = argc > 0 ? argv[0] : "";

  // Block the stop signals in every thread; one thread waits for them below.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::unique_ptr<Service> service;
  try {
    config::init_app_dir(executable_path(program_name.c_str()), program_name);
    service = std::make_unique<Service>(Database::create_from_config());
    service->bind(kHost, kPort);
    service->startup_event();
  } catch (const std::exception& failure) {
    std::cerr << "Start fehlgeschlagen: " << failure.what() << std::endl;
    return 1;
  }

  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    service->stop();
  });
  service->serve();
  // serve() also returns when the server fails; wake the waiting thread either way.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}
