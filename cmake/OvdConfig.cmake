# The maker's hosts and origins, in one place.
#
# Every value here is build configuration: the host allowlist, the content
# security policy, the default sign-in and proxy addresses and the page's
# texts all read them from the files generated below, never from literals of
# their own. Test builds override them (-DOVD_SITE_HOST=... and so on) with
# names that the test hooks resolve to loopback.

set(OVD_MAKER_DOMAIN "orvaco.com" CACHE STRING
  "The maker's internet domain; the application identifier is its labels reversed plus \"vendrel\"")
set(OVD_COMPANY_NAME "OrvaCo AS" CACHE STRING "The maker's registered company name")

set(OVD_SITE_HOST "orvaco.com" CACHE STRING
  "Account server and web site host (allowlist entries 1 and 2, with www)")
set(OVD_PROXY_HOST "api.orvaco.com" CACHE STRING "Compression-proxy host (allowlist entry 3)")
set(OVD_OPENAI_HOST "api.openai.com" CACHE STRING "OpenAI API host (allowlist entry 4)")
set(OVD_MISTRAL_HOST "api.mistral.ai" CACHE STRING "Mistral API host (allowlist entry 5)")
set(OVD_ANTHROPIC_HOST "api.anthropic.com" CACHE STRING "Anthropic API host (allowlist entry 6)")
set(OVD_GOOGLE_HOST "generativelanguage.googleapis.com" CACHE STRING
  "Google Generative Language API host (allowlist entry 7)")

set(OVD_SITE_ORIGIN "https://${OVD_SITE_HOST}" CACHE STRING "Account-site origin in the content security policy")
set(OVD_PROXY_ORIGIN "https://${OVD_PROXY_HOST}" CACHE STRING "Compression-proxy and API origin in the content security policy")
set(OVD_DEFAULT_SIGNIN_URL "https://${OVD_SITE_HOST}/api/auth" CACHE STRING "Default sign-in address")
set(OVD_DEFAULT_PROXY_URL "https://${OVD_PROXY_HOST}" CACHE STRING
  "Default compression-proxy address: its origin, to which the page appends /v1/chat/completions")

set(OVD_IPC_ORIGIN "http://ipc.localhost" CACHE STRING "The command channel's origin in connect-src")
set(OVD_ASSET_ORIGIN "http://asset.localhost" CACHE STRING "The local asset origin in img-src")
set(OVD_FONT_CSS_ORIGIN "https://fonts.googleapis.com" CACHE STRING "Web-font stylesheet origin")
set(OVD_FONT_FILE_ORIGIN "https://fonts.gstatic.com" CACHE STRING "Web-font file origin")

set(OVD_SUPPORT_EMAIL "support@${OVD_MAKER_DOMAIN}" CACHE STRING "Support e-mail address shown in the page")
set(OVD_SALES_EMAIL "sales@${OVD_MAKER_DOMAIN}" CACHE STRING "Sales e-mail address shown in the page")
set(OVD_COPYRIGHT "© 2026 ${OVD_COMPANY_NAME}" CACHE STRING "Copyright line shown in the page")
set(OVD_ENTITY_IDENTIFIER_SCHEME "${OVD_SITE_ORIGIN}/customers" CACHE STRING
  "XBRL entity identifier scheme: the account site's customer namespace")

set(OVD_BROWSER_LAUNCHER "xdg-open" CACHE STRING
  "Program that opens an address in the default browser (argv, no shell)")

# The application identifier: the domain's labels reversed, then "vendrel".
string(REPLACE "." ";" _ovd_labels "${OVD_MAKER_DOMAIN}")
list(REVERSE _ovd_labels)
list(APPEND _ovd_labels "vendrel")
string(JOIN "." OVD_IDENTIFIER ${_ovd_labels})

# "true" only in the test build: the page then carries its test seam.
set(OVD_PAGE_TEST_HOOKS "${OVD_TEST_HOOKS_BOOL}")

set(OVD_CONFIG_VARS
  OVD_MAKER_DOMAIN OVD_COMPANY_NAME OVD_IDENTIFIER
  OVD_SITE_HOST OVD_PROXY_HOST OVD_OPENAI_HOST OVD_MISTRAL_HOST OVD_ANTHROPIC_HOST OVD_GOOGLE_HOST
  OVD_SITE_ORIGIN OVD_PROXY_ORIGIN OVD_DEFAULT_SIGNIN_URL OVD_DEFAULT_PROXY_URL
  OVD_IPC_ORIGIN OVD_ASSET_ORIGIN OVD_FONT_CSS_ORIGIN OVD_FONT_FILE_ORIGIN
  OVD_SUPPORT_EMAIL OVD_SALES_EMAIL OVD_COPYRIGHT OVD_ENTITY_IDENTIFIER_SCHEME
  OVD_BROWSER_LAUNCHER OVD_PAGE_TEST_HOOKS)

# The page reads the same values from this JSON file (see ui/vite.config.ts).
set(_json "{")
set(_sep "")
foreach(v IN LISTS OVD_CONFIG_VARS)
  string(REPLACE "\\" "\\\\" _val "${${v}}")
  string(REPLACE "\"" "\\\"" _val "${_val}")
  string(APPEND _json "${_sep}\n  \"${v}\": \"${_val}\"")
  set(_sep ",")
endforeach()
string(APPEND _json "\n}\n")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/build-config.json" CONTENT "${_json}" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/src/lib/build_config.hpp.in"
  "${CMAKE_BINARY_DIR}/generated/lib/build_config.hpp" @ONLY)
