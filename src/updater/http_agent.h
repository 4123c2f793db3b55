#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/http_client.h"

namespace vellomar {

// What a test may change about the client, so that it can talk to its own local servers. The
// program itself never sets these: it has no switch or variable that reaches them.
struct HttpAgentTestOptions {
  std::optional<std::string> root_certificates_pem;  // instead of the built-in roots
  std::optional<std::chrono::milliseconds> read_timeout;
};

// The one place where the client settings of every check and download are made: user agent
// "VellomarLauncher/1.0.0", 6 s to connect, 30 s of silence from the server at most, no
// overall limit, at most 5 redirects, no proxy, no compression asked for, TLS 1.2 or newer
// verified against the root certificates built into the program.
platform::HttpClient build_http_agent(const HttpAgentTestOptions& test_options = {});

}  // namespace vellomar
