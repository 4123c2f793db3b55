#include "support/test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#if defined(_WIN32)
#include "support/host_bridge.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/json.h"

namespace vellomar::testing {
namespace {

using platform::JsonValue;

JsonValue route_json(const ServedRoute& route) {
  JsonValue object = JsonValue::make_object();
  auto add = [&](const char* name, JsonValue value) {
    object.members.emplace_back(name, std::move(value));
  };
  auto number = [](double value) {
    JsonValue node;
    node.kind = JsonValue::Kind::Float;
    node.floating = value;
    return node;
  };
  add("status", JsonValue::make_unsigned(static_cast<uint64_t>(route.status)));
  if (route.body_file.empty()) {
    add("body", JsonValue::make_string(route.body));
  } else {
    add("body_file", JsonValue::make_string(host_path(route.body_file)));
  }
  if (!route.location.empty()) add("location", JsonValue::make_string(route.location));
  add("framing", JsonValue::make_string(route.framing));
  if (route.content_length) add("content_length", JsonValue::make_string(*route.content_length));
  if (route.chunk_size > 0) add("chunk_size", JsonValue::make_unsigned(route.chunk_size));
  if (route.delay > 0) add("delay", number(route.delay));
  if (route.delay_after > 0) add("delay_after", JsonValue::make_unsigned(route.delay_after));
  if (route.stall_headers > 0) add("stall_headers", number(route.stall_headers));
  if (route.stall_after) add("stall_after", JsonValue::make_unsigned(*route.stall_after));
  if (route.drop_after) add("drop_after", JsonValue::make_unsigned(*route.drop_after));
  if (route.hold_after) add("hold_after", JsonValue::make_unsigned(*route.hold_after));
  if (route.raw_head) add("raw_head", JsonValue::make_string(*route.raw_head));
  if (route.repeat) {
    add("repeat", JsonValue::make_string(*route.repeat));
    add("repeat_every", number(route.repeat_every));
    add("repeat_for", number(route.repeat_for));
  }
  if (!route.endless_tail.empty()) add("endless_tail", JsonValue::make_string(route.endless_tail));
  return object;
}

std::filesystem::path python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

void run_openssl(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  ProgramRun run = run_program("/usr/bin/openssl", args, {.working_dir = folder});
  if (run.exit_code != 0) throw std::runtime_error("openssl failed: " + run.err);
}

}  // namespace

TestServer::TestServer(std::vector<ServedRoute> routes, std::optional<TlsFiles> tls)
    : tls_(tls.has_value()) {
  JsonValue config = JsonValue::make_object();
  JsonValue route_map = JsonValue::make_object();
  for (const ServedRoute& route : routes)
    route_map.members.emplace_back(route.path, route_json(route));
  config.members.emplace_back("routes", std::move(route_map));
  config.members.emplace_back("log", JsonValue::make_string(host_path(dir_ / "requests.log")));
  config.members.emplace_back("release_file", JsonValue::make_string(host_path(dir_ / "released")));
  if (tls) {
    JsonValue files = JsonValue::make_object();
    files.members.emplace_back("cert", JsonValue::make_string(host_path(tls->certificate)));
    files.members.emplace_back("key", JsonValue::make_string(host_path(tls->key)));
    config.members.emplace_back("tls", std::move(files));
  }
  write_text(dir_ / "config.json", platform::to_pretty_json(config));

#if defined(_WIN32)
  // Under Wine the server is started by host_bridge.py, as Wine cannot run it with a pipe.
  HostProgram server = start_host_program(
      {python().string(),
       host_path(std::filesystem::path(VELLOMAR_TESTS_DIR) / "support" / "test_server.py"),
       host_path(dir_ / "config.json")});
  pid_ = server.id;
  port_ = std::atoi(server.first_line.c_str());
  if (port_ <= 0) {
    stop_host_program(pid_);
    throw std::runtime_error("the test server did not start");
  }
}

TestServer::~TestServer() {
  stop_host_program(pid_);
}
#else
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::string program = python().string();
  std::string script = std::string(VELLOMAR_TESTS_DIR) + "/support/test_server.py";
  std::string config_path = (dir_ / "config.json").string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    char* argv[] = {program.data(), script.data(), config_path.data(), nullptr};
    ::execvp(argv[0], argv);
    _exit(127);
  }
  ::close(out[1]);
  std::string line;
  pollfd stream{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos) {
    if (::poll(&stream, 1, 10000) <= 0) break;
    char buffer[64];
    ssize_t count = ::read(out[0], buffer, sizeof buffer);
    if (count <= 0) break;
    line.append(buffer, static_cast<size_t>(count));
  }
  ::close(out[0]);
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("the test server did not start");
  }
}

