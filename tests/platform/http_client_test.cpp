#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "support/test_server.h"

namespace vellomar::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ServedRoute;
using testing::ServedRoutes;
using testing::TestServer;

// The request and the whole body; the first error of either.
Result<std::string> fetch(const HttpClient& client, const std::string& url) {
  Result<HttpResponse> response = client.get(url);
  if (!response) return fail(response.error());
  std::string body;
  char buffer[65536];
  while (true) {
    Result<size_t> count = response->read(buffer, sizeof buffer);
    if (!count) return fail(count.error() + (response->timed_out() ? " (timed out)" : ""));
    if (*count == 0) return body;
    body.append(buffer, *count);
  }
}

const std::string kProcessing = "HTTP/1.1 102 Processing\r\n\r\n";

TEST(CheckTransportAllowed, TakesHttpsAndPlainHttpToThisComputerOnly) {
  struct Case {
    const char* url;
    const char* error_start;  // nullptr: allowed
  };
  const Case cases[] = {
      {"https://updates.example.org/latest.json", nullptr},
      {"HTTPS://updates.example.org/latest.json", nullptr},
      {"http://127.0.0.1:8080/latest.json", nullptr},
      {"http://127.255.1.2/x", nullptr},
      {"http://localhost:1/x", nullptr},
      {"http://LocalHost/x", nullptr},
      {"http://[::1]:9/x", nullptr},
      {"http://updates.example.org/latest.json", "Insecure Url: "},
      {"http://128.0.0.1/x", "Insecure Url: "},
      {"http://10.0.0.1/x", "Insecure Url: "},
      {"http://localhost.example.org/x", "Insecure Url: "},
      {"http://[::2]/x", "Insecure Url: "},
      {"http://[::ffff:8.8.8.8]/x", "Insecure Url: "},
      {"ftp://127.0.0.1/x", "Bad Url: "},
      {"file:///etc/passwd", "Bad Url: "},
      {"no url at all", "Bad Url: "},
      {"", "Bad Url: "},
  };
  for (const Case& c : cases) {
    Result<void> allowed = check_transport_allowed(c.url);
    if (c.error_start == nullptr) {
      EXPECT_TRUE(allowed) << c.url << ": " << allowed.error();
    } else {
      ASSERT_FALSE(allowed) << c.url;
      EXPECT_EQ(allowed.error().rfind(c.error_start, 0), 0u) << allowed.error();
    }
  }
  EXPECT_EQ(check_transport_allowed("http://example.org/a.zip").error(),
            "Insecure Url: http://example.org/a.zip uses plain http, which is only accepted for "
            "this computer (localhost, 127.0.0.0/8, ::1); use https");
}

