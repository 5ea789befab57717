/*
 * Runs an HTTPS server that routes each request itself, and a plain-HTTP server on loopback
 * through which a test queues answers, seeds state and reads the log. A request enters through
 * handle, which picks a route, then takes mutex_ and either runs the route's handler there and
 * then or takes a queued answer out. That answer goes to play after the mutex is released, so
 * delays, hangs and streams leave the control port usable. Both servers share state_ under mutex_,
 * while epoch_ is an atomic that tells waiting answers to give up. The constructor binds the
 * control port and fills the routes; start must follow before either port is of use.
 */
#include "standin.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>

#include "billing.hpp"
#include "catalogue.hpp"
#include "chat.hpp"
#include "notifications.hpp"
#include "pages.hpp"
#include "shell.hpp"
#include "usage.hpp"

namespace ovd::standin {
namespace {

// The buffer holds eight hex digits and the terminator. Short values are padded, so 0x1a2b gives
// "00001a2b".
std::string random_tag() {
  std::random_device rd;
  char out[9];
  std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>(rd()));
  return out;
}

// Matches "/a/{x}/b" against a path; the {…} segments, percent-decoded, go
// to params.
bool match_pattern(std::string_view pattern, std::string_view path, std::vector<std::string>& params) {
  // The caller passes the same vector for route after route. Without this, "/a/{x}/b" tried on
  // "/a/1/c" would leave "1" behind for the next pattern.
  params.clear();
  // Each round takes one slash and one segment from both sides, and both must run out together. So
  // "/a" does not match "/a/": after the first round the pattern is empty while the path still
  // holds "/".
  while (!pattern.empty() || !path.empty()) {
    if (pattern.empty() || path.empty() || pattern.front() != '/' || path.front() != '/') return false;
    pattern.remove_prefix(1);
    path.remove_prefix(1);
    const auto p_end = std::min(pattern.find('/'), pattern.size());
    const auto s_end = std::min(path.find('/'), path.size());
    const auto p_seg = pattern.substr(0, p_end), s_seg = path.substr(0, s_end);
    // The name between the braces is not kept, so handlers read params by position. A bare "{}" is
    // compared as literal text.
    if (p_seg.size() > 2 && p_seg.front() == '{' && p_seg.back() == '}') {
      if (s_seg.empty()) return false;
      // Decoding comes after the split, so an encoded slash stays inside its parameter: "a%2Fb"
      // arrives as "a/b". The false leaves a plus sign as it is.
      params.push_back(httplib::detail::decode_url(std::string(s_seg), false));
    } else if (p_seg != s_seg) {
      return false;
    }
    pattern.remove_prefix(p_end);
    path.remove_prefix(s_end);
  }
  return true;
}

// Parsing runs with exceptions off, so a body that is not JSON, not an object or has no string
// "model" gives an empty name and the answer still plays.
std::string model_of(const httplib::Request& req) {
  const Json body = Json::parse(req.body, nullptr, false);
  return body.is_object() && body.value("model", Json()).is_string() ? body["model"].get<std::string>() : "";
}

// Dropping the weak mark makes W/"a" and "a" compare equal, as If-None-Match asks for.
std::string strip_weak(std::string tag) {
  while (!tag.empty() && tag.front() == ' ') tag.erase(0, 1);
  while (!tag.empty() && tag.back() == ' ') tag.pop_back();
  return tag.rfind("W/", 0) == 0 ? tag.substr(2) : tag;
}

// The answer's headers, last: the first mention of a name replaces what
// the stand-in set under it, later mentions add values, null removes.
void apply_headers(httplib::Response& res, const Answer& a) {
  // Names compare ignoring case, so X-A: 1 followed by x-a: 2 sends both values. Only the first
  // mention erases, so a null after a value takes nothing away.
  std::set<std::string, httplib::detail::ci> replaced;
  for (const auto& [name, value] : a.headers) {
    if (replaced.insert(name).second) res.headers.erase(name);
    if (value) res.headers.emplace(name, *value);
  }
}

// The "endpoint" member has the "METHOD role /path" form that the script snapshot uses for its
// keys, with "-" where the host has no role.
Json log_entry(const testing::LoggedRequest& r) {
  const auto target = split_target(r.path);
  const std::string host = r.headers.count("Host") ? r.headers.find("Host")->second : "";
  const std::string role = host_role(host);
  Json headers = Json::object();
  for (const auto& [name, value] : r.headers) {
    std::string key = name;
    // Lower-case keys give tests one spelling to look up. The cast to unsigned char matters
    // because tolower is undefined for negative values.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Repeated names read as one, joined as HTTP joins them.
    headers[key] = headers.contains(key) ? headers[key].get<std::string>() + ", " + value : value;
  }
  return {{"time_ms", std::chrono::duration_cast<std::chrono::milliseconds>(r.at.time_since_epoch()).count()},
          {"method", r.method},
          {"host", host},
          {"role", role},
          {"path", target.path},
          {"query", target.query},
          {"endpoint", r.method + " " + (role.empty() ? "-" : role) + " " + target.path},
          {"headers", headers},
          {"body", r.body}};
}

// Logged bodies may hold bytes that are not UTF-8, on which a plain dump throws. The replace
// handler writes a replacement character for them, so GET /requests still answers.
void control_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

// An empty body counts as {}, so POST /tokens without one issues tokens with the defaults.
Json control_body(const httplib::Request& req) {
  if (req.body.empty()) return Json::object();
  Json body = Json::parse(req.body, nullptr, false);
  if (body.is_discarded()) throw std::invalid_argument("the body is not JSON");
  return body;
}

}  // namespace

