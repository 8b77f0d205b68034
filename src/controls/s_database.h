// SDatabase: the database connection of the server-side tiers with the suite's published settings
// (stored only). It opens a db:: connection from a URL and owns it; its transaction settings are
// kept for the callers that read them. Used on the thread that opened it.
#pragma once

#include "platform/db/connection.h"

#include <memory>

namespace veltra {

class SDatabase {
  public:
    SDatabase() = default;

    SDatabase& setUrl(const QString& url) {
        url_ = url;
        return *this;
    }
    const QString& url() const { return url_; }
    bool Connected() const { return connection_ != nullptr; }
    void Open();  // raises with the database's message
    void Close() { connection_.reset(); }
    db::Connection& connection();  // opens when needed

    QString SProgramName, SUser, SPassword;
    bool STransac = false;
    int SIsolationLevel = 0;

  private:
    QString url_;
    std::unique_ptr<db::Connection> connection_;
};

}  // namespace veltra
