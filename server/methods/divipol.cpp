#include "server/methods/divipol.h"

#include "platform/error.h"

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
        case 0: name = nameOf(QStringLiteral("SELECT nom_pais FROM gn_paise WHERE cod_pais = :P0"), {code[0]}); break;
        case 1:
            name = nameOf(QStringLiteral("SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P0 AND cod_dpto = :P1 AND "
                                         "cod_mpio = 0 AND cod_loca = 0"),
                          {code[0], code[1]});
            break;
        case 2:
            name = nameOf(QStringLiteral("SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P0 AND cod_dpto = :P1 AND "
                                         "cod_mpio = :P2 AND cod_loca = 0"),
                          {code[0], code[1], code[2]});
            break;
        default:
            name = nameOf(QStringLiteral("SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P0 AND cod_dpto = :P1 AND "
                                         "cod_mpio = :P2 AND cod_loca = :P3"),
                          {code[0], code[1], code[2], code[3]});
        }
        out << Variant(name);
    }
    return out;
}

}  // namespace veltra::server