// True when the client already holds this version, which the caller answers with 304. For the list
// W/"a", "b" and the etag "b", the first piece becomes "a" and fails, the second loses its leading
// space and matches.
bool if_none_match(const httplib::Request& req, const std::string& etag) {
  if (!req.has_header("If-None-Match")) return false;
  const auto value = req.get_header_value("If-None-Match");
  std::size_t start = 0;
  // With no comma left, end is the value's size and start becomes one past it, which ends the loop
  // before substr could throw. For a value of 3 characters, end is 3 and start 4.
  while (start <= value.size()) {
    const auto end = std::min(value.find(',', start), value.size());
    const auto tag = strip_weak(value.substr(start, end - start));
    if (tag == "*" || tag == strip_weak(etag)) return true;
    start = end + 1;
  }
  return false;
}

Standin::Standin(Ports ports)
    : state_{Scripts{}, Account(random_tag()), Usage{}, Catalogue{}, ProxyTurns{}}, https_(ports.https, testing::RequestLog::kByHandlers) {
  // The order matters where two patterns fit one path, since handle takes the first match. The
  // list is complete before start and does not change afterwards, so handle reads it without the
  // lock.
  routes_ = account_routes();
  for (auto& r : chat_routes()) routes_.push_back(std::move(r));
  for (auto& r : usage_routes()) routes_.push_back(std::move(r));
  for (auto& r : shell_routes()) routes_.push_back(std::move(r));
  for (auto& r : notification_routes()) routes_.push_back(std::move(r));
  for (auto& r : billing_routes()) routes_.push_back(std::move(r));
  for (auto& r : catalogue_routes()) routes_.push_back(std::move(r));
  for (auto& r : public_page_routes()) routes_.push_back(std::move(r));
  auto& s = https_.server();
  // The catch-all patterns leave routing to handle, because httplib does not choose by Host. Its
  // Get handlers serve HEAD requests as well.
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  s.Get(".*", handler);
  s.Post(".*", handler);
  s.Put(".*", handler);
  s.Patch(".*", handler);
  s.Delete(".*", handler);
  s.Options(".*", handler);
  // One request per connection: no idle keep-alive holds up a stop.
  control_.set_keep_alive_max_count(1);
  // Binding here rather than in start makes control_port() valid as soon as the object exists.
  // Either way of binding leaves a negative number on failure, which the check below turns into an
  // exception.
  if (ports.control > 0) control_port_ = control_.bind_to_port("127.0.0.1", ports.control) ? ports.control : -1;
  else control_port_ = control_.bind_to_any_port("127.0.0.1");
  if (control_port_ <= 0) throw std::runtime_error("stand-in control port bind failed");
  register_control();
}

Standin::~Standin() {
  // Raised first, so that delayed, held and streaming answers see give_up turn true and end
  // instead of keeping the shutdown waiting.
  ++epoch_;
  control_.stop();
  // Destroying a joinable thread would terminate the process. The thread is not joinable if start
  // was never called.
  if (control_thread_.joinable()) control_thread_.join();
  // https_, the last member, stops first: no handler runs once the rest goes.
}

