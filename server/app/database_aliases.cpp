/*
 * Keeps the databases in two lists, one of named aliases and one holding just the default. As soon
 * as a name is added, entries(), forLogin() and byKey() stop consulting the default. Reader URLs
 * are filled in afterwards, by key, through setReaderUrl().
 */
#include "server/app/database_aliases.h"

#include "platform/db/database_url.h"
#include "platform/error.h"

#include <QRegularExpression>

namespace veltra::server {

namespace {
const QString kDefaultKey = QStringLiteral("_");
}

DatabaseAliases& DatabaseAliases::setDefault(const QString& url) {
    // The result is dropped: parsing here lets a URL the parser rejects stop the call before
    // anything is stored.
    db::DatabaseUrl::parse(url);
    default_ = url;
    // Replaces the entry whole, so a reader URL set before this call is lost.
    defaultOnly_ = {Entry{kDefaultKey, url, QString()}};
    return *this;
}

DatabaseAliases& DatabaseAliases::add(const QString& name, const QString& url) {
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{1,40}$"));
    if (!valid.match(name).hasMatch())
        throw Error(
            QStringLiteral("El alias \"%1\" no es válido: solo letras, dígitos, \"_\" y \"-\"").arg(name));
    db::DatabaseUrl::parse(url);
    // "Ventas" and "VENTAS" both become VENTAS, so the second is refused as repeated.
    const QString key = name.toUpper();
    for (const Entry& e : aliases_)
        if (e.key == key) throw Error(QStringLiteral("El alias \"%1\" está repetido").arg(name));
    aliases_ << Entry{key, url, QString()};
    return *this;
}

DatabaseAliases& DatabaseAliases::setReaderUrl(const QString& key, const QString& readerUrl) {
    for (Entry& e : aliases_)
        if (e.key == key) e.readerUrl = readerUrl;
    for (Entry& e : defaultOnly_)
        if (e.key == key) e.readerUrl = readerUrl;
    return *this;
}

const QList<DatabaseAliases::Entry>& DatabaseAliases::entries() const {
    return aliases_.isEmpty() ? defaultOnly_ : aliases_;
}

std::optional<DatabaseTarget> DatabaseAliases::forLogin(const QString& alias) const {
    // Without aliases the name given is ignored; the answer is empty only if no default was set.
    if (aliases_.isEmpty()) {
        if (defaultOnly_.isEmpty()) return std::nullopt;
        return DatabaseTarget{kDefaultKey, default_};
    }
    const QString key = alias.trimmed().toUpper();
    for (const Entry& e : aliases_)
        if (e.key == key) return DatabaseTarget{e.key, e.url};
    return std::nullopt;
}

// Compares exactly, so the key must already be in upper case. The pointer holds only until the
// lists change.
const DatabaseAliases::Entry* DatabaseAliases::byKey(const QString& key) const {
    for (const Entry& e : entries())
        if (e.key == key) return &e;
    return nullptr;
}

}  // namespace veltra::server
