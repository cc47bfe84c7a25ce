#include "lookup/fetch.h"

namespace qql {

// Placeholder until the libcurl client lands: nothing can be fetched yet.
Bytes fetch(std::string_view) { return {}; }

}  // namespace qql
