#pragma once

// A blocking HTTP(S) client for GET requests whose response body is pulled piece by piece.
// Redirects are followed here, one hop at a time, so that every hop passes the same transport
// check: https, or plain http to this computer only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellomar::platform {

struct HttpClientSettings {
  std::string user_agent;
  // For establishing a connection, TLS handshake included.
  std::chrono::milliseconds connect_timeout{6000};
  // The longest wait for the next byte from the server, headers and body alike. Time the
  // caller spends between two reads does not count: it is no wait for the server.
  std::chrono::milliseconds read_timeout{30000};
  // The longest a request may take from its start to the end of its body, redirects
  // included; none when unset. Neither interim answers nor a trickle of bytes extend it.
  std::optional<std::chrono::milliseconds> overall_timeout;
  // The slowest a body may come: fewer than `bytes` of it within any `window` fails the
  // request, counted from its start, so interim answers or headers that never end do too.
  // Only time spent waiting for the server counts, as for the read time-out.
  struct Floor {
    uint64_t bytes = 0;
    std::chrono::milliseconds window{0};
  };
  std::optional<Floor> floor;
  int max_redirects = 5;
  // The root certificates (PEM) that a server's certificate must chain to; TLS 1.2 or newer.
  // No other certificate store is consulted.
  std::string root_certificates_pem;
};

// Accepts https URLs, and plain http only to this computer (localhost, 127.0.0.0/8, ::1): a
// plain connection to anywhere else could be read and changed on its way.
Result<void> check_transport_allowed(std::string_view url);

// The answer to a request: status, headers of the final response, and the body as a stream.
class HttpResponse {
 public:
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  int status() const;
  // The URL that gave this response (after redirects).
  const std::string& url() const;
  // A header of the final response, names compared without regard to case, its value without
  // the white space around it. The first occurrence counts.
  std::optional<std::string> header(std::string_view name) const;

  // Reads up to `capacity` bytes of the body; 0 at its end. A broken connection or a time
  // limit is an error, and stays one for later reads.
  Result<size_t> read(char* buffer, size_t capacity);
  // True once a read has failed on a time limit: the read time-out, the overall limit or the
  // floor.
  bool timed_out() const;

  struct Transfer;

 private:
  friend class HttpClient;
  HttpResponse();
  std::unique_ptr<Transfer> transfer_;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings);

  const HttpClientSettings& settings() const { return settings_; }

  // Sends a GET request without a body or headers of its own, follows redirects, and returns
  // once the final response's headers are in; an interim 1xx answer is no final response. A
  // refused or malformed URL, a transport failure, a time limit, too many redirects and a final
  // status of 400 or above are errors; the texts are "<Kind>: <detail>" for transport failures
  // and time limits and "<url>: status code <n>" for a status, with " (redirected from <first
  // url>)" when the request was redirected. When the overall limit ends the request after the
  // final status line but before the end of its headers, the response is given all the same
  // and its first read fails with the limit.
  Result<HttpResponse> get(std::string_view url) const;

 private:
  HttpClientSettings settings_;
};

}  // namespace vellomar::platform
