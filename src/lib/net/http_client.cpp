/*
 * Runs one HTTPS request on a curl easy handle and turns the result into an Outcome. perform
 * resets the state of the last run, compares hosts, sets the options and blocks in
 * curl_easy_perform. Meanwhile curl calls back into the static functions, which vet addresses,
 * collect the head, hand on body pieces and let the caller stop. Those functions record why they
 * aborted in stopped_ and peer_refused_, because curl's own code would show just a generic error.
 */
#include "lib/net/http_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/ascii.hpp"
#include "lib/net/guards.hpp"
#include "lib/text.hpp"

namespace ovd::net {
namespace {

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append returns the head of the list, which for a non-empty list is the pointer
// already owned. Ownership is therefore released before reset; otherwise reset would free the list
// that was just extended. A null result leaves the old list intact and still owned.
void append(Slist& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list.get(), line.c_str());
  if (next) {
    (void)list.release();
    list.reset(next);
  }
}

// Each Exchange constructor calls this, possibly from several threads at once; call_once makes the
// later ones wait until curl is ready.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // With CURLOPT_NOSIGNAL (needed on worker threads) curl no longer masks
    // SIGPIPE, and TLS writes to a peer that went away would raise it and end
    // the program; a failed write must only fail that exchange.
    std::signal(SIGPIPE, SIG_IGN);
  });
}

// curl's own reading of the href's host, lower case; nullopt when curl cannot parse it.
std::optional<std::string> curl_host(const std::string& href) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> out;
  if (curl_url_set(u, CURLUPART_URL, href.c_str(), 0) == CURLUE_OK) {
    char* host = nullptr;
    // The host string is allocated by curl, so a lower-case copy is taken before curl_free.
    // curl_free accepts null, which covers a failed get.
    if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) out = ascii::lower(host);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return out;
}

}  // namespace

bool TransportOptions::names_test_host(std::string_view host) const {
  const auto h = ascii::lower(host);
  for (const auto& t : trusted_test_hosts)
    if (ascii::lower(t) == h) return true;
  return false;
}

#if defined(OVD_TEST_HOOKS)
// Entries are split at commas and trimmed of spaces, and empty ones are skipped. Every host named
// in an entry also joins trusted_test_hosts.
TransportOptions parse_test_resolve(std::string_view text, std::string ca_file) {
  TransportOptions o;
  o.ca_file = std::move(ca_file);
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string entry(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    if (entry.empty()) continue;
    if (entry.rfind("allowed:", 0) == 0) {
      for (const auto& h : allowed_hosts()) {
        o.connect_to.push_back(h + "::127.0.0.1:" + entry.substr(8));
        o.trusted_test_hosts.push_back(h);
      }
      continue;
    }
    std::size_t colons = 0;
    for (char c : entry) colons += c == ':';
    (colons >= 3 ? o.connect_to : o.resolve).push_back(entry);
    o.trusted_test_hosts.push_back(entry.substr(0, entry.find(':')));
  }
  return o;
}
#endif

// The options are built once, on the first call; a later change to the environment has no effect.
const TransportOptions& transport_options() {
#if defined(OVD_TEST_HOOKS)
  static const TransportOptions kOptions = [] {
    const char* resolve = std::getenv("OVD_TEST_RESOLVE");
    const char* ca = std::getenv("OVD_TEST_CA_FILE");
    return parse_test_resolve(resolve ? resolve : "", ca ? ca : "");
  }();
#else
  static const TransportOptions kOptions;
#endif
  return kOptions;
}

Exchange::Exchange() {
  global_init();
  curl_ = curl_easy_init();
}

Exchange::~Exchange() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// curl calls this once per header line, including the status line and the blank line that ends a
// head. The data has no terminating zero, hence the explicit length. A return value other than
// size * count would abort the transfer, so skipped lines also report their full size.
std::size_t Exchange::on_header(char* data, std::size_t size, std::size_t count, void* p) {
  auto* self = static_cast<Exchange*>(p);
  std::string_view line(data, size * count);
  if (self->head_received_) return size * count;  // trailers are not response headers
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (an interim 1xx one came before): start over.
    self->head_ = ResponseHead{};
    auto sp = line.find(' ');
    // For "HTTP/1.1 200 OK" the space is at index 8 and the three characters after it give 200. A
    // line without a space leaves the status at 0.
    if (sp != std::string_view::npos) self->head_.status = std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    return size * count;
  }
  if (line.empty()) {
    // A blank line after an interim status such as 100 does not count as the final head; the next
    // status line then replaces what was collected. From 200 upwards the head is final and on_head
    // runs once, before the body.
    if (self->head_.status >= 200 && !self->head_received_) {
      self->head_received_ = true;
      if (self->callbacks_->on_head) self->callbacks_->on_head(self->head_);
    }
    return size * count;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return size * count;  // folded or malformed: skipped
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  self->head_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return size * count;
}

// Returning 0 for a non-empty piece makes curl abort with a write error; stopped_ lets perform
// report that as kStopped instead of a failure. Without on_data the body is read and discarded.
std::size_t Exchange::on_write(char* data, std::size_t size, std::size_t count, void* p) {
  auto* self = static_cast<Exchange*>(p);
  if (self->callbacks_->on_data && !self->callbacks_->on_data(std::string_view(data, size * count))) {
    self->stopped_ = true;
    return 0;
  }
  return size * count;
}

// A non-zero return aborts the transfer. A refused peer is checked first, so on_tick is not asked
// again and the outcome stays kPeerRefused.
int Exchange::on_progress(void* p, long long, long long, long long, long long) {
  auto* self = static_cast<Exchange*>(p);
  if (self->peer_refused_) return 1;  // curl may have other addresses to try: none is
  if (self->callbacks_->on_tick && !self->callbacks_->on_tick()) {
    self->stopped_ = true;
    return 1;
  }
  return 0;
}

