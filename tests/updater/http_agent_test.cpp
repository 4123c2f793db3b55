// The client settings every check and download uses, shown against local servers.

#include "updater/http_agent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "support/scoped_environment.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::ServedRoute;
using testing::TestServer;

// Sets environment variables for the length of a test and restores them afterwards.
class ScopedEnvironment {
 public:
  // Each pair gets its own testing::ScopedEnvironment, set in the vector's order. Holding them by
  // unique_ptr means growing the vector, or returning this object from dead_proxies, moves only
  // pointers and never those objects.
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& variables) {
    for (const auto& [name, value] : variables)
      saved_.push_back(std::make_unique<testing::ScopedEnvironment>(name, value));
  }

 private:
  // One entry per variable set; they live exactly as long as this object.
  std::vector<std::unique_ptr<testing::ScopedEnvironment>> saved_;
};

// Proxies that lead nowhere: a client that used one would fail.
ScopedEnvironment dead_proxies() {
  std::vector<std::pair<std::string, std::string>> variables;
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    // Every proxy variable, in both spellings, points at a loopback address. A client that
    // honoured any of them would fail to connect instead of reaching the test servers.
    variables.emplace_back(name, "http://127.0.0.1:9");
  }
  // Both exemption lists are set to empty, so an inherited exemption for local addresses cannot
  // let a proxy-honouring client reach the servers anyway.
  variables.emplace_back("no_proxy", "");
  variables.emplace_back("NO_PROXY", "");
  // Returned by value: the entries move with it, so the variables stay set until the caller's
  // variable goes.
  return ScopedEnvironment(variables);
}

// Gets the response, then reads 64 KiB at a time until a read returns 0, which ends the body. The
// first failure, from get or from any read, becomes the result, and the part of the body already
// read is dropped.
Result<std::string> fetch(const platform::HttpClient& client, const std::string& url) {
  Result<platform::HttpResponse> response = client.get(url);
  if (!response) return fail(response.error());
  std::string body;
  char buffer[65536];
  while (true) {
    Result<size_t> count = response->read(buffer, sizeof buffer);
    if (!count) return fail(count.error());
    if (*count == 0) return body;
    body.append(buffer, *count);
  }
}

// Adds the test CA's PEM as a root certificate and leaves every other option at its default.
HttpAgentTestOptions trusting_test_ca() {
  return {.root_certificates_pem = testing::read_text(testing::test_certificates().ca_pem)};
}

TEST(HttpAgent, SendsItsUserAgentAsksForNoCompressionAndIgnoresProxyVariables) {
  TestServer plain(testing::ServedRoutes{{.path = "/m", .body = "hello"}});
  TestServer secure(testing::ServedRoutes{{.path = "/m", .body = "secure hello"}},
                    testing::test_certificates().server);
  // Set after the servers start and before any client is built. Every fetch below therefore
  // succeeds only if the agent ignores the proxy variables.
  ScopedEnvironment proxies = dead_proxies();

  Result<std::string> body = fetch(build_http_agent(HttpUse::download), plain.url("/m"));
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(*body, "hello");
  Result<std::string> secure_body =
      fetch(build_http_agent(HttpUse::download, trusting_test_ca()), secure.url("/m"));
  ASSERT_TRUE(secure_body) << secure_body.error();
  EXPECT_EQ(*secure_body, "secure hello");

  // Each server must have seen exactly one request, so neither fetch was retried.
  for (const TestServer* server : {&plain, &secure}) {
    std::vector<TestServer::Request> requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/m");
    EXPECT_EQ(requests[0].header("User-Agent"), "VellomarLauncher/1.0.0");
    // The header must be absent, not merely set to identity.
    EXPECT_EQ(requests[0].header("Accept-Encoding"), std::nullopt);
  }
}

TEST(HttpAgent, FollowsFiveRedirectsButNotSix) {
  // The cases rely on /hopN being N redirects away from /target: /hop5 must arrive and /hop6 must
  // fail.
  std::vector<ServedRoute> routes = testing::redirect_chain("/hop", 6, "/target");
  routes.push_back({.path = "/target", .body = "arrived"});
  TestServer server(routes);

  Result<platform::HttpResponse> five =
      build_http_agent(HttpUse::download).get(server.url("/hop5"));
  ASSERT_TRUE(five) << five.error();
  EXPECT_EQ(five->status(), 200);
  // url() reports where the redirects ended, not the URL first asked for.
  EXPECT_EQ(five->url(), server.url("/target"));
  EXPECT_EQ(fetch(build_http_agent(HttpUse::download), server.url("/hop5")).value_or(""),
            "arrived");

  Result<platform::HttpResponse> six = build_http_agent(HttpUse::download).get(server.url("/hop6"));
  ASSERT_FALSE(six);
  // The error names the limit and the URL first asked for, not the hop where it stopped.
  EXPECT_EQ(six.error(), "Too Many Redirects: Maximum (5) redirects followed (redirected from " +
                             server.url("/hop6") + ")");
}

