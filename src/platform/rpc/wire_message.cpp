#include "platform/rpc/wire_message.h"

#include "platform/data/packet_cbor.h"
#include "platform/data/variant_cbor.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QBuffer>

namespace veltra::rpc {

namespace {

[[noreturn]] void bad(const QString& what) { throw WireError(QStringLiteral("Mensaje CBOR no válido: %1").arg(what)); }

QString readText(QCborStreamReader& r) {
    if (!r.isString()) bad(QStringLiteral("se esperaba un texto"));
    return data::readCborText(r);
}

// A declared length cannot exceed what is left of the message: each element takes a byte.
void checkLength(QCborStreamReader& r, qint64 total) {
    if (r.isLengthKnown() && r.length() > quint64(total)) bad(QStringLiteral("longitud imposible"));
}

Variant readVariant(QCborStreamReader& r, qint64, int depth) { return data::readVariant(r, depth + 1); }

data::Packet readPacket(QCborStreamReader& r, qint64, int depth) { return data::readPacket(r, depth + 1); }

using data::writePacket;
using data::writeVariant;

template <typename F>
void readArray(QCborStreamReader& r, qint64 total, F&& each) {
    if (!r.isArray()) bad(QStringLiteral("se esperaba un arreglo"));
    checkLength(r, total);
    if (!r.enterContainer()) bad(QStringLiteral("arreglo incompleto"));
    while (r.lastError() == QCborError::NoError && r.hasNext()) each();
    if (r.lastError() != QCborError::NoError || !r.leaveContainer()) bad(QStringLiteral("arreglo incompleto"));
}

template <typename F>
void readMap(QCborStreamReader& r, qint64 total, F&& each) {
    if (!r.isMap()) bad(QStringLiteral("se esperaba un mapa"));
    checkLength(r, total);
    if (!r.enterContainer()) bad(QStringLiteral("mapa incompleto"));
    while (r.lastError() == QCborError::NoError && r.hasNext()) {
        const QString key = readText(r);
        each(key);
    }
    if (r.lastError() != QCborError::NoError || !r.leaveContainer()) bad(QStringLiteral("mapa incompleto"));
}


// A value where a packet may stand instead (an argument or a result).
void readValueOrPacket(QCborStreamReader& r, qint64 total, Variant& value, std::optional<data::Packet>& packet) {
    if (r.isMap()) {
        packet = readPacket(r, total, 1);
        value = Variant();
    } else {
        value = readVariant(r, total, 1);
    }
}

void readArgs(QCborStreamReader& r, qint64 total, VariantArray& args, QMap<int, data::Packet>& packets) {
    readArray(r, total, [&] {
        Variant v;
        std::optional<data::Packet> p;
        readValueOrPacket(r, total, v, p);
        if (p) packets.insert(int(args.size()), std::move(*p));
        args << v;
    });
}

void writeArgs(QCborStreamWriter& w, const VariantArray& args, const QMap<int, data::Packet>& packets) {
    w.startArray(quint64(args.size()));
    for (int i = 0; i < args.size(); ++i) {
        auto it = packets.constFind(i);
        if (it != packets.constEnd())
            writePacket(w, it.value());
        else
            writeVariant(w, args[i]);
    }
    w.endArray();
}

void checkMessage(QCborStreamReader& r) {
    if (!r.isMap()) bad(QStringLiteral("se esperaba un mapa"));
}

void checkEnd(QCborStreamReader& r) {
    if (r.lastError() != QCborError::NoError) bad(r.lastError().toString());
}

}  // namespace

QByteArray encodeRequest(const Request& request) {
    QByteArray out;
    QCborStreamWriter w(&out);
    w.startMap(2);
    w.append(QLatin1String("m"));
    w.append(request.method);
    w.append(QLatin1String("a"));
    writeArgs(w, request.args, request.packetArgs);
    w.endMap();
    return out;
}

static Request decodeRequestUnchecked(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QCborStreamReader r(&buffer);  // over a device, so that declared lengths are checked against it
    checkMessage(r);
    Request req;
    bool haveMethod = false, haveArgs = false;
    readMap(r, bytes.size(), [&](const QString& key) {
        if (key == QLatin1String("m")) {
            req.method = readText(r);
            haveMethod = true;
        } else if (key == QLatin1String("a")) {
            readArgs(r, bytes.size(), req.args, req.packetArgs);
            haveArgs = true;
        } else {
            (void)readVariant(r, bytes.size(), 1);
        }
    });
    checkEnd(r);
    if (!haveMethod || req.method.isEmpty()) bad(QStringLiteral("falta el método (\"m\")"));
    if (!haveArgs) bad(QStringLiteral("faltan los argumentos (\"a\")"));
    return req;
}

QByteArray encodeResponse(const Response& response) {
    QByteArray out;
    QCborStreamWriter w(&out);
    if (response.failed) {
        w.startMap(1);
        w.append(QLatin1String("x"));
        w.append(response.error);
        w.endMap();
        return out;
    }
    w.startMap(response.token.isEmpty() ? 2 : 3);
    w.append(QLatin1String("r"));
    if (response.packetResult)
        writePacket(w, *response.packetResult);
    else
        writeVariant(w, response.result);
    w.append(QLatin1String("a"));
    writeArgs(w, response.args, response.packetArgs);
    if (!response.token.isEmpty()) {
        w.append(QLatin1String("t"));
        w.append(response.token);
    }
    w.endMap();
    return out;
}

static Response decodeResponseUnchecked(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QCborStreamReader r(&buffer);  // over a device, so that declared lengths are checked against it
    checkMessage(r);
    Response resp;
    bool haveResult = false;
    readMap(r, bytes.size(), [&](const QString& key) {
        if (key == QLatin1String("x")) {
            resp.failed = true;
            resp.error = readText(r);
        } else if (key == QLatin1String("r")) {
            readValueOrPacket(r, bytes.size(), resp.result, resp.packetResult);
            haveResult = true;
        } else if (key == QLatin1String("a")) {
            readArgs(r, bytes.size(), resp.args, resp.packetArgs);
        } else if (key == QLatin1String("t")) {
            resp.token = readText(r);
        } else {
            (void)readVariant(r, bytes.size(), 1);
        }
    });
    checkEnd(r);
    if (!resp.failed && !haveResult) bad(QStringLiteral("la respuesta no trae resultado (\"r\") ni error (\"x\")"));
    return resp;
}

QByteArray encodeVersion() {
    QByteArray out;
    QCborStreamWriter w(&out);
    w.startMap(1);
    w.append(QLatin1String("v"));
    w.append(qint64(kWireVersion));
    w.endMap();
    return out;
}

static int decodeVersionUnchecked(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QCborStreamReader r(&buffer);  // over a device, so that declared lengths are checked against it
    checkMessage(r);
    int version = 0;
    readMap(r, bytes.size(), [&](const QString& key) {
        const Variant v = readVariant(r, bytes.size(), 1);
        if (key == QLatin1String("v") && v.isOrdinal()) version = v.toInt();
    });
    checkEnd(r);
    if (version <= 0) bad(QStringLiteral("no es un servidor de aplicaciones Veltra"));
    return version;
}

// The shared codec raises veltra::Error; callers of the wire tell its failures apart.
template <typename F>
auto wireGuard(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const WireError&) {
        throw;
    } catch (const Error& e) {
        throw WireError(QStringLiteral("Mensaje CBOR no válido: %1").arg(e.message()));
    }
}

Request decodeRequest(const QByteArray& bytes) { return wireGuard([&] { return decodeRequestUnchecked(bytes); }); }
Response decodeResponse(const QByteArray& bytes) { return wireGuard([&] { return decodeResponseUnchecked(bytes); }); }
int decodeVersion(const QByteArray& bytes) { return wireGuard([&] { return decodeVersionUnchecked(bytes); }); }

}  // namespace veltra::rpc
