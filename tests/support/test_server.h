#pragma once

// Local HTTP and HTTPS servers for tests: a Python script (test_server.py) on 127.0.0.1 with
// a port the system picks, started and stopped by the test itself.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace vellomar::testing {

// One path the server answers; see test_server.py for what each member does.
struct ServedRoute {
  std::string path;
  int status = 200;
  std::string body;
  std::filesystem::path body_file;  // instead of `body` when set
  std::string location;
  std::string framing = "length";             // "length", "chunked" or "close"
  std::optional<std::string> content_length;  // sent as written
  size_t chunk_size = 0;
  double delay = 0;        // seconds between two writes
  size_t delay_after = 0;  // bytes sent before the first delay
  double stall_headers = 0;
  std::optional<size_t> stall_after;
  std::optional<size_t> hold_after;  // until release_held()
  std::optional<size_t> drop_after;
  std::optional<std::string> raw_head;
  std::optional<std::string> repeat;  // after raw_head, every repeat_every seconds
  double repeat_every = 1;
  double repeat_for = 300;
  std::string endless_tail;
};

using ServedRoutes = std::vector<ServedRoute>;

struct TlsFiles {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

class TestServer {
 public:
  explicit TestServer(std::vector<ServedRoute> routes, std::optional<TlsFiles> tls = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port><path>" (https with TLS).
  std::string url(std::string_view path) const;

  // Ends the wait of every route with `hold_after`, now and for later requests.
  void release_held() const;

  // The requests received so far, each as its path and headers.
  struct Request {
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> header(std::string_view name) const;
  };
  std::vector<Request> requests() const;

 private:
  TempDir dir_;
  bool tls_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A test certificate authority and server certificates made with the openssl tool once per
// test program: `server` is signed by `ca_pem` for 127.0.0.1 and localhost, `wrong_name` is
// signed by it for another host, and `self_signed` is signed by nobody the client knows.
struct TestCertificates {
  std::filesystem::path ca_pem;
  TlsFiles server;
  TlsFiles wrong_name;
  TlsFiles self_signed;
};
const TestCertificates& test_certificates();

// A redirect chain: `prefix`N answers with a redirect to `prefix`N-1, ..., `prefix`1 to
// `target`. Ask for `prefix`N to be sent through N redirects.
std::vector<ServedRoute> redirect_chain(const std::string& prefix, int length,
                                        const std::string& target);

}  // namespace vellomar::testing
