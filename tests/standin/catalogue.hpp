// The account server's catalogue and model endpoints: the catalogue
// document (bootstrap, with an entity tag and 304) and its version, the
// account's allowed models (one body that both the id reader and the rich
// reader take), the model preferences (GET, PUT as upsert, touch) and the
// credit checkout.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "routes.hpp"

namespace ovd::standin {

struct Catalogue {
  Catalogue();

  Json bootstrap;            // the document GET /api/catalog/v1/bootstrap answers
  std::string version = "1";  // GET /api/catalog/v1/version
  // The whole /api/me/allowed-models body when set; null: built from the
  // document's models (see allowed_models_body).
  Json allowed_models;
  // null: "api" when the profile's apiMode is "own-key", else "credit".
  Json customer_type;
  std::map<std::string, Json> preferences;  // by model_id, in the wire form
  Json checkouts = Json::array();           // {amount_usd, url} of each checkout created

  // The document's entity tag: a strong tag that changes with its content.
  std::string etag() const;

  // The control port's view (the "catalogue" member of GET /state) and
  // seeding (the "catalogue" member of POST /state: bootstrap, version,
  // allowed_models, customer_type, preferences [wire records]); throws
  // std::invalid_argument naming a bad member, having changed nothing.
  Json snapshot() const;
  void seed(const Json& patch);
};

// The default document: the proxy and four providers with their API base
// addresses and key forms, eight models (one deprecated), a default per
// provider and four categories.
Json default_bootstrap();

std::vector<Route> catalogue_routes();

}  // namespace ovd::standin
