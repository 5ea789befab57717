#include "https_standin.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "lib/net/guards.hpp"

namespace ovd::testing {
namespace {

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

HttpsStandin::HttpsStandin(int port) {
  const auto& tls = TestTls::instance();
  server_ = std::make_unique<httplib::SSLServer>(tls.cert_file.c_str(), tls.key_file.c_str());
  if (!server_->is_valid()) throw std::runtime_error("stand-in TLS set-up failed");
  // A body-less POST carries no length; do not wait long for a body.
  server_->set_read_timeout(1, 0);
  server_->set_tcp_nodelay(true);  // no 40 ms delayed-ACK stalls on loopback
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    LoggedRequest r;
    r.method = req.method;
    r.path = req.target;
    for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
    std::lock_guard lock(log_mutex_);
    log_.push_back(std::move(r));
    return httplib::Server::HandlerResponse::Unhandled;
  });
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

bool HttpsStandin::wait(std::chrono::milliseconds d) const {
  const auto end = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < end) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !stopping_;
}

void serve_pieces(const HttpsStandin& standin, httplib::Response& res, std::vector<Piece> pieces,
                  const std::string& content_type, bool reset_at_end) {
  res.set_chunked_content_provider(content_type, [&standin, pieces = std::move(pieces), reset_at_end](
                                                     std::size_t, httplib::DataSink& sink) {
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
