#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/http_client.h"

namespace vellomar {

// What a client is for: the time limits differ.
enum class HttpUse {
  update_check,  // the release manifest: small, so it has an overall limit
  download,      // an artifact of any size: it has a floor under its pace instead
};

// What a test may change about the client, so that it can talk to its own local servers and
// meet the time limits without waiting for them. The program itself never sets these: it has
// no switch or variable that reaches them.
struct HttpAgentTestOptions {
  std::optional<std::string> root_certificates_pem;  // instead of the built-in roots
  std::optional<std::chrono::milliseconds> read_timeout;
  std::optional<std::chrono::milliseconds> overall_timeout;  // of an update check
  std::optional<std::chrono::milliseconds> floor_window;     // of a download
};

// The one place where the client settings of every check and download are made: user agent
// "VellomarLauncher/1.0.0", 6 s to connect, 30 s of silence from the server at most, at most 5
// redirects, no proxy, no compression asked for, TLS 1.2 or newer verified against the root
// certificates built into the program. An update check ends within 60 s whatever the server
// does; a download fails when fewer than 1,024 bytes of its body come in any 30 s.
platform::HttpClient build_http_agent(HttpUse use, const HttpAgentTestOptions& test_options = {});

}  // namespace vellomar