// A status of 400 or above becomes an error that starts with the URL that answered. After a
// redirect, the URL first asked for is appended, as the /moved case shows.
TEST(HttpAgent, StatusErrorsNameTheUrlThatAnswered) {
  TestServer server(testing::ServedRoutes{
      {.path = "/gone", .status = 404, .body = "<html>gone</html>"},
      {.path = "/broken", .status = 500, .body = "oops"},
      {.path = "/moved", .status = 301, .location = "/gone"},
      {.path = "/not-modified-looking", .status = 302, .body = "no location"}});
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"/gone", server.url("/gone") + ": status code 404"},
      {"/broken", server.url("/broken") + ": status code 500"},
      {"/moved",
       server.url("/gone") + ": status code 404 (redirected from " + server.url("/moved") + ")"},
  };
  for (const Case& c : cases) {
    Result<platform::HttpResponse> response =
        build_http_agent(HttpUse::download).get(server.url(c.path));
    ASSERT_FALSE(response) << c.path;
    EXPECT_EQ(response.error(), c.error);
  }
  // Below 400 is a response to read, even a redirect that names no target.
  Result<platform::HttpResponse> kept =
      build_http_agent(HttpUse::download).get(server.url("/not-modified-looking"));
  ASSERT_TRUE(kept) << kept.error();
  // The 302 comes back as a status, not an error and not a failed redirect.
  EXPECT_EQ(kept->status(), 302);
}

