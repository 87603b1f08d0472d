#include "io/json_text.h"

namespace JsonText {

std::string write(const nlohmann::json& document) {
    // nlohmann::json keeps object members in a std::map<std::string>, whose
    // character comparison is unsigned: byte order of the names.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace JsonText