TEST(HttpClient, ARefusedSettingStopsTheRequestBeforeItGoesOut) {
  testing::TestServer server(testing::ServedRoutes{{.path = "/m", .body = "{}"}});
  HttpClientSettings settings;
  settings.user_agent = "VellomarLauncher/1.0.0";
  ASSERT_TRUE(HttpClient(settings).get(server.url("/m")));

  // The library takes no text setting longer than 8,000,000 bytes.
  settings.user_agent = std::string(8'000'001, 'a');
  Result<HttpResponse> refused = HttpClient(settings).get(server.url("/m"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Transport Failed: the HTTP library refused the user agent setting: A libcurl "
            "function was given a bad argument");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, TheOverallLimitEndsARequestWhateverTheServerKeepsSending) {
  std::vector<ServedRoute> routes = testing::redirect_chain("/hop", 4, "/slow-hop");
  routes.push_back({.path = "/slow-hop", .status = 302, .location = "/m", .stall_headers = 0.4});
  routes.push_back({.path = "/m", .body = "{}", .stall_headers = 0.4});
  // Interim answers only, each well within the read time-out.
  routes.push_back({.path = "/processing",
                    .raw_head = "",
                    .repeat = kProcessing,
                    .repeat_every = 0.2,
                    .repeat_for = 10});
  // The final status line, then one more header line every 0.2 s.
  routes.push_back({.path = "/endless-headers",
                    .raw_head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n",
                    .repeat = "X-Wait: 1\r\n",
                    .repeat_every = 0.2,
                    .repeat_for = 10});
  // 2 s for 20 bytes.
  routes.push_back(
      {.path = "/trickle", .body = std::string(20, 'x'), .chunk_size = 1, .delay = 0.1});
  TestServer server(routes);

  HttpClientSettings settings;
  settings.user_agent = "VellomarLauncher/1.0.0";
  settings.overall_timeout = 1500ms;
  const std::string limit = "Timed Out: no complete answer from the server within 1500 ms";
  struct Case {
    const char* path;
    std::string outcome;
  };
  const Case cases[] = {
      // Four quick hops and two of 0.4 s: within the limit.
      {"/hop4", "{}"},
      // No final status line came: there is no answer.
      {"/processing", limit},
      // It came: the answer is given, and its body's first read meets the limit.
      {"/endless-headers", limit + " (timed out)"},
      {"/trickle", limit + " (timed out)"},
  };
  for (const Case& c : cases) {
    auto started = Clock::now();
    Result<std::string> body = fetch(HttpClient(settings), server.url(c.path));
    auto took = Clock::now() - started;
    EXPECT_EQ(body ? *body : body.error(), c.outcome) << c.path;
    EXPECT_LT(took, 3s) << c.path;
  }

  // The limit spans the redirects: five hops of 0.4 s each go past it.
  std::vector<ServedRoute> slow_chain;
  for (int i = 1; i <= 4; ++i) {
    slow_chain.push_back({.path = "/slow" + std::to_string(i),
                          .status = 302,
                          .location = "/slow" + std::to_string(i + 1),
                          .stall_headers = 0.4});
  }
  slow_chain.push_back({.path = "/slow5", .body = "{}", .stall_headers = 0.4});
  TestServer slow(slow_chain);
  Result<HttpResponse> redirected = HttpClient(settings).get(slow.url("/slow1"));
  ASSERT_FALSE(redirected);
  EXPECT_EQ(redirected.error(), limit + " (redirected from " + slow.url("/slow1") + ")");

  // Without the limit, nothing but the read time-out ends a request.
  settings.overall_timeout.reset();
  EXPECT_EQ(fetch(HttpClient(settings), server.url("/trickle")).value_or("failed"),
            std::string(20, 'x'));
}

TEST(HttpClient, TheFloorFailsABodyThatComesTooSlowlyInAnyWindow) {
  const std::string body(6000, 'b');
  TestServer server(ServedRoutes{
      // 100 bytes every 0.2 s: 600 in every 1.2 s.
      {.path = "/trickle", .body = body, .chunk_size = 100, .delay = 0.2},
      // Fast at first, far above the floor on average, then a trickle.
      {.path = "/fast-then-trickle",
       .body = std::string(5000, 'f') + std::string(1000, 't'),
       .chunk_size = 100,
       .delay = 0.2,
       .delay_after = 5000},
      {.path = "/processing",
       .raw_head = "",
       .repeat = kProcessing,
       .repeat_every = 0.2,
       .repeat_for = 10},
      // 400 bytes every 0.2 s for 3 s: slow, but never below the floor.
      {.path = "/steady", .body = body, .chunk_size = 400, .delay = 0.2},
  });
  HttpClientSettings settings;
  settings.user_agent = "VellomarLauncher/1.0.0";
  settings.floor = HttpClientSettings::Floor{.bytes = 1024, .window = 1200ms};
  const std::string floor = "Timed Out: fewer than 1024 bytes in 1200 ms";
  struct Case {
    const char* path;
    std::string outcome;
  };
  const Case cases[] = {
      {"/trickle", floor + " (timed out)"},
      {"/fast-then-trickle", floor + " (timed out)"},
      // Interim answers are no body: the request itself fails.
      {"/processing", floor},
      {"/steady", "6000 bytes"},
  };
  for (const Case& c : cases) {
    auto started = Clock::now();
    Result<std::string> fetched = fetch(HttpClient(settings), server.url(c.path));
    auto took = Clock::now() - started;
    // A body shows as its length, so that a failure prints no kilobytes of it.
    EXPECT_EQ(fetched ? std::to_string(fetched->size()) + " bytes" : fetched.error(), c.outcome)
        << c.path;
    EXPECT_LT(took, 5s) << c.path;
  }
}

}  // namespace
}  // namespace vellomar::platform
