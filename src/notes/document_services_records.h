// The records of the suite's document web services (the file store IMTOMServiceManager and its
// integration-server variant IHTTPRIOServiceManager), as their wire format has them: the
// data-contract records (classes with the suffix 2, XML type names without it) in the
// data-contract namespace of the service library "MTOMServiceManager", the storage options sent
// by name, and the two message records ObjectFileMTOM and ObjectFileSOAP in the service's target
// namespace. Every element is optional and sent only when assigned, in the order listed.
// Plain values; their descriptions are built once and shared read-only.
#pragma once

#include "platform/soap/soap_types.h"

#include <optional>

namespace veltra::notes {

inline const QString kMtomNs = QStringLiteral("Tessalworks.MTOM.Documentation");
inline const QString kHttprioNs = QStringLiteral("Tessalworks.HTTPRIO.Documentation");
inline const QString kDocumentsDcNs = soap::dataContractNamespace(QStringLiteral("MTOMServiceManager"));

struct T_SALIDA2 {
    std::optional<qint32> CODIGO_SALIDA;        // result code
    std::optional<QString> DESCRIPCION_SALIDA;  // result text
    static const soap::RecordType& soapType();
};

struct T_FILE_DATABASE2 {
    std::optional<qint32> EMPRESA;
    std::optional<QString> FILE_;  // the element FILE
    std::optional<QString> GUID;
    std::optional<QString> LLAVE;
    std::optional<QString> PROGRAMA;
    std::optional<QString> TABLA;
    std::optional<qint32> Tipo;
    static const soap::RecordType& soapType();
};

struct T_INFO_FILE2 {
    std::optional<qint32> CODIGO_EMPRESA;
    std::optional<QString> CODIGO_MODULO;
    std::optional<QString> CODIGO_PROGRAMA;
    std::optional<QString> EXTENSION;
    std::optional<QString> FECHA_DIGITALIZACION;
    std::optional<QString> FECHA_PRODUCCION;
    std::optional<qint64> IDENTIFICACION_EMPLEADO;
    std::optional<QString> IP;
    std::optional<QString> MAQUINA;
    std::optional<QString> NOMBRE_ARCHIVO;
    std::optional<QString> NOMBRE_PRESENTACION;
    std::optional<qint32> NUMERO_FOLIOS;
    std::optional<qint32> REGISTRO;
    std::optional<qint32> TIPO_DOCUMENTO;
    std::optional<QString> USUARIO;
    static const soap::RecordType& soapType();
};

struct T_KEY_FILE2 {
    std::optional<qint32> CODIGO_EMPLEADO;
    std::optional<qint32> CODIGO_EMPRESA;
    std::optional<QString> CODIGO_PROGRAMA;
    std::optional<qint32> IDFLUJO;
    std::optional<qint32> REGISTRO;
    static const soap::RecordType& soapType();
};

struct T_KEY_HEADER_ATACHMENT2 {
    std::optional<qint32> EMPRESA;
    std::optional<QString> GUID;
    static const soap::RecordType& soapType();
};

struct T_KEY_DETAIL_ATACHMENT2 {
    std::optional<qint32> DETAIL;
    std::optional<qint32> EMPRESA;
    std::optional<qint32> HEADER;
    static const soap::RecordType& soapType();
};

enum class T_OPTIONS {
    SaveAll,
    SaveToData,
    SaveToDataFile,
    SaveToDataService,
    SaveToFileService,
    SaveToService
};
const soap::EnumType& soapEnumType(T_OPTIONS);

struct ObjectFileMTOM {
    std::optional<T_FILE_DATABASE2> InfoFile;
    std::optional<T_SALIDA2> InfoMessage;
    std::optional<QByteArray> ObjectFile;
    static const soap::RecordType& soapType();
};

// ObjectFileSOAP in the target namespace of one service (0: the file store, 1: the integration
// server): each service's description holds its own.
template <int Service>
struct ObjectFileSOAPOf {
    std::optional<T_INFO_FILE2> InfoFile;
    std::optional<T_SALIDA2> InfoMessage;
    std::optional<QByteArray> ObjectFile;
    std::optional<T_OPTIONS> OptionsFile;
    static const soap::RecordType& soapType();
};
using ObjectFileSOAP = ObjectFileSOAPOf<0>;
using ObjectFileSOAPHttprio = ObjectFileSOAPOf<1>;

}  // namespace veltra::notes
