#include "forms/tabulation_document.h"

#include "process/json_utils.h"

namespace veltra::forms {

QString TabulationDocument::toJson() const {
    using veltra::TJsonUtils;
    TJsonUtils::Json doc = TJsonUtils::Json::object();
    TJsonUtils::setDate(&doc, QStringLiteral("fec_inic"), fecInic);
    TJsonUtils::setDate(&doc, QStringLiteral("fec_fina"), fecFina);
    TJsonUtils::SetNumber(&doc, QStringLiteral("cod_prot"), codProt);
    TJsonUtils::SetStr(&doc, QStringLiteral("tip_nomi"), tipNomi);
    TJsonUtils::SetBool(&doc, QStringLiteral("env_mail"), envMail);
    TJsonUtils::SetStr(&doc, QStringLiteral("mai_asun"), envMail ? maiAsun : QString());
    TJsonUtils::SetStr(&doc, QStringLiteral("mai_mens"), envMail ? maiMens : QString());
    TJsonUtils::SetStr(&doc, QStringLiteral("mai_terc"), QString());
    if (codEmpl) {
        // Identifications are whole numbers kept in a float column: written without a fraction.
        const double c = *codEmpl;
        if (c == double(qint64(c)))
            TJsonUtils::SetNumber(&doc, QStringLiteral("cod_empl"), qint64(c));
        else
            TJsonUtils::SetNumber(&doc, QStringLiteral("cod_empl"), c);
        TJsonUtils::SetStr(&doc, QStringLiteral("nro_cont"), nroCont);
    }
    TJsonUtils::SetNumber(&doc, QStringLiteral("origen"), origen);
    return TJsonUtils::ToJSON(&doc);
}

}  // namespace veltra::forms