// Replaces curl's own socket creation, which gives the caller a say on the resolved address rather
// than on the host name. Without accept_peer no address is checked.
int Exchange::on_open_socket(void* p, int, void* a) {
  auto* self = static_cast<Exchange*>(p);
  const auto* address = static_cast<const curl_sockaddr*>(a);
  if (self->callbacks_->accept_peer) {
    // The check comes before the socket exists, so a refused address never
    // sees a connection attempt, open port or not. After one refusal every
    // further address is refused too: the exchange is over.
    char ip[INET6_ADDRSTRLEN] = {};
    const void* bytes = nullptr;
    if (address->family == AF_INET) bytes = &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr;
    else if (address->family == AF_INET6) bytes = &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr;
    // Families other than IPv4 and IPv6 leave bytes null, so an address that cannot be written as
    // text is refused without asking accept_peer.
    const bool named = bytes && ::inet_ntop(address->family, bytes, ip, sizeof ip);
    if (self->peer_refused_ || !named || !self->callbacks_->accept_peer(ip)) {
      self->peer_refused_ = true;
      return CURL_SOCKET_BAD;
    }
  }
  // SOCK_CLOEXEC keeps the connection from being inherited by a program this process executes.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// curl works out this target even though it is told not to follow redirects. The string belongs to
// the handle, so the caller gets a copy.
std::optional<std::string> Exchange::redirect_url() const {
  char* target = nullptr;
  if (curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target)
    return std::string(target);
  return std::nullopt;
}

Exchange::Outcome Exchange::perform(const Url& url, std::string_view method,
                                    const std::map<std::string, std::string>& headers,
                                    const std::optional<std::string>& body, const TransportOptions& options,
                                    const Callbacks& callbacks, std::optional<std::chrono::milliseconds> timeout) {
  // An Exchange can perform several requests in turn, so results of the previous one are cleared
  // first.
  head_ = ResponseHead{};
  head_received_ = stopped_ = peer_refused_ = false;
  description_.clear();
  error_buffer_[0] = '\0';
  callbacks_ = &callbacks;
  CURL* c = static_cast<CURL*>(curl_);
  if (!c) {
    description_ = "could not create an HTTP client";
    return Outcome::kFailed;
  }
  const std::string href = url.href();
  const auto curl_view = curl_host(href);
  if (!curl_view) {
    description_ = "invalid URL";
    return Outcome::kFailed;
  }
  // Compared before any option is set: if the two parsers disagree on the host, a guard that
  // judged the URL by one would not cover the connection made by the other.
  if (*curl_view != ascii::lower(url.host().value_or(""))) return Outcome::kHostMismatch;

  curl_easy_setopt(c, CURLOPT_URL, href.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer_);
  // This sets just the method word. curl copies string options, so the temporary may die at the
  // end of the statement.
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, std::string(method).c_str());
  // Must come before the body options: HTTPGET switches the handle to a request without a body,
  // and would undo POSTFIELDS if set after it.
  if (method == "GET") curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  if (body) {
    // POSTFIELDS with an explicit size: the body is sent from memory, and an
    // empty one as Content-Length 0; without a body nothing is ever read.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    // curl keeps this pointer without copying, so the caller's body must stay alive and unchanged
    // until curl_easy_perform returns.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
  }
  Slist header_list;
  bool has_accept = false, has_expect = false, has_content_type = false;
  for (const auto& [name, value] : headers) {
    const auto l = ascii::lower(name);
    has_accept |= l == "accept";
    has_expect |= l == "expect";
    has_content_type |= l == "content-type";
    // "Name;" is curl's form for a header with an empty value ("Name:" would remove it).
    append(header_list, value.empty() ? name + ";" : name + ": " + value);
  }
  // The command adds no header of its own: curl's defaults are removed.
  if (!has_accept) append(header_list, "Accept:");
  if (!has_expect) append(header_list, "Expect:");
  // curl adds a form Content-Type of its own when POSTFIELDS is set, so the removal is needed just
  // when there is a body.
  if (!has_content_type && body) append(header_list, "Content-Type:");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());

  Slist resolve, connect_to;
  for (const auto& e : options.resolve) append(resolve, e);
  for (const auto& e : options.connect_to) append(connect_to, e);
  curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.get());
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());

  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Exchange::on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Exchange::on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  // Progress reporting is off by default in curl; without this line on_progress would not run and
  // on_tick could not stop a waiting exchange.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Exchange::on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &Exchange::on_open_socket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, this);
  // For curl 0 means no time limit, so a timeout of zero or less is raised to 1 ms, and a missing
  // one becomes 0.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout ? static_cast<long>(std::max<long long>(timeout->count(), 1)) : 0L);

  const CURLcode code = curl_easy_perform(c);
  // The lists die with this call: curl must not keep pointers to them.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_RESOLVE, nullptr);
  curl_easy_setopt(c, CURLOPT_CONNECT_TO, nullptr);
  callbacks_ = nullptr;
  // The flags are read before the code, because a callback that aborts also makes curl return an
  // error. The refusal comes first as the more specific reason.
  if (peer_refused_) return Outcome::kPeerRefused;
  if (stopped_) return Outcome::kStopped;
  if (code == CURLE_OK) return Outcome::kCompleted;
  // curl does not fill the buffer for every error; the general text for the code stands in when it
  // is empty.
  description_ = error_buffer_[0] ? std::string(error_buffer_) : std::string(curl_easy_strerror(code));
  return Outcome::kFailed;
}

}  // namespace ovd::net
