// The HTTP library's server with our own socket stream under it.
//
// cpp-httplib 0.11.4 reads the socket in blocks of 4,096 bytes and hands the request
// body to its multipart parser in the pieces it happens to read. The first piece is
// what was left of the block that held the end of the header, and when that rest is
// shorter than the opening boundary line ("--" + boundary + CRLF) the parser drops it
// and answers 400: an upload whose header block is a few bytes short of 4,096 long
// (4,090 to 4,095 for a 6-byte rest, more for longer boundaries) fails. The stream
// here fills every read the library asks for (the library never asks for more body
// bytes than the request declares) before returning, so the parser always sees the
// whole opening line. Parsing of request lines, headers, bodies and multipart forms
// stays in the library; only the socket reading and writing are ours.
//
// POSIX sockets only.
#pragma once

#include <httplib.h>

namespace veltrano {

class FullReadServer : public httplib::Server {
 private:
  // The library's keep-alive loop over our stream: at most keep_alive_max_count
  // requests per connection, each after waiting up to keep_alive_timeout for its first
  // byte, ending early when the server stops; then the socket is shut down and closed.
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace veltrano
