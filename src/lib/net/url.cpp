/*
 * Turns text into a Url, or into nothing when it is malformed, and a Url back into text.
 * UrlParser::run decodes the bytes to code points, strips blanks, then walks a state machine that
 * gathers characters in a buffer and stores each finished part, already normalised and escaped, in
 * the Url. Host text is percent-decoded, mapped to ASCII and only then tested for IPv4, so a
 * number written with escapes is still read as an address. href() and pathname() just join the
 * stored parts and rely on the parser having escaped them.
 */
#include "lib/net/url.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

#include "base/ascii.hpp"
#include "base/form_query.hpp"
#include "lib/net/encoding.hpp"
#include "lib/text.hpp"

namespace ovd::net {
namespace {

// Lies above the last code point, U+10FFFF, so it cannot collide with a decoded character, and the
// character tests below are false for it.
constexpr char32_t kEof = 0xFFFFFFFF;

bool is_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char32_t lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The parser drops a port equal to this value, so https with port 443 and https without a port
// give the same Url. "file" is special yet has no default.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// For these schemes the parser reads a backslash as a slash, gives the path at least "/", and,
// except for "file", demands a host.
bool special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// Decodes UTF-8 to code points, U+FFFD for what is not.
std::u32string to_code_points(std::string_view text) {
  // The repair must come first: the loop takes the length from the lead byte and reads the
  // following bytes unchecked, so a cut-off character would run past the end.
  std::string clean = text::to_utf8_lossy(text);
  std::u32string out;
  out.reserve(clean.size());
  for (std::size_t i = 0; i < clean.size();) {
    auto b = static_cast<unsigned char>(clean[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The lead byte gives its low bits and each later byte six more: C3 A9 starts as 0x03 and
    // becomes 0x03 << 6 | 0x29 = 0xE9.
    char32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(clean[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Names what a URL part must escape. kQuery, kPath and kUserinfo grow in that order, each holding
// the one before; kSpecialQuery is kQuery plus the apostrophe; kFragment stands apart, with the
// backquote but without '#'.
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// '%' is in none of the sets, so escapes already in the text pass through: "%41" stays as it is
// and does not become "%2541".
bool in_set(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::kC0Control) return false;
  if (set == EncodeSet::kFragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::kQuery) return query;
  if (set == EncodeSet::kSpecialQuery) return query || c == '\'';
  const bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::kPath) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
}

// Escapes each UTF-8 byte, not the code point: U+00E9 becomes "%C3%A9". A character that needs no
// escape lies between 0x20 and 0x7E, so the narrowing cast loses nothing.
void percent_encode(std::string& out, char32_t c, EncodeSet set) {
  static const char kHex[] = "0123456789ABCDEF";
  if (!in_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  std::string bytes;
  append_utf8(bytes, c);
  for (unsigned char b : bytes) {
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
}

std::string percent_encode_all(const std::u32string& s, EncodeSet set) {
  std::string out;
  for (char32_t c : s) percent_encode(out, c, set);
  return out;
}

using ascii::hex_value;

// Opaque hosts are tested with this set, which lets '%' through because their escapes are kept.
// Domains are tested after decoding, with the stricter forbidden_domain.
bool forbidden_host(char32_t c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

bool forbidden_domain(char32_t c) { return forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F; }

// The standard's IPv4 number parser; values above 2^32 are clamped so that
// they stay out of range without overflowing.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // The prefix picks the base: "010" is octal 8, "08" fails on its last digit, and "0x" leaves no
  // digits and yields 0. A lone "0" is too short for either branch and stays decimal.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t v = 0;
  for (char c : s) {
    int d = hex_value(c);
    if (d < 0 || d >= radix) return std::nullopt;
    v = std::min<std::uint64_t>(v * radix + d, std::uint64_t{1} << 40);
  }
  return v;
}

// The parts are views into s, which must outlive them. Even empty input gives one part, so callers
// may use back(); "a.b." gives "a", "b" and "".
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Decides whether a host has to be an IPv4 address. Once this is true, parse_host rejects the URL
// if parse_ipv4 fails and does not fall back to a domain. One trailing dot is ignored.
bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  return ipv4_number(last).has_value();
}

// Takes one to four parts, and the last one fills the bytes the others leave. "127.1" gives 127
// and 1, then 1 + (127 << 24) = 2130706433, which is 127.0.0.1.
std::optional<std::uint32_t> parse_ipv4(std::string_view s) {
  auto parts = split_dots(s);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // With n parts the last may fill 5 - n bytes: it must be below 2^32 for one part, 2^24 for two
  // and 256 for four. The check for more than four parts keeps the shift count at 8 or higher.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t v = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) v += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(v);
}

std::string serialize_ipv4(std::uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
         "." + std::to_string(v & 0xFF);
}

using Ipv6 = std::array<std::uint16_t, 8>;

// Expects the text without brackets. Pieces are filled from the left, compress remembers where
// "::" ended, and what followed it is moved to the right end afterwards.
std::optional<Ipv6> parse_ipv6(const std::u32string& in) {
  Ipv6 address{};
  int piece = 0;
  std::optional<int> compress;
  std::size_t p = 0;
  auto c = [&](std::size_t i) { return i < in.size() ? in[i] : kEof; };
  if (c(p) == ':') {
    if (c(p + 1) != ':') return std::nullopt;
    p += 2;
    // "::" counts as one zero piece itself, so compress is the index of the first piece after it.
    compress = ++piece;
  }
  while (c(p) != kEof) {
    if (piece == 8) return std::nullopt;
    if (c(p) == ':') {
      // A second "::" would leave open how many zeros each one stands for.
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && is_hex(c(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<char>(c(p))));
      ++p;
      ++length;
    }
    if (c(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal but belong to a dotted IPv4 tail, so step back and
      // read them as decimal. The tail fills two pieces and can start at piece 6 at the latest.
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c(p) != kEof) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (c(p) == '.' && numbers_seen < 4) ++p;
          else return std::nullopt;
        }
        if (!is_digit(c(p))) return std::nullopt;
        while (is_digit(c(p))) {
          unsigned number = c(p) - '0';
          if (!ipv4_piece) ipv4_piece = number;
          else if (*ipv4_piece == 0) return std::nullopt;
          else ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c(p) == ':') {
      ++p;
      // A single colon at the end, as in "1:", has no piece after it.
      if (c(p) == kEof) return std::nullopt;
    } else if (c(p) != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "::1" compress is 1 and piece is 2, so one swap moves the 1 from address[1] to
    // address[7] and leaves zeros between.
    int swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6& a) {
  // The first longest run of two or more zero pieces is compressed.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    // Starting best_len at 1 leaves a single zero piece written as "0"; the strict comparison
    // keeps the earlier of two equal runs.
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && a[i] == 0) continue;
    ignore0 = false;
    if (i == best) {
      // The piece before the run has written its own colon, so one more is enough: 1:0:0:0:0:0:0:8
      // becomes "1:", ":" and "8". A run at the very start has to write both.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string hex;
    unsigned v = a[i];
    // Testing at the end gives a zero piece its one digit.
    do {
      hex.insert(hex.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += hex;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// UTS #46 ToASCII with the standard's options (no STD3 rules, no hyphen or
// length checks, bidi and joiner checks on, nontransitional).
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  const bool ascii =
      std::all_of(domain.begin(), domain.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  std::string result;
  bool punycode_label = false;
  if (ascii) {
    // A label such as "xn--a" is ASCII already but may hold invalid Punycode, so it has to go
    // through ICU. Other ASCII names only need lower case. The 0x20 bit folds "XN" to "xn".
    for (auto label : split_dots(domain))
      if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
          label[3] == '-')
        punycode_label = true;
  }
  if (ascii && !punycode_label) {
    result = domain;
    for (char& ch : result)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  } else {
    // Opened once, on first use, and shared by later calls. A failed open is remembered too, so
    // names that need ICU go on failing.
    static const UIDNA* idna = [] {
      UErrorCode err = U_ZERO_ERROR;
      return uidna_openUTS46(
          UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
          &err);
    }();
    if (!idna) return std::nullopt;
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                       static_cast<int32_t>(out.size()), &info, &err);
    // On overflow n is the length needed. err must be reset before the second call, because ICU
    // functions return at once when it already holds a failure.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(n) + 1);
      err = U_ZERO_ERROR;
      info = UIDNA_INFO_INITIALIZER;
      n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                 static_cast<int32_t>(out.size()), &info, &err);
    }
    // err covers the call itself; faults in the name are reported in info.errors and need their
    // own test.
    if (U_FAILURE(err)) return std::nullopt;
    constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (info.errors & ~kIgnored) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    result = std::move(out);
  }
  if (result.empty()) return std::nullopt;
  // Checked on the result, since percent-decoding and mapping can bring in delimiters: "a%2Fb"
  // gets here as "a/b" and is refused. Refusing '%' stops a host that was escaped twice.
  for (char ch : result)
    if (forbidden_domain(static_cast<unsigned char>(ch))) return std::nullopt;
  return result;
}

// A host in its final serialised form, with brackets for IPv6, ready for Url::host_.
struct ParsedHost {
  std::string text;
  HostKind kind;
};

// The parser sets is_opaque for schemes that are not special. Brackets are looked at first, so an
// IPv6 address is read the same way under either kind of scheme.
std::optional<ParsedHost> parse_host(const std::u32string& input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails here too, which keeps size() - 2 below from wrapping around.
    if (input.back() != ']') return std::nullopt;
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return std::nullopt;
    return ParsedHost{serialize_ipv6(*v6), HostKind::kIpv6};
  }
  if (is_opaque) {
    for (char32_t c : input)
      if (forbidden_host(c)) return std::nullopt;
    return ParsedHost{percent_encode_all(input, EncodeSet::kC0Control),
                      input.empty() ? HostKind::kEmpty : HostKind::kOpaque};
  }
  std::string utf8;
  for (char32_t c : input) append_utf8(utf8, c);
  // Escapes such as "%FF" can decode to bytes that are not UTF-8, so the text is repaired again
  // before the mapping.
  auto domain = text::to_utf8_lossy(percent_decode(utf8));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  // Tested after the mapping, which can itself produce digits, for example from full-width ones.
  if (ends_in_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) return std::nullopt;
    return ParsedHost{serialize_ipv4(*v4), HostKind::kIpv4};
  }
  return ParsedHost{std::move(*ascii), HostKind::kDomain};
}

// By default "C|" counts as well as "C:"; the path state rewrites the bar to a colon.
bool is_drive_letter(const std::u32string& s, bool normalized_only = false) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized_only && s[1] == '|'));
}

// The path encoder leaves '%' alone, so a dot may still be spelled "%2e" or "%2E" here and has to
// count as one.
bool is_single_dot(const std::u32string& s) {
  return s == U"." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && lower(s[2]) == 'e');
}

bool is_double_dot(const std::u32string& s) {
  std::u32string l;
  for (char32_t c : s) l.push_back(lower(c));
  return l == U".." || l == U".%2e" || l == U"%2e." || l == U"%2e%2e";
}

}  // namespace

// Stays outside the unnamed namespace because Url names ovd::net::UrlParser as its friend; a class
// inside it would be a different one without access to the private fields.
class UrlParser {
 public:
  static std::optional<Url> run(std::string_view text);
};

std::optional<Url> UrlParser::run(std::string_view text) {
  std::u32string raw = to_code_points(text);
  // Leading and trailing C0 controls and spaces go; tabs and newlines anywhere.
  std::size_t b = 0, e = raw.size();
  while (b < e && raw[b] <= 0x20) ++b;
  while (e > b && raw[e - 1] <= 0x20) --e;
  std::u32string in;
  for (std::size_t i = b; i < e; ++i)
    if (raw[i] != 0x09 && raw[i] != 0x0A && raw[i] != 0x0D) in.push_back(raw[i]);

  // Each state handles the character c at p. To pass the same character on to the next state it
  // steps p back, which the loop's increment cancels. The end arrives as kEof, so a state can
  // finish its part there.
  enum class State {
    kSchemeStart,
    kScheme,
    kSpecialAuthoritySlashes,
    kSpecialAuthorityIgnoreSlashes,
    kPathOrAuthority,
    kAuthority,
    kHost,
    kPort,
    kFile,
    kFileSlash,
    kFileHost,
    kPathStart,
    kPath,
    kOpaquePath,
    kQuery,
    kFragment
  };
  Url url;
  State state = State::kSchemeStart;
  // Characters of the part being read. A state empties it before moving on, except where the next
  // state is meant to take it over.
  std::u32string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  bool special = false;
  auto at = [&](std::ptrdiff_t i) { return i >= 0 && static_cast<std::size_t>(i) < in.size() ? in[i] : kEof; };
  auto remaining_starts = [&](std::ptrdiff_t p, char32_t ch) { return at(p + 1) == ch; };
  auto buffer_utf8 = [&] {
    std::string s;
    for (char32_t ch : buffer) append_utf8(s, ch);
    return s;
  };
  auto shorten_path = [&] {
    if (url.scheme_ == "file" && url.path_.size() == 1 && url.path_[0].size() == 2 && is_alpha(url.path_[0][0]) &&
        url.path_[0][1] == ':')
      return;
    if (!url.path_.empty()) url.path_.pop_back();
  };

  for (std::ptrdiff_t p = 0;; ++p) {
    const char32_t c = at(p);
    switch (state) {
      case State::kSchemeStart:
        if (is_alpha(c)) {
          buffer.push_back(lower(c));
          state = State::kScheme;
        } else {
          return std::nullopt;  // no scheme, and there is no base URL
        }
        break;
      case State::kScheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(lower(c));
        } else if (c == ':') {
          url.scheme_ = buffer_utf8();
          special = special_scheme(url.scheme_);
          buffer.clear();
          if (url.scheme_ == "file") {
            state = State::kFile;
          } else if (special) {
            state = State::kSpecialAuthoritySlashes;
          } else if (remaining_starts(p, '/')) {
            state = State::kPathOrAuthority;
            // Skips the first slash, so the next state sees what follows it: a second slash opens
            // an authority, anything else begins the path.
            ++p;
          } else {
            url.opaque_path_ = true;
            state = State::kOpaquePath;
          }
        } else {
          return std::nullopt;
        }
        break;
      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining_starts(p, '/')) ++p;
        else --p;
        break;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --p;
        }
        break;
      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --p;
        }
        break;
      case State::kAuthority:
        if (c == '@') {
          // An earlier '@' turned out to be part of the credentials, so it is put back in escaped
          // form: "a@b@h" gives the user name "a%40b" and the host "h".
          if (at_sign_seen) buffer.insert(0, U"%40");
          at_sign_seen = true;
          for (char32_t ch : buffer) {
            // Only the first colon separates name and password; later ones are escaped, so
            // "u:p:q@" gives the password "p%3Aq".
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode(password_token_seen ? url.password_ : url.username_, ch, EncodeSet::kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // The buffer held the host and port, not credentials, so go back to read them again. For
          // "h:80" p drops by 5 and the loop's increment lands on the 'h'.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer.push_back(c);
        }
        break;
      case State::kHost:
        // Colons inside brackets belong to the IPv6 address, so in "[::1]:80" only the last one
        // starts the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !special);
          if (!host) return std::nullopt;
          url.host_ = host->text;
          url.host_kind_ = host->kind;
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          --p;
          if (special && buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !special);
          if (!host) return std::nullopt;
          url.host_ = host->text;
          url.host_kind_ = host->kind;
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(c);
        }
        break;
      case State::kPort:
        if (is_digit(c)) {
          buffer.push_back(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char32_t d : buffer) {
              port = port * 10 + (d - '0');
              // Checked after each digit, so a long run of digits cannot overflow port; leading
              // zeros do no harm.
              if (port > 65535) return std::nullopt;
            }
            if (default_port(url.scheme_) == port) url.port_.reset();
            else url.port_ = static_cast<std::uint16_t>(port);
            buffer.clear();
          }
          state = State::kPathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;
      case State::kFile:
        url.host_ = "";
        url.host_kind_ = HostKind::kEmpty;
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else {
          state = State::kPath;
          --p;
        }
        break;
      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          state = State::kPath;
          --p;
        }
        break;
      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_drive_letter(buffer)) {
            // The drive-letter quirk: the buffer becomes the first path segment.
            state = State::kPath;
          } else if (buffer.empty()) {
            url.host_ = "";
            url.host_kind_ = HostKind::kEmpty;
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) return std::nullopt;
            if (host->text == "localhost") host = ParsedHost{"", HostKind::kEmpty};
            url.host_ = host->text;
            url.host_kind_ = host->kind;
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::kPathStart:
        if (special) {
          state = State::kPath;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query_ = "";
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment_ = "";
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;
      case State::kPath:
        if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special && c == '\\');
          // Dot segments are resolved as each segment ends. A final one leaves an empty segment to
          // keep the closing slash: "/a/b/.." drops "b" and gives "/a/", while the dot in "/a/./b"
          // adds nothing.
          if (is_double_dot(buffer)) {
            shorten_path();
            if (!slash) url.path_.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path_.emplace_back();
          } else if (!is_single_dot(buffer)) {
            if (url.scheme_ == "file" && url.path_.empty() && is_drive_letter(buffer)) buffer[1] = ':';
            url.path_.emplace_back(buffer.begin(), buffer.end());  // already percent-encoded ASCII
          }
          buffer.clear();
          if (c == '?') {
            url.query_ = "";
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment_ = "";
            state = State::kFragment;
          }
        } else {
          // Kept raw until the segment ends so that "%2e" dot segments are seen.
          std::string enc;
          percent_encode(enc, c, EncodeSet::kPath);
          for (unsigned char ch : enc) buffer.push_back(ch);
        }
        break;
      case State::kOpaquePath:
        if (c == '?') {
          url.query_ = "";
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment_ = "";
          state = State::kFragment;
        } else if (c != kEof) {
          percent_encode(url.opaque_, c, EncodeSet::kC0Control);
        }
        break;
      case State::kQuery:
        // The text is escaped in one go at the end; '?' needs no escape, so later question marks
        // stay in the query.
        if (c == '#' || c == kEof) {
          *url.query_ += percent_encode_all(buffer, special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
          buffer.clear();
          if (c == '#') {
            url.fragment_ = "";
            state = State::kFragment;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::kFragment:
        if (c != kEof) percent_encode(*url.fragment_, c, EncodeSet::kFragment);
        break;
    }
    // The loop ends once a run has seen the end (a run that stepped back goes on).
    if (p >= static_cast<std::ptrdiff_t>(in.size())) break;
  }
  return url;
}

