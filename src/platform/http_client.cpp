#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include "base/decimal.h"
#include "base/text.h"

namespace vellomar::platform {

using Clock = std::chrono::steady_clock;

struct HttpResponse::Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  std::string url;
  std::chrono::milliseconds read_timeout{};
  std::optional<std::chrono::milliseconds> overall_timeout;
  std::optional<Clock::time_point> deadline;  // the overall limit's end
  std::optional<HttpClientSettings::Floor> floor;
  char error_buffer[CURL_ERROR_SIZE] = {};

  // Body bytes handed over by the library and not yet read by the caller. The library is
  // paused while they wait, so at most one piece of the body is held here.
  std::string pending;
  size_t pending_offset = 0;
  bool paused = false;
  bool body_started = false;

  bool done = false;
  CURLcode result = CURLE_OK;
  std::optional<std::string> read_error;
  bool timed_out = false;
  bool overall_expired = false;

  // The floor's clock: the time spent waiting for the server, which runs only while pump()
  // does. Body arrivals are stamped on it; an old arrival is dropped once the newer ones
  // reach the floor by themselves, as they stay in the window longer.
  Clock::duration waited{};
  std::optional<Clock::time_point> waiting_since;
  std::deque<std::pair<Clock::duration, uint64_t>> arrivals;
  uint64_t arrived = 0;  // the bytes of `arrivals`

  // Headers of the response being received; complete once its blank line has come.
  std::vector<std::pair<std::string, std::string>> headers;
  int block_status = 0;
  bool final_status_line = false;  // a status line that is no interim 1xx answer
  bool headers_done = false;
  Clock::time_point last_activity = Clock::now();

  int status = 0;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  bool has_pending() const { return pending_offset < pending.size(); }
};

namespace {

using Transfer = HttpResponse::Transfer;

Result<void> initialise_library_once() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (code != CURLE_OK)
    return fail(std::string("Transport Failed: the HTTP library did not start: ") +
                curl_easy_strerror(code));
  return {};
}

std::string_view trim_http_whitespace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

Clock::duration waiting_time(const Transfer& transfer, Clock::time_point now) {
  return transfer.waited +
         (transfer.waiting_since ? now - *transfer.waiting_since : Clock::duration::zero());
}

void note_arrival(Transfer& transfer, uint64_t bytes) {
  if (!transfer.floor || bytes == 0) return;
  transfer.arrivals.emplace_back(waiting_time(transfer, Clock::now()), bytes);
  transfer.arrived += bytes;
  while (transfer.arrived - transfer.arrivals.front().second >= transfer.floor->bytes) {
    transfer.arrived -= transfer.arrivals.front().second;
    transfer.arrivals.pop_front();
  }
}

// When the floor is broken, on its clock, unless more of the body comes first: once the
// oldest arrival that still counts leaves the window, or at the first window's end when the
// arrivals never reached the floor.
Clock::duration floor_broken_at(const Transfer& transfer) {
  if (transfer.arrived >= transfer.floor->bytes)
    return transfer.arrivals.front().first + transfer.floor->window;
  return transfer.floor->window;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  if (transfer->has_pending()) {
    transfer->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer->pending.assign(data, bytes);
  transfer->pending_offset = 0;
  transfer->body_started = true;
  transfer->last_activity = Clock::now();
  note_arrival(*transfer, bytes);
  return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  transfer->last_activity = Clock::now();
  std::string_view line(data, bytes);
  if (line.substr(0, 5) == "HTTP/") {
    // A new response begins (an interim 1xx answer may come first): keep only its headers.
    transfer->headers.clear();
    // "HTTP/1.1 200 OK": the three digits after the first space; 0 when they are not there.
    size_t space = line.find(' ');
    std::string_view code = space == std::string_view::npos ? "" : line.substr(space + 1, 3);
    transfer->block_status = static_cast<int>(parse_decimal_digits(code).value_or(0));
    if (transfer->block_status >= 200) transfer->final_status_line = true;
    return bytes;
  }
  if (line == "\r\n" || line == "\n") {
    if (transfer->block_status >= 200) transfer->headers_done = true;
    return bytes;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    transfer->headers.emplace_back(std::string(trim_http_whitespace(line.substr(0, colon))),
                                   std::string(trim_http_whitespace(line.substr(colon + 1))));
  }
  return bytes;
}

// The kind of a transport failure, named for people rather than by the library's codes.
const char* failure_kind(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "Bad Url";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Dns Failed";
    case CURLE_COULDNT_CONNECT:
      return "Connection Failed";
    case CURLE_OPERATION_TIMEDOUT:
      return "Timed Out";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return "Tls Failed";
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return "Connection Broken";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return "Bad Response";
    default:
      return "Transport Failed";
  }
}

