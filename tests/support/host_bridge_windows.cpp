/*
 * Lets the Windows tests run Linux programs by sending one-line JSON requests over a loopback TCP
 * connection and reading back a line of numbers followed by raw bytes. Each public function opens
 * its own `Connection`, sends one request carrying the shared token, reads the answer and closes
 * the socket when the connection leaves scope. `run_host_program` reads an exit code and two
 * output lengths. `start_host_program` reads an id and the length of the first line.
 * `stop_host_program` reads a header only to wait for the acknowledgement.
 */
#include "support/host_bridge.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "platform/json.h"

namespace vellomar::testing {
namespace {

class Connection {
 public:
  Connection() {
    // The lambda runs once per process and its result is kept. A failed WSAStartup makes every
    // later connection throw the same error as a missing variable.
    static const bool started = [] {
      WSADATA data;
      return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    const char* bridge = std::getenv("VELLOMAR_HOST_BRIDGE");
    if (!started || bridge == nullptr) {
      throw std::runtime_error("VELLOMAR_HOST_BRIDGE is not set: run through host_bridge.py");
    }
    // The variable holds "port:token", for example "5123:abc": atoi reads 5123 from the leading
    // digits and the token is "abc". Without a ':', find gives npos, npos + 1 wraps to 0, and the
    // whole text becomes the token.
    std::string text(bridge);
    token_ = text.substr(text.find(':') + 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::atoi(text.c_str())));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET ||
        ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot reach host_bridge.py");
    }
  }
  ~Connection() { ::closesocket(socket_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void send_request(platform::JsonValue request) {
    // The token is appended as the request's last member, after "op" and the operation's own
    // members.
    request.members.emplace_back("token", platform::JsonValue::make_string(token_));
    std::string line = platform::to_pretty_json(request);
    // A JSON string cannot hold a raw line feed, so only the layout's line breaks are replaced.
    // The request then travels as a single line ended by the one '\n' below.
    for (char& c : line) {
      if (c == '\n') c = ' ';
    }
    line.push_back('\n');
    // send may take only part of the buffer, so the loop resends the rest. A return of 0 or less
    // throws.
    for (size_t sent = 0; sent < line.size();) {
      int count = ::send(socket_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
      if (count <= 0) throw std::runtime_error("host_bridge.py went away");
      sent += static_cast<size_t>(count);
    }
  }

  // The header line of numbers, then `length` bytes.
  std::vector<long long> read_numbers() {
    // The header is read one byte at a time, so no byte of the data that follows is taken. Parsing
    // stops at the first token that is not a number: "0 12 3" gives {0, 12, 3}.
    std::string line;
    char c;
    while (read_exactly(&c, 1), c != '\n')
      line.push_back(c);
    std::istringstream numbers(line);
    std::vector<long long> values;
    for (long long value; numbers >> value;)
      values.push_back(value);
    return values;
  }
  std::string read_bytes(size_t length) {
    std::string bytes(length, '\0');
    read_exactly(bytes.data(), length);
    return bytes;
  }

 private:
  // recv returning 0 (the peer closed) or an error throws, so a short answer never yields a partly
  // filled buffer.
  void read_exactly(char* buffer, size_t length) {
    while (length > 0) {
      int count = ::recv(socket_, buffer, static_cast<int>(length), 0);
      if (count <= 0) throw std::runtime_error("host_bridge.py went away");
      buffer += count;
      length -= static_cast<size_t>(count);
    }
  }

  SOCKET socket_ = INVALID_SOCKET;
  std::string token_;
};

platform::JsonValue request(const char* op) {
  platform::JsonValue object = platform::JsonValue::make_object();
  object.members.emplace_back("op", platform::JsonValue::make_string(op));
  return object;
}

platform::JsonValue string_array(const std::vector<std::string>& texts) {
  platform::JsonValue array = platform::JsonValue::make_array();
  for (const std::string& text : texts)
    array.elements.push_back(platform::JsonValue::make_string(text));
  return array;
}

}  // namespace

ProgramRun run_host_program(const std::vector<std::string>& argv, const std::string& cwd) {
  platform::JsonValue run = request("run");
  run.members.emplace_back("argv", string_array(argv));
  run.members.emplace_back("cwd", platform::JsonValue::make_string(cwd));
  Connection connection;
  connection.send_request(std::move(run));
  std::vector<long long> header = connection.read_numbers();
  // The header is exit code, standard output length and standard error length, and the two outputs
  // follow in that order.
  if (header.size() != 3) throw std::runtime_error("bad answer from host_bridge.py");
  ProgramRun result;
  result.exit_code = static_cast<int>(header[0]);
  result.out = connection.read_bytes(static_cast<size_t>(header[1]));
  result.err = connection.read_bytes(static_cast<size_t>(header[2]));
  return result;
}

HostProgram start_host_program(const std::vector<std::string>& argv) {
  platform::JsonValue start = request("start");
  start.members.emplace_back("argv", string_array(argv));
  Connection connection;
  connection.send_request(std::move(start));
  std::vector<long long> header = connection.read_numbers();
  if (header.size() != 2) throw std::runtime_error("bad answer from host_bridge.py");
  // The bytes after the header are the program's first line, whose length is the second number.
  return HostProgram{static_cast<int>(header[0]),
                     connection.read_bytes(static_cast<size_t>(header[1]))};
}

void stop_host_program(int id) {
  platform::JsonValue stop = request("stop");
  stop.members.emplace_back("id", platform::JsonValue::make_unsigned(static_cast<uint64_t>(id)));
  Connection connection;
  connection.send_request(std::move(stop));
  // The numbers are not used: reading them only makes this wait until the bridge answers that the
  // program has ended.
  connection.read_numbers();
}

}  // namespace vellomar::testing