bool Url::is_special() const { return special_scheme(scheme_); }

std::optional<std::uint16_t> Url::port_or_default() const { return port_ ? port_ : default_port(scheme_); }

// No segments give "", one empty segment gives "/", and a closing slash comes from an empty last
// segment.
std::string Url::pathname() const {
  if (opaque_path_) return opaque_;
  std::string out;
  for (const auto& s : path_) out += "/" + s;
  return out;
}

std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }

std::string Url::href() const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += "@";
    }
    out += *host_;
    if (port_) out += ":" + std::to_string(*port_);
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // Without a host, a path such as "//x" would be parsed again as the host "x". The extra "/."
    // prevents that: "foo:/.//x" keeps its path.
    out += "/.";
  }
  out += pathname();
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

std::optional<Url> parse_url(std::string_view text) { return UrlParser::run(text); }

// Takes exactly four decimal parts and none of the short, octal or hex forms, which parse_url has
// already converted. A leading zero has no special meaning here.
std::optional<std::uint32_t> parse_ipv4_literal(std::string_view dotted) {
  auto parts = split_dots(dotted);
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t v = 0;
  for (auto p : parts) {
    if (p.empty() || p.size() > 3 || !std::all_of(p.begin(), p.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      return std::nullopt;
    // Cannot throw: the check above leaves one to three digits.
    unsigned n = static_cast<unsigned>(std::stoul(std::string(p)));
    if (n > 255) return std::nullopt;
    v = (v << 8) | n;
  }
  return v;
}

// Brackets are removed only as a pair. A lone one stays and makes parse_ipv6 fail.
std::optional<std::array<std::uint8_t, 16>> parse_ipv6_literal(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  auto v6 = parse_ipv6(to_code_points(text));
  if (!v6) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    // High byte first, so the bytes are in network order: "::1" ends in 0, 1.
    bytes[2 * i] = static_cast<std::uint8_t>((*v6)[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>((*v6)[i] & 0xFF);
  }
  return bytes;
}

}  // namespace ovd::net