TestServer::~TestServer() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}
#endif

std::string TestServer::url(std::string_view path) const {
#if defined(_WIN32)
  // The Schannel build checks a certificate's host names only, not its IP addresses.
  const char* host = tls_ ? "localhost" : "127.0.0.1";
#else
  const char* host = "127.0.0.1";
#endif
  return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_) +
         std::string(path);
}

std::optional<std::string> TestServer::Request::header(std::string_view name) const {
  for (const auto& [header_name, value] : headers) {
    if (header_name.size() == name.size() &&
        std::equal(name.begin(), name.end(), header_name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return value;
    }
  }
  return std::nullopt;
}

void TestServer::release_held() const {
  write_text(dir_ / "released", "");
}

std::vector<TestServer::Request> TestServer::requests() const {
  std::vector<Request> requests;
  if (!std::filesystem::exists(dir_ / "requests.log")) return requests;
  std::string log = read_text(dir_ / "requests.log");
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    Result<JsonValue> entry =
        platform::parse_json(std::string_view(log).substr(start, end - start));
    start = end + 1;
    if (!entry) continue;
    Request request;
    for (const auto& [name, value] : entry->members) {
      if (name == "path") request.path = value.text;
      if (name != "headers") continue;
      for (const JsonValue& pair : value.elements)
        request.headers.emplace_back(pair.elements[0].text, pair.elements[1].text);
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

const TestCertificates& test_certificates() {
  static TempDir folder;
  static const TestCertificates certificates = [] {
    const std::filesystem::path& dir = folder.path();
    const std::vector<std::string> new_key = {"-newkey", "ec", "-pkeyopt",
                                              "ec_paramgen_curve:prime256v1", "-nodes"};
    auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
      args.insert(args.end(), more.begin(), more.end());
      return args;
    };
    run_openssl(dir, with({"req", "-x509", "-new"},
                          with(new_key, {"-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                                         "-subj", "/CN=Vellomar Test CA", "-addext",
                                         "basicConstraints=critical,CA:TRUE", "-addext",
                                         "keyUsage=critical,keyCertSign,cRLSign"})));
    auto signed_by_ca = [&](const std::string& name, const std::string& alt_names) {
      write_text(dir / (name + ".ext"), "subjectAltName=" + alt_names +
                                            "\nbasicConstraints=CA:FALSE\n"
                                            "extendedKeyUsage=serverAuth\n");
      run_openssl(
          dir, with({"req", "-new"}, with(new_key, {"-keyout", name + ".key", "-out", name + ".csr",
                                                    "-subj", "/CN=Vellomar test server"})));
      run_openssl(
          dir, {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext"});
      return TlsFiles{dir / (name + ".pem"), dir / (name + ".key")};
    };
    TestCertificates made;
    made.ca_pem = dir / "ca.pem";
    made.server = signed_by_ca("server", "IP:127.0.0.1,DNS:localhost");
    made.wrong_name = signed_by_ca("wrong_name", "DNS:elsewhere.invalid");
    run_openssl(dir, with({"req", "-x509", "-new"},
                          with(new_key, {"-keyout", "self.key", "-out", "self.pem", "-days", "2",
                                         "-subj", "/CN=127.0.0.1", "-addext",
                                         "subjectAltName=IP:127.0.0.1,DNS:localhost"})));
    made.self_signed = TlsFiles{dir / "self.pem", dir / "self.key"};
    return made;
  }();
  return certificates;
}

std::vector<ServedRoute> redirect_chain(const std::string& prefix, int length,
                                        const std::string& target) {
  std::vector<ServedRoute> routes;
  for (int i = length; i >= 1; --i) {
    ServedRoute hop;
    hop.path = prefix + std::to_string(i);
    hop.status = 302;
    hop.location = i == 1 ? target : prefix + std::to_string(i - 1);
    hop.body = "moved";
    routes.push_back(std::move(hop));
  }
  return routes;
}

}  // namespace vellomar::testing
