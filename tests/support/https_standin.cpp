#include "https_standin.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "lib/net/guards.hpp"

namespace ovd::testing {
namespace {

// The TLS session of the connection this thread serves: cpp-httplib runs a
// connection's handshake and its handlers on one worker thread, one
// connection at a time, and hands handlers no session of their own.
thread_local SSL* current_session = nullptr;

void note_session(const SSL* ssl, int where, int) {
  if (where & SSL_CB_HANDSHAKE_DONE) current_session = const_cast<SSL*>(ssl);
}

void run(const std::string& command) {
  // Only our own temp paths and fixed words reach the shell.
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

const TestTls& TestTls::instance() {
  static const TestTls tls = [] {
    char tmpl[] = "/tmp/ovd-test-tls-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    TestTls t;
    t.dir = tmpl;
    t.ca_file = t.dir + "/ca.pem";
    t.cert_file = t.dir + "/server.pem";
    t.key_file = t.dir + "/server.key";
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("openssl req -x509 " + ec + " -keyout " + t.dir + "/ca.key -out " + t.ca_file +
        " -days 2 -subj /CN=ovd-test-ca -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign");
    run("openssl req " + ec + " -keyout " + t.key_file + " -out " + t.dir + "/server.csr -subj /CN=ovd-standin");
    std::string san = "subjectAltName=IP:127.0.0.1";
    for (const auto& h : net::allowed_hosts()) san += ",DNS:" + h;
    for (const auto& h : kStandinPublicNames) san += ",DNS:" + h;
    {
      std::ofstream ext(t.dir + "/ext.cnf");
      ext << san << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    }
    run("openssl x509 -req -in " + t.dir + "/server.csr -CA " + t.ca_file + " -CAkey " + t.dir +
        "/ca.key -CAcreateserial -out " + t.cert_file + " -days 2 -extfile " + t.dir + "/ext.cnf");
    // The throwaway CA lives as long as this process.
    static const std::string* dir = new std::string(t.dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    });
    return t;
  }();
  return tls;
}

HttpsStandin::HttpsStandin(int port, RequestLog logging) {
  // A write to a client that went away fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  const auto& tls = TestTls::instance();
  server_ = std::make_unique<httplib::SSLServer>(tls.cert_file.c_str(), tls.key_file.c_str());
  if (!server_->is_valid()) throw std::runtime_error("stand-in TLS set-up failed");
  SSL_CTX_set_info_callback(server_->ssl_context(), note_session);
  // A body-less POST carries no length; do not wait long for a body.
  server_->set_read_timeout(1, 0);
  server_->set_tcp_nodelay(true);  // no 40 ms delayed-ACK stalls on loopback
  // An idle keep-alive connection holds up stopping for this long.
  server_->set_keep_alive_timeout(1);
  // Each connection holds a worker while it is open: held and streamed
  // answers must not starve the others.
  server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
  if (logging == RequestLog::kOnArrival) {
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      log(req);
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  if (port > 0) port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  else port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("stand-in bind failed");
}

void HttpsStandin::start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsStandin::~HttpsStandin() {
  // httplib closes the bound socket only when it stops a running server.
  if (!thread_.joinable()) start();
  stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::vector<LoggedRequest> HttpsStandin::requests() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

void HttpsStandin::clear_requests() {
  std::lock_guard lock(log_mutex_);
  log_.clear();
}

void HttpsStandin::log(const httplib::Request& req) {
  LoggedRequest r{std::chrono::system_clock::now(), req.method, req.target, req.headers, req.body};
  // cpp-httplib files the connection's ends among the headers; no client sent them.
  for (const char* own : {"LOCAL_ADDR", "LOCAL_PORT", "REMOTE_ADDR", "REMOTE_PORT"}) r.headers.erase(own);
  std::lock_guard lock(log_mutex_);
  log_.push_back(std::move(r));
}

std::string HttpsStandin::url(const std::string& host, const std::string& path) const {
  return "https://" + host + ":" + std::to_string(port_) + path;
}

net::TransportOptions HttpsStandin::options(const std::vector<std::string>& hosts) const {
  net::TransportOptions o;
  for (const auto& h : hosts) {
    o.resolve.push_back(h + ":" + std::to_string(port_) + ":127.0.0.1");
    o.trusted_test_hosts.push_back(h);
  }
  o.ca_file = TestTls::instance().ca_file;
  return o;
}

int unused_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

bool HttpsStandin::wait(std::chrono::milliseconds d, const std::function<bool()>& give_up) const {
  const auto end = std::chrono::steady_clock::now() + d;
  auto over = [&] { return stopping_ || (give_up && give_up()); };
  while (std::chrono::steady_clock::now() < end) {
    if (over()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !over();
}

int HttpsStandin::connection_socket(const httplib::Request& req) const {
  // The connection is open while its handler runs, so exactly one socket of
  // this process has these two ends.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0') continue;
    struct stat st {};
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof local;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port_)
      continue;
    len = sizeof peer;
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0 ||
        ntohs(peer.sin_port) != req.remote_port)
      continue;
    char addr[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &peer.sin_addr, addr, sizeof addr) && req.remote_addr == addr) {
      found = static_cast<int>(fd);
      break;
    }
  }
  closedir(dir);
  return found;
}

void HttpsStandin::drop_connection(const httplib::Request& req) const {
  // shutdown, not close: the descriptor stays cpp-httplib's to close.
  if (int fd = connection_socket(req); fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool HttpsStandin::hold(int fd, const std::function<bool()>& give_up) const {
  for (;;) {
    if (fd >= 0) {
      pollfd p{fd, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
    }
    if (!wait(std::chrono::milliseconds(20), give_up)) return true;
  }
}

bool HttpsStandin::send_raw(const httplib::Request& req, std::string_view bytes) const {
  const int fd = connection_socket(req);
  SSL* ssl = current_session;
  if (fd < 0 || !ssl || SSL_get_fd(ssl) != fd) return false;
  bool sent = true;
  while (!bytes.empty() && sent) {
    const int n = SSL_write(ssl, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
    sent = n > 0;
    if (sent) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // close_notify, then the end of the stream: a body without a length is
  // complete, and cpp-httplib's answer afterwards fails to send.
  SSL_shutdown(ssl);
  ::shutdown(fd, SHUT_WR);
  return sent;
}

void serve_pieces(const HttpsStandin& standin, httplib::Response& res, std::vector<Piece> pieces,
                  const std::string& content_type, bool reset_at_end) {
  res.set_chunked_content_provider(
      content_type, [&standin, pieces = std::move(pieces), reset_at_end](std::size_t, httplib::DataSink& sink) {
        for (const auto& p : pieces) {
          if (!standin.wait(p.gap) || !sink.is_writable()) return false;
          if (!sink.write(p.bytes.data(), p.bytes.size())) return false;
        }
        if (reset_at_end) return false;  // no last chunk: the client sees a broken body
        sink.done();
        return true;
      });
}

void serve_silence(const HttpsStandin& standin, httplib::Response& res, const std::string& content_type) {
  res.set_chunked_content_provider(content_type, [&standin](std::size_t, httplib::DataSink& sink) {
    while (sink.is_writable() && standin.wait(std::chrono::milliseconds(20))) {
    }
    return false;
  });
}

}  // namespace ovd::testing