std::string transport_error_text(const Transfer& transfer) {
  std::string detail = transfer.error_buffer[0] != '\0' ? std::string(transfer.error_buffer)
                                                        : curl_easy_strerror(transfer.result);
  return std::string(failure_kind(transfer.result)) + ": " + detail;
}

std::string duration_text(std::chrono::milliseconds duration) {
  return duration.count() % 1000 == 0 ? std::to_string(duration.count() / 1000) + " seconds"
                                      : std::to_string(duration.count()) + " ms";
}

void collect_finished(Transfer& transfer) {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(transfer.multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == transfer.easy) {
      transfer.done = true;
      transfer.result = message->data.result;
    }
  }
}

Result<void> timed_out(Transfer& transfer, const std::string& text) {
  transfer.timed_out = true;
  return fail("Timed Out: " + text);
}

// Drives the transfer until `reached` holds or it ends. Fails when the server sends nothing
// for the read time-out, when the overall limit passes, or when the body falls below the
// floor; only time spent in here counts as waiting, for the read time-out and the floor.
Result<void> pump(Transfer& transfer, const std::function<bool()>& reached) {
  Clock::time_point waiting_since = Clock::now();
  transfer.waiting_since = waiting_since;
  struct StopWaiting {
    Transfer& transfer;
    ~StopWaiting() {
      transfer.waited = waiting_time(transfer, Clock::now());
      transfer.waiting_since.reset();
    }
  } stop_waiting{transfer};
  while (true) {
    int running = 0;
    CURLMcode code = curl_multi_perform(transfer.multi, &running);
    if (code != CURLM_OK)
      return fail(std::string("Transport Failed: ") + curl_multi_strerror(code));
    collect_finished(transfer);
    if (transfer.done || reached()) return {};
    Clock::time_point now = Clock::now();
    Clock::duration silent = now - std::max(transfer.last_activity, waiting_since);
    if (silent >= transfer.read_timeout) {
      return timed_out(
          transfer, "no data received from the server for " + duration_text(transfer.read_timeout));
    }
    Clock::duration left = transfer.read_timeout - silent;
    if (transfer.deadline) {
      if (now >= *transfer.deadline) {
        transfer.overall_expired = true;
        return timed_out(transfer, "no complete answer from the server within " +
                                       duration_text(*transfer.overall_timeout));
      }
      left = std::min(left, *transfer.deadline - now);
    }
    if (transfer.floor) {
      Clock::duration waited = waiting_time(transfer, now);
      Clock::duration broken_at = floor_broken_at(transfer);
      if (waited >= broken_at) {
        return timed_out(transfer, "fewer than " + std::to_string(transfer.floor->bytes) +
                                       " bytes in " + duration_text(transfer.floor->window));
      }
      left = std::min(left, broken_at - waited);
    }
    auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left);
    int wait_ms = static_cast<int>(std::clamp<long long>(left_ms.count(), 1, 1000));
    if (CURLMcode polled = curl_multi_poll(transfer.multi, nullptr, 0, wait_ms, nullptr);
        polled != CURLM_OK) {
      return fail(std::string("Transport Failed: ") + curl_multi_strerror(polled));
    }
  }
}