void Standin::start() {
  https_.start();
  // listen_after_bind blocks until the server stops, hence the thread. The wait below lets a
  // caller use the control port as soon as start returns.
  control_thread_ = std::thread([this] { control_.listen_after_bind(); });
  while (!control_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Standin::handle(const httplib::Request& req, httplib::Response& res) {
  // Logged before routing, so requests that end in a 404, a hang or a dropped connection show up
  // in GET /requests too.
  https_.log(req);
  // Read before any answer is chosen, so a reset from here on ends this request. If epoch is 4 and
  // a reset raises it to 5, give_up turns true, while requests that come later read 5 and go on.
  const auto epoch = epoch_.load();
  auto give_up = [this, epoch] { return epoch_.load() != epoch; };
  const auto role = host_role(req.get_header_value("Host"));
  // The atomic increment gives concurrent requests distinct numbers, starting at 1. A reset does
  // not start them again.
  Exchange x{req, res, role, split_target(req.target), {}, ++requests_, https_, give_up};
  // HEAD uses the GET routes and also the GET queues, so it can use up a play of an answer queued
  // for GET.
  const std::string method = req.method == "HEAD" ? "GET" : req.method;
  const Route* route = nullptr;
  std::vector<std::string> params;
  for (const auto& r : routes_) {
    if (r.method == method && r.role == x.role && match_pattern(r.pattern, x.target.path, params)) {
      route = &r;
      break;
    }
  }
  std::optional<Answer> answer;
  {
    // The lock must end before play is called: play may wait for long, and it locks the same
    // non-recursive mutex again for kPass and for the bearer check.
    std::lock_guard lock(mutex_);
    answer = state_.scripts.take({method, x.role, x.target.path}, req, x.target.query);
    if (!answer) {
      // The queue is asked first, so a scripted answer also works for a path that has no route.
      if (!route) return x.text(404, "Not found");
      x.params = std::move(params);
      return route->handler(x, state_);
    }
  }
  play(*answer, x, route, std::move(params));
}

void Standin::play(const Answer& a, Exchange& x, const Route* route, std::vector<std::string> params) {
  // The delay comes before the kind is looked at, so it applies to drops and hangs too. If the
  // wait fails, the connection is dropped without an answer.
  if (a.delay.count() > 0 && !https_.wait(a.delay, x.give_up)) return https_.drop_connection(x.req);
  switch (a.kind) {
    case AnswerKind::kDrop:
      return https_.drop_connection(x.req);
    case AnswerKind::kHang:
      https_.hold(https_.connection_socket(x.req), x.give_up);
      // Returning without the drop would let httplib send a response, and the hang would end as an
      // ordinary answer.
      return https_.drop_connection(x.req);
    // The default handler sees the state as it is after the delay. The script's status, headers,
    // body and etag are not used here.
    case AnswerKind::kPass: {
      std::lock_guard lock(mutex_);
      if (!route) return x.text(404, "Not found");
      x.params = std::move(params);
      return route->handler(x, state_);
    }
    case AnswerKind::kReply:
    case AnswerKind::kStream:
      break;
  }
  // The lock covers only the account check and is gone before a stream is served. A refused
  // request returns at once, without the scripted headers.
  if (a.auth) {
    std::lock_guard lock(mutex_);
    if (!require_bearer(x, state_.account)) return;
  }
  // Added ahead of the etag check and judged by the scripted status, so an answer scripted as 200
  // keeps these headers even when it goes out as 304.
  if (x.role == "proxy" && a.status >= 200 && a.status < 300 && a.orva_headers)
    add_orva_headers(x.res, x.number, model_of(x.req));
  if (a.etag) {
    x.res.set_header("ETag", *a.etag);
    // A match overrides the scripted status and leaves out the body or stream, but the scripted
    // headers still apply.
    if (if_none_match(x.req, *a.etag)) {
      x.res.status = 304;
      return apply_headers(x.res, a);
    }
  }
  if (a.kind == AnswerKind::kStream) {
    // The pieces play after the handler has returned, so the headers applied at the end of this
    // method still reach the client and can replace the stream's Content-Type.
    serve_stream(x, a.status, a.stream, a.content_type, model_of(x.req));
  } else {
    x.res.status = a.status;
    if (a.body) x.res.set_content(*a.body, a.content_type.empty() ? "text/plain; charset=utf-8" : a.content_type);
  }
  apply_headers(x.res, a);
}

// Returns to the seeded defaults without restarting either server. The run tag, the count of
// issued tokens and the request numbers carry over.
void Standin::reset() {
  ++epoch_;  // held and streaming answers end
  std::lock_guard lock(mutex_);
  state_.scripts.clear();
  // Token numbers go on counting, so no token from before the reset is
  // issued again and accepted.
  Account fresh(state_.account.run_tag);
  fresh.issued = state_.account.issued;
  state_.account = std::move(fresh);
  state_.usage = Usage{};
  state_.catalogue = Catalogue{};
  state_.proxy_turns.clear();
  https_.clear_requests();
}

Json Standin::add_scripts(const httplib::Request& req) {
  const Json body = control_body(req);
  if (!body.is_object() || !body.value("endpoint", Json()).is_string())
    throw std::invalid_argument("POST /scripts takes {endpoint, answers, replace}");
  // An unknown name is refused so that a misspelt "replace" gives a 400 instead of being silently
  // ignored.
  for (const auto& [name, _] : body.items())
    if (name != "endpoint" && name != "answers" && name != "replace")
      throw std::invalid_argument("unknown member \"" + name + "\" in POST /scripts");
  const auto key = EndpointKey::parse(body["endpoint"].get<std::string>());
  const Json list = body.value("answers", Json::array());
  if (!list.is_array()) throw std::invalid_argument("answers must be a list");
  std::vector<Answer> answers;
  // All answers are parsed before the lock is taken and anything is queued, so one bad answer in
  // the list leaves the queues as they were.
  for (const auto& a : list) answers.push_back(parse_answer(a));
  const Json replace = body.value("replace", Json(false));
  if (!replace.is_boolean()) throw std::invalid_argument("replace must be true or false");
  std::lock_guard lock(mutex_);
  state_.scripts.add(key, std::move(answers), replace.get<bool>());
  return {{"queued", list.size()}};
}

Json Standin::issue_tokens(const httplib::Request& req) {
  const Json body = control_body(req);
  if (!body.is_object()) throw std::invalid_argument("POST /tokens takes an object");
  Account::IssueOptions options;
  Json claims_patch = Json::object();
  std::string scope = "openid profile email roles customer_info offline_access";
  bool offline = true;
  // The type is part of each test, so a known name with a wrong value ends in the same error as an
  // unknown one: "expires_in": "60" is refused because it is a string.
  for (const auto& [name, v] : body.items()) {
    if (name == "claims" && v.is_object()) claims_patch = v;
    else if (name == "offline_access" && v.is_boolean()) offline = v.get<bool>();
    else if (name == "scope" && v.is_string()) scope = v.get<std::string>();
    else if (name == "expires_in" && v.is_number_integer()) options.expires_in = v.get<int>();
    else if (name == "access_token" && v.is_string()) options.access_token = v.get<std::string>();
    else if (name == "refresh_token" && v.is_string()) options.refresh_token = v.get<std::string>();
    else throw std::invalid_argument("POST /tokens: bad or unknown member \"" + name + "\"");
  }
  std::lock_guard lock(mutex_);
  Json claims = state_.account.claims;
  // The patch changes a copy, so it holds for this issue only and the account keeps its claims. A
  // null removes a claim, as {"email": null} does.
  claims.merge_patch(claims_patch);
  Json set = state_.account.issue(claims, scope, "", offline, options);
  const auto now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // Taken from the issued set, so it also covers a lifetime the request did not give. 3600 seconds
  // adds 3600000 ms, computed as long long to stay clear of int overflow.
  set["expires_at_ms"] = now_ms.count() + set["expires_in"].get<long long>() * 1000;
  return set;
}

Json Standin::seed_state(const httplib::Request& req) {
  Json patch = control_body(req);
  std::lock_guard lock(mutex_);
  // The catalogue's member is checked on a copy first, so a bad patch changes nothing.
  Catalogue catalogue = state_.catalogue;
  if (patch.is_object() && patch.contains("catalogue")) {
    catalogue.seed(patch["catalogue"]);
    // Removed so that the account is handed only the remaining members.
    patch.erase("catalogue");
  }
  state_.account.seed(patch);
  // Reached only when account.seed has not thrown, so a patch the account refuses leaves the old
  // catalogue in place.
  state_.catalogue = std::move(catalogue);
  return read_state_locked();
}

Json Standin::seed_usage(const httplib::Request& req) {
  const Json patch = control_body(req);
  std::lock_guard lock(mutex_);
  state_.usage.seed(patch);
  return state_.usage.snapshot();
}

Json Standin::read_usage(const httplib::Request&) {
  std::lock_guard lock(mutex_);
  return state_.usage.snapshot();
}

Json Standin::read_state(const httplib::Request&) {
  std::lock_guard lock(mutex_);
  return read_state_locked();
}

// The caller must hold mutex_. Locking it here would lock it twice on one thread, since seed_state
// and read_state call this with the lock held.
Json Standin::read_state_locked() const {
  Json state = state_.account.snapshot();
  state["catalogue"] = state_.catalogue.snapshot();
  return state;
}

Json Standin::read_proxy(const httplib::Request&) {
  std::lock_guard lock(mutex_);
  return state_.proxy_turns.snapshot();
}

Json Standin::set_proxy(const httplib::Request& req) {
  // Parsed before the lock and before set, so a bad request leaves the current behaviour in force.
  const auto behaviour = ProxyBehaviour::parse(control_body(req));
  std::lock_guard lock(mutex_);
  state_.proxy_turns.set(behaviour);
  return state_.proxy_turns.snapshot();
}

Json Standin::clear_proxy(const httplib::Request&) {
  std::lock_guard lock(mutex_);
  state_.proxy_turns.clear();
  return state_.proxy_turns.snapshot();
}

Json Standin::read_scripts(const httplib::Request&) {
  std::lock_guard lock(mutex_);
  return state_.scripts.snapshot();
}

// Empties the queues only. An answer already taken plays on to its end, since epoch_ is not raised
// as it is in reset.
Json Standin::clear_scripts(const httplib::Request&) {
  std::lock_guard lock(mutex_);
  state_.scripts.clear();
  return Json::object();
}

// Does not take mutex_, because the log belongs to https_ and not to state_; handle writes to it
// outside that lock too.
Json Standin::read_requests(const httplib::Request&) {
  Json log = Json::array();
  for (const auto& r : https_.requests()) log.push_back(log_entry(r));
  return log;
}

Json Standin::clear_requests(const httplib::Request&) {
  https_.clear_requests();
  return Json::object();
}

Json Standin::reset_all(const httplib::Request&) {
  reset();
  return Json::object();
}

void Standin::register_control() {
  // Every control answer is JSON; a bad request is 400 {"error": text}.
  using Body = Json (Standin::*)(const httplib::Request&);
  auto route = [this](Body body) {
    // The member pointer is captured by value because the outer lambda's parameter is gone by the
    // time a request arrives.
    return [this, body](const httplib::Request& req, httplib::Response& res) {
      try {
        control_json(res, 200, (this->*body)(req));
      } catch (const std::exception& e) {
        // Catches more than the bodies' own invalid_argument: JSON type errors and failures while
        // writing the answer also come back as 400 with their text.
        control_json(res, 400, {{"error", e.what()}});
      }
    };
  };
  control_.Post("/scripts", route(&Standin::add_scripts));
  control_.Get("/scripts", route(&Standin::read_scripts));
  control_.Delete("/scripts", route(&Standin::clear_scripts));
  control_.Get("/requests", route(&Standin::read_requests));
  control_.Delete("/requests", route(&Standin::clear_requests));
  control_.Post("/reset", route(&Standin::reset_all));
  control_.Get("/state", route(&Standin::read_state));
  control_.Post("/state", route(&Standin::seed_state));
  control_.Post("/tokens", route(&Standin::issue_tokens));
  control_.Get("/usage", route(&Standin::read_usage));
  control_.Post("/usage", route(&Standin::seed_usage));
  control_.Get("/proxy", route(&Standin::read_proxy));
  control_.Post("/proxy", route(&Standin::set_proxy));
  control_.Delete("/proxy", route(&Standin::clear_proxy));
}

}  // namespace ovd::standin
