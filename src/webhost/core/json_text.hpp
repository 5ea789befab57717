// Compact JSON text for answers, events and scripts. Text that is not valid
// UTF-8 comes out with U+FFFD in its place instead of failing the write.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace ovd::webhost {

// Json: nlohmann::json or nlohmann::ordered_json.
template <typename Json>
std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ovd::webhost
