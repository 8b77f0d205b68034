// TDtmGnLibre: names of the political division, from the module's four division lists or through
// the application server's DiviPol method.
#include "library/dtm_gn_libre.h"

#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "protocol/remote_names.h"

namespace veltra::library {

namespace {

const QString kNoExiste = QStringLiteral("NO EXISTE");
const QString kProveedor = QStringLiteral("DtsPTemporal");

// The four lists, a child of the module so that they live and die with it.
class DiviPolLists : public QObject {
  public:
    static inline const QString kName = QStringLiteral("DtmGnLibreDiviPol");

    explicit DiviPolLists(QObject* owner) : QObject(owner) {
        setObjectName(kName);
        prepare(pais, QStringLiteral("QryPais"), QStringLiteral("select * from gn_paise"),
                QStringLiteral("cod_pais > 0"));
        prepare(dpto, QStringLiteral("QryDpto"),
                QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
                QStringLiteral("cod_dpto > 0"));
        prepare(mpio, QStringLiteral("QryMpio"),
                QStringLiteral(
                    "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and "
                    "cod_loca = 0"),
                QStringLiteral("cod_mpio > 0"));
        prepare(loca, QStringLiteral("QryLoca"),
                QStringLiteral(
                    "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0"),
                QStringLiteral("cod_loca > 0"));
    }

    data::ClientDataSet pais, dpto, mpio, loca;

  private:
    static void prepare(data::ClientDataSet& q, const QString& name, const QString& sql,
                        const QString& filter) {
        q.setName(name).setProviderName(kProveedor).setCommandText(sql);
        q.setFilter(filter).setFiltered(true);
    }
};

DiviPolLists& listsOf(QObject* module) {
    if (auto* l = module->findChild<DiviPolLists*>(DiviPolLists::kName, Qt::FindDirectChildrenOnly))
        return *l;
    return *new DiviPolLists(module);
}

void openOnce(data::ClientDataSet& q, rpc::DCOMConnection* connection) {
    if (q.Active()) return;
    if (!connection)
        throw Error(QStringLiteral("No hay conexión con el servidor para abrir %1").arg(q.Name()));
    q.setRemoteServer(&connection->Provider());
    q.Open();
}

QString nameAt(data::ClientDataSet& q, const QString& keys, const VariantArray& values,
               const QString& field) {
    return q.Locate(keys, Variant(values)) ? q.FieldByName(field).AsString() : kNoExiste;
}

}  // namespace

data::ClientDataSet& TDtmGnLibre::QryPais() {
    return listsOf(this).pais;
}
data::ClientDataSet& TDtmGnLibre::QryDpto() {
    return listsOf(this).dpto;
}
data::ClientDataSet& TDtmGnLibre::QryMpio() {
    return listsOf(this).mpio;
}
data::ClientDataSet& TDtmGnLibre::QryLoca() {
    return listsOf(this).loca;
}

void TDtmGnLibre::LocalQuerys(rpc::DCOMConnection* DComConnection, const Variant& Pais, const Variant& Dpto,
                              const Variant& Mpio, const Variant& Loca, QString& NomPais, QString& NomDpto,
                              QString& NomMpio, QString& NomLoca) {
    DiviPolLists& l = listsOf(this);
    for (data::ClientDataSet* q : {&l.pais, &l.dpto, &l.mpio, &l.loca}) openOnce(*q, DComConnection);

    NomPais = nameAt(l.pais, QStringLiteral("cod_pais"), {Pais}, QStringLiteral("nom_pais"));
    NomDpto = nameAt(l.dpto, QStringLiteral("cod_pais;cod_dpto"), {Pais, Dpto}, QStringLiteral("nom_mpio"));
    NomMpio = nameAt(l.mpio, QStringLiteral("cod_pais;cod_dpto;cod_mpio"), {Pais, Dpto, Mpio},
                     QStringLiteral("nom_mpio"));
    NomLoca.clear();
    if (!Loca.isNull()) {
        NomLoca = nameAt(l.loca, QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
                         {Pais, Dpto, Mpio, Loca}, QStringLiteral("nom_mpio"));
        // a locality 0 is "none", not an unknown one
        if (NomLoca == kNoExiste && Loca == Variant(0)) NomLoca.clear();
    }
}

void TDtmGnLibre::DiviPol(rpc::DCOMConnection* pDComConnection, data::ClientDataSet& pQry,
                          const VariantArray& pArValores, const QStringList& pArNombre) {
    if (!pDComConnection) throw Error(QStringLiteral("No hay conexión con el servidor para DiviPol"));
    DiviPol(pDComConnection->AppServer(), pQry, pArValores, pArNombre);
}

void TDtmGnLibre::DiviPol(rpc::ServerObject& pServer, data::ClientDataSet& pQry,
                          const VariantArray& pArValores, const QStringList& pArNombre) {
    VariantArray valores = pArValores;
    for (Variant& v : valores)
        if (v.isNull()) v = Variant(0);
    VariantArray args{Variant(valores), Variant(VariantArray()), Variant(QString())};
    const Variant code = pServer.invoke(protocol::method::DiviPol, args);
    if (code.isEmptyOrNull() || code != Variant(0)) throw Error(args.value(2).toString());

    const Variant& nombres = args[1];
    // every field and every name is checked before the first field is written
    QList<data::Field*> campos;
    for (int i = 0; i < pArNombre.size(); ++i) {
        campos << &pQry.FieldByName(pArNombre[i]);
        (void)nombres[i];
    }
    for (int i = 0; i < campos.size(); ++i) campos[i]->setAsString(nombres[i].toString());
}

}  // namespace veltra::library
