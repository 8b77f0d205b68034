#include "server/methods/divipol.h"

#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "protocol/remote_names.h"
#include "server/http/method_registry.h"
#include "server/methods/server_methods.h"

namespace veltra::server {

using data::FieldType;

VariantArray DiviPol::names(db::Connection& c, const VariantArray& codes) {
    if (codes.size() > 4) throw Error(QStringLiteral("DiviPol espera a lo sumo cuatro códigos"));
    int code[4] = {0, 0, 0, 0};
    for (int i = 0; i < codes.size(); ++i) {
        try {
            code[i] = codes[i].isEmptyOrNull() ? 0 : codes[i].toInt();
        } catch (const Error&) {
            throw Error(QStringLiteral("Los códigos de la división política no son válidos"));
        }
    }
    auto nameOf = [&](const QString& sql, std::initializer_list<int> keys) -> QString {
        db::Params p;
        int i = 0;
        for (int k : keys) p << data::ParamValue{QStringLiteral("P%1").arg(i++), FieldType::SmallInt, k};
        const Variant v = c.scalar(sql, p);
        return v.isEmptyOrNull() ? kNoExiste : v.toString().trimmed();
    };
    VariantArray out;
    for (int level = 0; level < codes.size(); ++level) {
        const int own = code[level];
        if (level == 3 && own == 0) {
            out << Variant(QString());
            continue;
        }
        if (own == 0) {
            out << Variant(kNoExiste);
            continue;
        }
        QString name;
        switch (level) {
            case 0:
                name =
                    nameOf(QStringLiteral("SELECT nom_pais FROM gn_paise WHERE cod_pais = :P0"), {code[0]});
                break;
            case 1:
                name = nameOf(QStringLiteral(
                                  "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P0 AND cod_dpto = :P1 AND "
                                  "cod_mpio = 0 AND cod_loca = 0"),
                              {code[0], code[1]});
                break;
            case 2:
                name = nameOf(QStringLiteral(
                                  "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P0 AND cod_dpto = :P1 AND "
                                  "cod_mpio = :P2 AND cod_loca = 0"),
                              {code[0], code[1], code[2]});
                break;
            default:
                name = nameOf(QStringLiteral(
                                  "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P0 AND cod_dpto = :P1 AND "
                                  "cod_mpio = :P2 AND cod_loca = :P3"),
                              {code[0], code[1], code[2], code[3]});
        }
        out << Variant(name);
    }
    return out;
}

void registerDiviPol(MethodRegistry& methods) {
    methods.add(protocol::method::DiviPol, [](CallContext& ctx, VariantArray& args) {
        while (args.size() < 3) args << Variant();
        const Session& s = ServerMethods::sessionOf(ctx);
        try {
            const VariantArray codes = args[0].isArray() ? args[0].toArray() : VariantArray{args[0]};
            args[1] = Variant(DiviPol::names(db::threadConnection(s.databaseUrl), codes));
            args[2] = Variant(QString());
            return Variant(0);
        } catch (const Error& e) {
            args[1] = Variant(VariantArray());
            args[2] = Variant(e.message());
            return Variant(1);
        }
    });
}

}  // namespace veltra::server
