/*
 * Replaces the library's per-connection loop with one that reads through FullReadStream, a socket
 * stream that keeps a 4,096-byte buffer and loops until each read request is filled.
 * process_and_close_socket creates one stream per connection and waits between requests in short
 * polls, so a stopping server ends idle connections. It hands each request to the library's
 * process_request. Small reads are served from the buffer, while large ones go straight into the
 * caller's memory.
 */
#include "server/http_full_read_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace veltrano {

namespace {

constexpr std::size_t kBufferSize = 4096;
// How often a connection waiting for its next request looks whether the server stops.
constexpr int kStopCheckMillis = 100;

// Example: 5 s and 250000 µs give 5250 ms.
int to_millis(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

// Waits up to `timeout_ms` for `events` on `sock`; false on timeout or error.
bool wait_for(int sock, short events, int timeout_ms) {
  // An interrupted poll is retried with the full timeout, so the total wait can exceed timeout_ms.
  pollfd pfd{sock, events, 0};
  while (true) {
    const int n = ::poll(&pfd, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
  // For a family other than IPv4 or IPv6, ip is set to an empty text and port is left unchanged.
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  ip = text;
}

class FullReadStream final : public httplib::Stream {
 public:
  FullReadStream(int sock, int read_timeout_ms, int write_timeout_ms)
      : sock_(sock), read_timeout_ms_(read_timeout_ms), write_timeout_ms_(write_timeout_ms) {}

  bool has_buffered() const { return begin_ < end_; }

  bool is_readable() const override {
    // Buffered bytes count as readable without polling, because they are no longer on the socket.
    return has_buffered() || wait_for(sock_, POLLIN, read_timeout_ms_);
  }

  bool is_writable() const override { return wait_for(sock_, POLLOUT, write_timeout_ms_); }

  // Returns `size` bytes, or fewer only at the end of the connection or when no byte
  // came within the read timeout; 0 at the end with nothing read, -1 on a failure or
  // a timeout with nothing read.
  ssize_t read(char* ptr, size_t size) override {
    std::size_t total = 0;
    ssize_t last = 0;
    while (total < size) {
      if (has_buffered()) {
        // Buffered bytes are handed out first, so bytes read ahead for a later call are never
        // skipped.
        const std::size_t n = std::min(size - total, end_ - begin_);
        std::memcpy(ptr + total, buffer_.data() + begin_, n);
        begin_ += n;
        total += n;
        continue;
      }
      if (!wait_for(sock_, POLLIN, read_timeout_ms_)) {
        last = -1;
        break;
      }
      // A request for at least a buffer's worth bypasses the buffer; a smaller one refills it and
      // loops back to copy. Example: when 100 bytes are wanted and recv brings 4,096, 100 are
      // copied and 3,996 stay buffered.
      const bool direct = size - total >= kBufferSize;
      last = direct ? ::recv(sock_, ptr + total, size - total, 0)
                    : ::recv(sock_, buffer_.data(), buffer_.size(), 0);
      if (last < 0 && errno == EINTR) continue;
      // 0 is the peer's end of connection; a negative value here is a failure other than an
      // interrupt.
      if (last <= 0) break;
      if (direct) {
        total += static_cast<std::size_t>(last);
      } else {
        begin_ = 0;
        end_ = static_cast<std::size_t>(last);
      }
    }
    // Bytes already copied win over a later end or failure: 10 bytes followed by a timeout return
    // 10, not -1.
    return total > 0 ? static_cast<ssize_t>(total) : last;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    while (true) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
      const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      address_of(address, ip, port);
    }
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      address_of(address, ip, port);
    }
  }

  socket_t socket() const override { return sock_; }

 private:
  int sock_;
  int read_timeout_ms_;
  int write_timeout_ms_;
  std::array<char, kBufferSize> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

bool FullReadServer::process_and_close_socket(socket_t sock) {
  // One stream for the whole connection, so bytes of a next request that arrived with
  // the previous one are kept.
  FullReadStream stream(sock, to_millis(read_timeout_sec_, read_timeout_usec_),
                        to_millis(write_timeout_sec_, write_timeout_usec_));
  const auto waiting_for_next = [&] {
    if (stream.has_buffered()) return true;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    // The library sets svr_sock_ to INVALID_SOCKET when it stops, so an idle connection notices
    // within about kStopCheckMillis.
    while (svr_sock_ != INVALID_SOCKET) {
      if (wait_for(sock, POLLIN, kStopCheckMillis)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    return false;
  };

  bool ok = false;
  for (std::size_t left = keep_alive_max_count_; left > 0 && waiting_for_next(); --left) {
    bool connection_closed = false;
    // left == 1 tells the library that this is the last request allowed on the connection.
    ok = process_request(stream, left == 1, connection_closed, nullptr);
    if (!ok || connection_closed) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace veltrano
