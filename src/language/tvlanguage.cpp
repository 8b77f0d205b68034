/*
 * Writes a translation as a one-member JSON object, leaving quoting and escaping to the library.
 */
#include "language/tvlanguage.h"

#include <nlohmann/json.hpp>

namespace veltra::language {

QString TVLanguage::ToJson() const {
    nlohmann::ordered_json o;
    o["TRA_DUCC"] = TRA_DUCC.toStdString();
    return QString::fromStdString(o.dump());
}

}  // namespace veltra::language