Result<std::unique_ptr<Transfer>> start_transfer(const std::string& url,
                                                 const HttpClientSettings& settings,
                                                 std::optional<Clock::time_point> deadline) {
  auto transfer = std::make_unique<Transfer>();
  transfer->url = url;
  transfer->read_timeout = settings.read_timeout;
  transfer->overall_timeout = settings.overall_timeout;
  transfer->deadline = deadline;
  if (settings.floor && settings.floor->bytes > 0) transfer->floor = settings.floor;
  transfer->multi = curl_multi_init();
  transfer->easy = curl_easy_init();
  if (transfer->multi == nullptr || transfer->easy == nullptr)
    return fail("Transport Failed: the HTTP library could not start a transfer");

  CURL* easy = transfer->easy;
  curl_blob roots{const_cast<char*>(settings.root_certificates_pem.data()),
                  settings.root_certificates_pem.size(), CURL_BLOB_COPY};
  // The library refuses a value it cannot take (a text too long, a feature it was built
  // without); a request made without one of these settings must not go out.
  Result<void> set = {};
  auto option = [&](CURLoption name, const char* shown, auto value) {
    if (!set) return;
    CURLcode code = curl_easy_setopt(easy, name, value);
    if (code != CURLE_OK) {
      set = fail(std::string("Transport Failed: the HTTP library refused the ") + shown +
                 " setting: " + curl_easy_strerror(code));
    }
  };
  option(CURLOPT_ERRORBUFFER, "error buffer", transfer->error_buffer);
  option(CURLOPT_URL, "URL", url.c_str());
  option(CURLOPT_PROTOCOLS_STR, "protocol", "http,https");
  option(CURLOPT_FOLLOWLOCATION, "redirect", 0L);
  option(CURLOPT_USERAGENT, "user agent", settings.user_agent.c_str());
  option(CURLOPT_CONNECTTIMEOUT_MS, "connect time-out",
         static_cast<long>(settings.connect_timeout.count()));
  // No proxy, whatever the environment says.
  option(CURLOPT_PROXY, "proxy", "");
  option(CURLOPT_NOPROXY, "proxy", "*");
  option(CURLOPT_SSLVERSION, "TLS version", static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  option(CURLOPT_SSL_VERIFYPEER, "certificate check", 1L);
  option(CURLOPT_SSL_VERIFYHOST, "certificate check", 2L);
  // Only the given roots: no bundle file, no certificate folder of the machine.
  option(CURLOPT_CAINFO, "root certificate", static_cast<const char*>(nullptr));
#if !defined(_WIN32)  // Schannel has no certificate folder, and refuses the setting
  option(CURLOPT_CAPATH, "root certificate", static_cast<const char*>(nullptr));
#endif
  option(CURLOPT_CAINFO_BLOB, "root certificate", &roots);
#if defined(_WIN32)
  // Schannel also asks whether the certificates were revoked, which the OpenSSL build never
  // does. A certificate known to be revoked still fails; one whose revocation list cannot be
  // reached (a local mirror, an authority without one) does not.
  option(CURLOPT_SSL_OPTIONS, "revocation check", static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
  option(CURLOPT_NOSIGNAL, "signal", 1L);
  option(CURLOPT_BUFFERSIZE, "buffer size", 65536L);
  option(CURLOPT_WRITEFUNCTION, "body", on_body);
  option(CURLOPT_WRITEDATA, "body", static_cast<void*>(transfer.get()));
  option(CURLOPT_HEADERFUNCTION, "header", on_header);
  option(CURLOPT_HEADERDATA, "header", static_cast<void*>(transfer.get()));
  if (!set) return fail(set.error());
  if (curl_multi_add_handle(transfer->multi, easy) != CURLM_OK)
    return fail("Transport Failed: the HTTP library could not start a transfer");
  return transfer;
}

std::optional<std::string> find_header(
    const std::vector<std::pair<std::string, std::string>>& headers, std::string_view name) {
  for (const auto& [header_name, value] : headers) {
    if (equals_ignoring_ascii_case(header_name, name)) return value;
  }
  return std::nullopt;
}

// A redirect target, which may be relative, as a whole URL.
Result<std::string> resolve_reference(const std::string& base, const std::string& reference) {
  CURLU* url = curl_url();
  if (url == nullptr) return fail("Bad Url: cannot read " + replace_invalid_utf8(reference));
  CURLUcode code = curl_url_set(url, CURLUPART_URL, base.c_str(), 0);
  if (code == CURLUE_OK) code = curl_url_set(url, CURLUPART_URL, reference.c_str(), 0);
  char* whole = nullptr;
  if (code == CURLUE_OK) code = curl_url_get(url, CURLUPART_URL, &whole, 0);
  std::string result = whole != nullptr ? whole : "";
  curl_free(whole);
  curl_url_cleanup(url);
  if (code != CURLUE_OK)
    return fail(std::string("Bad Url: ") + curl_url_strerror(code) + ": " +
                replace_invalid_utf8(reference));
  return result;
}

bool is_loopback_host(std::string host) {
  if (equals_ignoring_ascii_case(host, "localhost")) return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  in6_addr v6{};
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 &&
         std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

}  // namespace

Result<void> check_transport_allowed(std::string_view url) {
  if (Result<void> started = initialise_library_once(); !started) return started;
  std::string text(url);
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return fail("Bad Url: cannot read " + text);
  CURLUcode code = curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0);
  char* scheme = nullptr;
  char* host = nullptr;
  if (code == CURLUE_OK) code = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
  if (code == CURLUE_OK) code = curl_url_get(parsed, CURLUPART_HOST, &host, 0);
  std::string scheme_text = scheme != nullptr ? scheme : "";
  std::string host_text = host != nullptr ? host : "";
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(parsed);

  if (code != CURLUE_OK)
    return fail(std::string("Bad Url: ") + curl_url_strerror(code) + ": " + text);
  if (scheme_text == "https") return {};
  if (scheme_text != "http") return fail("Bad Url: only https addresses are accepted: " + text);
  if (is_loopback_host(host_text)) return {};
  return fail("Insecure Url: " + text +
              " uses plain http, which is only accepted for this computer (localhost, "
              "127.0.0.0/8, ::1); use https");
}

HttpResponse::HttpResponse() = default;
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const {
  return transfer_->status;
}

const std::string& HttpResponse::url() const {
  return transfer_->url;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  return find_header(transfer_->headers, name);
}

bool HttpResponse::timed_out() const {
  return transfer_->timed_out;
}

Result<size_t> HttpResponse::read(char* buffer, size_t capacity) {
  Transfer& transfer = *transfer_;
  if (transfer.read_error) return fail(*transfer.read_error);
  if (!transfer.has_pending()) {
    transfer.pending.clear();
    transfer.pending_offset = 0;
    if (transfer.paused) {
      // Hands over the piece the library held back; it may arrive within this call.
      transfer.paused = false;
      if (CURLcode code = curl_easy_pause(transfer.easy, CURLPAUSE_CONT); code != CURLE_OK) {
        transfer.read_error = std::string("Transport Failed: ") + curl_easy_strerror(code);
        return fail(*transfer.read_error);
      }
    }
    if (!transfer.has_pending() && !transfer.done) {
      Result<void> waited = pump(transfer, [&] { return transfer.has_pending(); });
      if (!waited) {
        transfer.read_error = waited.error();
        return fail(waited.error());
      }
    }
    if (!transfer.has_pending()) {
      if (transfer.result == CURLE_OK) return size_t{0};
      transfer.read_error = transport_error_text(transfer);
      return fail(*transfer.read_error);
    }
  }
  size_t count = std::min(capacity, transfer.pending.size() - transfer.pending_offset);
  std::memcpy(buffer, transfer.pending.data() + transfer.pending_offset, count);
  transfer.pending_offset += count;
  return count;
}

HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}