// Plain http is accepted only for this computer. The check applies to the first URL and to every
// redirect target.
TEST(HttpAgent, RefusesPlainHttpToOtherMachinesAlsoAfterARedirect) {
  TestServer server(testing::ServedRoutes{
      {.path = "/away", .status = 302, .location = "http://updates.example.invalid/x"},
      {.path = "/secure-away", .status = 302, .location = "https://127.0.0.1:1/x"}});
  Result<platform::HttpResponse> refused =
      build_http_agent(HttpUse::download).get(server.url("/away"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error(),
      "Insecure Url: http://updates.example.invalid/x uses plain http, which is only "
      "accepted for this computer (localhost, 127.0.0.0/8, ::1); use https (redirected from " +
          server.url("/away") + ")");
  // Only the first request reached the local server; the redirect target was refused as insecure
  // rather than failing to connect.
  EXPECT_EQ(server.requests().size(), 1u);

  Result<platform::HttpResponse> direct =
      build_http_agent(HttpUse::download).get("http://updates.example.invalid/m");
  ASSERT_FALSE(direct);
  // rfind with position 0 is a starts-with test, since the rest of the message repeats the URL.
  EXPECT_EQ(direct.error().rfind("Insecure Url: ", 0), 0u) << direct.error();

  // https anywhere is fine as far as the transport goes; here nothing listens.
  Result<platform::HttpResponse> nobody =
      build_http_agent(HttpUse::download).get(server.url("/secure-away"));
  ASSERT_FALSE(nobody);
  // https to a loopback port passes the scheme check and fails only at connect, so its error kind
  // differs from the plain-http refusals.
  EXPECT_EQ(nobody.error().rfind("Connection Failed: ", 0), 0u) << nobody.error();
}

TEST(HttpAgent, TrustsOnlyTheGivenRootCertificates) {
  const testing::TestCertificates& certificates = testing::test_certificates();
  TestServer good(testing::ServedRoutes{{.path = "/m", .body = "ok"}}, certificates.server);
  TestServer wrong_name(testing::ServedRoutes{{.path = "/m", .body = "ok"}},
                        certificates.wrong_name);
  TestServer self_signed(testing::ServedRoutes{{.path = "/m", .body = "ok"}},
                         certificates.self_signed);

  Result<std::string> trusted =
      fetch(build_http_agent(HttpUse::download, trusting_test_ca()), good.url("/m"));
  ASSERT_TRUE(trusted) << trusted.error();
  EXPECT_EQ(*trusted, "ok");

  struct Case {
    const char* what;
    const TestServer& server;
    HttpAgentTestOptions options;
  };
  // With no options the agent trusts only its built-in roots, so even the good server is refused.
  // The other two fail on the host name or on the signature even though the test CA is trusted.
  const Case refused[] = {
      {"the test CA is not among the built-in roots", good, {}},
      {"a certificate for another host", wrong_name, trusting_test_ca()},
      {"a certificate nobody signed", self_signed, trusting_test_ca()},
  };
  // Certificate stores named by the environment are never consulted.
  ScopedEnvironment stores({{"SSL_CERT_FILE", certificates.ca_pem.string()},
                            {"SSL_CERT_DIR", certificates.ca_pem.parent_path().string()},
                            {"CURL_CA_BUNDLE", certificates.ca_pem.string()}});
  // Runs with SSL_CERT_FILE, SSL_CERT_DIR and CURL_CA_BUNDLE all naming the test CA, so the first
  // case would pass if any of them were consulted.
  for (const Case& c : refused) {
    // Counted before each case because the good server already answered the trusted fetch.
    size_t requests_before = c.server.requests().size();
    Result<std::string> body =
        fetch(build_http_agent(HttpUse::download, c.options), c.server.url("/m"));
    ASSERT_FALSE(body) << c.what;
    EXPECT_EQ(body.error().rfind("Tls Failed: ", 0), 0u) << c.what << ": " << body.error();
    // Refused in the handshake: no request was sent.
    EXPECT_EQ(c.server.requests().size(), requests_before) << c.what;
  }
}

TEST(HttpAgent, GivesUpAfterTheReadTimeOutOfSilenceButNotOfSlowness) {
  TestServer server(testing::ServedRoutes{
      {.path = "/silent", .body = "never", .stall_headers = 30},
      {.path = "/stalls", .body = "0123456789 and the rest never comes", .stall_after = 10},
      {.path = "/slow", .body = "0123456789", .chunk_size = 1, .delay = 0.1},
  });
  // One option shortens only the time allowed without data; every other setting stays as the
  // program's own.
  HttpAgentTestOptions short_wait{.read_timeout = 500ms};
  const std::string timed_out = "Timed Out: no data received from the server for 500 ms";

  // One clock covers both failures. The 5 s bound below shows each gave up near the 500 ms setting
  // rather than waiting for the server.
  auto started = std::chrono::steady_clock::now();
  Result<platform::HttpResponse> silent =
      build_http_agent(HttpUse::download, short_wait).get(server.url("/silent"));
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), timed_out);

  Result<platform::HttpResponse> stalls =
      build_http_agent(HttpUse::download, short_wait).get(server.url("/stalls"));
  ASSERT_TRUE(stalls) << stalls.error();
  char buffer[64];
  // The ten bytes sent before the stall come back first. The timeout then surfaces from the next
  // read, after get has already succeeded.
  Result<size_t> first = stalls->read(buffer, sizeof buffer);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(std::string(buffer, *first), "0123456789");
  Result<size_t> second = stalls->read(buffer, sizeof buffer);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  // About a second in all, yet never half a second without a byte.
  auto slow_start = std::chrono::steady_clock::now();
  Result<std::string> slow =
      fetch(build_http_agent(HttpUse::download, short_wait), server.url("/slow"));
  ASSERT_TRUE(slow) << slow.error();
  EXPECT_EQ(*slow, "0123456789");
  // Ten one-byte pieces with a gap of about 100 ms each take longer than 800 ms in all. No single
  // gap reaches 500 ms, so no timeout fires.
  EXPECT_GT(std::chrono::steady_clock::now() - slow_start, 800ms);
}

// The limits the program itself uses; the tests above and elsewhere shorten them through the
// test options.
TEST(HttpAgent, AChecksLimitIsAMinuteAndADownloadsFloor1024BytesIn30Seconds) {
  // settings() exposes the values the agent was built with, so the program's own limits can be
  // checked without waiting for them.
  platform::HttpClientSettings check = build_http_agent(HttpUse::update_check).settings();
  platform::HttpClientSettings download = build_http_agent(HttpUse::download).settings();
  for (const platform::HttpClientSettings* settings : {&check, &download}) {
    EXPECT_EQ(settings->user_agent, "VellomarLauncher/1.0.0");
    EXPECT_EQ(settings->connect_timeout, 6s);
    EXPECT_EQ(settings->read_timeout, 30s);
    EXPECT_EQ(settings->max_redirects, 5);
  }
  // A check has a 60 s cap on the whole request and no floor. A download has no cap but must
  // receive at least 1024 bytes in each 30 s window.
  EXPECT_EQ(check.overall_timeout, std::optional<std::chrono::milliseconds>(60s));
  EXPECT_FALSE(check.floor);
  EXPECT_EQ(download.overall_timeout, std::nullopt);
  ASSERT_TRUE(download.floor);
  EXPECT_EQ(download.floor->bytes, 1024u);
  EXPECT_EQ(download.floor->window, 30s);
}

}  // namespace
}  // namespace vellomar
