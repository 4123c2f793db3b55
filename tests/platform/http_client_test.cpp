#include "platform/http_client.h"

#include <gtest/gtest.h>

#include "support/test_server.h"

namespace vellomar::platform {
namespace {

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

}  // namespace
}  // namespace vellomar::platform