Result<HttpResponse> HttpClient::get(std::string_view url) const {
  // URLs of redirects are the server's bytes: the texts leave in the display form.
  auto failed = [](const std::string& text) { return fail(replace_invalid_utf8(text)); };
  if (Result<void> started = initialise_library_once(); !started) return failed(started.error());
  const std::string first_url(url);
  std::string current = first_url;
  std::optional<Clock::time_point> deadline;
  if (settings_.overall_timeout) deadline = Clock::now() + *settings_.overall_timeout;
  for (int redirects = 0;; ++redirects) {
    std::string redirected_from = redirects > 0 ? " (redirected from " + first_url + ")" : "";
    if (Result<void> allowed = check_transport_allowed(current); !allowed)
      return failed(allowed.error() + redirected_from);

    Result<std::unique_ptr<Transfer>> started = start_transfer(current, settings_, deadline);
    if (!started) return failed(started.error());
    std::unique_ptr<Transfer> transfer = std::move(started.value());
    Result<void> answered =
        pump(*transfer, [&] { return transfer->headers_done || transfer->body_started; });
    // The overall limit after the final status line: the answer had begun, and its reader
    // meets the limit. Before it, or on any other failure, there is no answer.
    bool cut_in_headers = !answered && transfer->overall_expired && transfer->final_status_line;
    if (!answered && !cut_in_headers) return failed(answered.error() + redirected_from);
    if (cut_in_headers) transfer->read_error = answered.error();
    if (transfer->done && transfer->result != CURLE_OK && !transfer->body_started)
      return failed(transport_error_text(*transfer) + redirected_from);
    // A connection that closed before the blank line ending the headers gave no response at
    // all, whatever the library made of the part that came.
    if (transfer->done && !transfer->headers_done && !transfer->body_started) {
      return failed(
          "Connection Broken: the connection closed before the end of the response "
          "headers" +
          redirected_from);
    }

    long status = 0;
    if (CURLcode code = curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        code != CURLE_OK) {
      return failed(std::string("Bad Response: no status: ") + curl_easy_strerror(code) +
                    redirected_from);
    }
    std::optional<std::string> location = find_header(transfer->headers, "Location");
    if (!cut_in_headers && status >= 300 && status < 400 && status != 304 && location &&
        !location->empty()) {
      if (redirects >= settings_.max_redirects) {
        return failed("Too Many Redirects: Maximum (" + std::to_string(settings_.max_redirects) +
                      ") redirects followed" + redirected_from);
      }
      Result<std::string> target = resolve_reference(current, *location);
      if (!target) return failed(target.error() + redirected_from);
      current = std::move(target.value());
      continue;
    }
    if (status >= 400)
      return failed(current + ": status code " + std::to_string(status) + redirected_from);

    transfer->status = static_cast<int>(status);
    HttpResponse response;
    response.transfer_ = std::move(transfer);
    return response;
  }
}

}  // namespace vellomar::platform
