#include "controls/s_database.h"

namespace veltra {

void SDatabase::Open() {
    if (!connection_) connection_ = std::make_unique<db::Connection>(db::DatabaseUrl::parse(url_));
}

db::Connection& SDatabase::connection() {
    Open();
    return *connection_;
}

}  // namespace veltra
