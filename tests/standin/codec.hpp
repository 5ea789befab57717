// Byte codings the stand-in speaks: base64 (standard and URL-safe), SHA-256,
// the PKCE S256 rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovd::standin {

std::string base64(std::string_view bytes);
// RFC 4648 section 5, without padding.
std::string base64url(std::string_view bytes);
// Standard alphabet, padding optional; nullopt for any other character.
std::optional<std::string> from_base64(std::string_view text);
std::string sha256(std::string_view bytes);

// RFC 7636: a verifier is 43 to 128 characters of A-Z a-z 0-9 "-" "." "_" "~".
bool is_code_verifier(std::string_view verifier);
// The S256 challenge of a verifier: base64url(SHA-256(verifier)).
std::string s256_challenge(std::string_view verifier);

}  // namespace ovd::standin
