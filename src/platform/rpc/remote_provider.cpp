/*
 * Turns a dataset's fetch and its posting of changes into calls by name on the connection's server
 * object, and translates parameters and failed rows between structs and nested variant arrays. The
 * two directions of each translation mirror each other, so a change to an array's shape must be
 * made in both. Fetch and posting use call() rather than invoke(), because invoke() hands back
 * variants only and would drop a packet.
 */
#include "platform/rpc/remote_provider.h"

#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"

namespace veltra::rpc {

Variant RemoteProvider::paramsToVariant(const QList<data::ParamValue>& params) {
    VariantArray out;
    out.reserve(params.size());
    for (const data::ParamValue& p : params)
        out << Variant(VariantArray{p.name, data::fieldTypeName(p.dataType), p.value});
    return Variant(std::move(out));
}

// Empty or null input gives no parameters. The kinds are checked before an element is used, and
// the first bad one raises, so a caller gets the whole list or none of it.
QList<data::ParamValue> RemoteProvider::paramsFromVariant(const Variant& v) {
    QList<data::ParamValue> out;
    if (v.isEmptyOrNull()) return out;
    if (!v.isArray())
        throw Error(QStringLiteral("Los parámetros deben ser un arreglo de [nombre, tipo, valor]"));
    for (const Variant& e : v.toArray()) {
        if (!e.isArray() || e.arrayLength() != 3 || !e[0].isString() || !e[1].isString())
            throw Error(QStringLiteral("Los parámetros deben ser un arreglo de [nombre, tipo, valor]"));
        data::ParamValue p;
        p.name = e[0].toString();
        if (!data::fieldTypeFromName(e[1].toString(), p.dataType))
            throw Error(QStringLiteral("Tipo de parámetro desconocido: %1").arg(e[1].toString()));
        p.value = e[2];
        out << p;
    }
    return out;
}

Variant RemoteProvider::failuresToVariant(const QList<data::ApplyFailure>& failures) {
    VariantArray out;
    for (const data::ApplyFailure& f : failures) out << Variant(VariantArray{f.row, f.message});
    return Variant(std::move(out));
}

QList<data::ApplyFailure> RemoteProvider::failuresFromVariant(const Variant& v) {
    QList<data::ApplyFailure> out;
    if (v.isEmptyOrNull()) return out;
    if (!v.isArray()) throw Error(QStringLiteral("Respuesta de AS_ApplyUpdates no válida"));
    for (const Variant& e : v.toArray()) {
        if (!e.isArray() || e.arrayLength() != 2 || !e[0].isOrdinal())
            throw Error(QStringLiteral("Respuesta de AS_ApplyUpdates no válida"));
        out << data::ApplyFailure{e[0].toInt(), e[1].toString()};
    }
    return out;
}

data::Packet RemoteProvider::getRecords(const QString& providerName, const QString& commandText,
                                        const QList<data::ParamValue>& params) {
    Request req;
    req.method = QStringLiteral("AS_GetRecords");
    req.args = {providerName, commandText, paramsToVariant(params)};
    Response r = connection_.AppServer().call(req);
    // The answer's result may be a plain variant, which leaves packetResult unset; dereferencing
    // it below would then be undefined.
    if (!r.packetResult)
        throw Error(QStringLiteral("El proveedor \"%1\" no devolvió registros").arg(providerName));
    return std::move(*r.packetResult);
}

data::ApplyResult RemoteProvider::applyUpdates(const QString& providerName, const data::Packet& delta,
                                               int maxErrors) {
    Request req;
    req.method = QStringLiteral("AS_ApplyUpdates");
    // The empty variant at position 1 holds the delta's place: writeArgs() walks args and writes
    // the packet there instead, so without it maxErrors and the count would shift.
    req.args = {providerName, Variant(), maxErrors, 0};
    req.packetArgs.insert(1, delta);
    const Response r = connection_.AppServer().call(req);
    data::ApplyResult out;
    out.failures = failuresFromVariant(r.result);
    // The server's count comes back by reference at position 3. If that is absent or not ordinal,
    // the listed rows are counted: two failures give 2.
    out.errorCount =
        r.args.size() > 3 && r.args[3].isOrdinal() ? r.args[3].toInt() : int(out.failures.size());
    return out;
}

}  // namespace veltra::rpc
