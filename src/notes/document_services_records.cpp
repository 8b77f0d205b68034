/*
 * Gives the SOAP layer the description of each document service record by pairing XML element
 * names with the struct members that hold their values. Each description is a function-local
 * static, built on the first call, with initialisation that C++ makes thread-safe, and then
 * returned by const reference. The file and key records share the data-contract namespace, while
 * the two message records take the namespace of their service and nest the others as elements.
 * Elements stand in alphabetical order, which is the default member order of .NET data contracts,
 * so a new member belongs at its sorted place and not at the end.
 */
#include "notes/document_services_records.h"

namespace veltra::notes {

using soap::RecordBuilder;

const soap::RecordType& T_SALIDA2::soapType() {
    static const soap::RecordType t =
        RecordBuilder<T_SALIDA2>(QStringLiteral("T_SALIDA"), kDocumentsDcNs)
            .element(QStringLiteral("CODIGO_SALIDA"), &T_SALIDA2::CODIGO_SALIDA)
            .element(QStringLiteral("DESCRIPCION_SALIDA"), &T_SALIDA2::DESCRIPCION_SALIDA)
            .build();
    return t;
}

const soap::RecordType& T_FILE_DATABASE2::soapType() {
    using R = T_FILE_DATABASE2;
    // The member is FILE_ because FILE is already a type in the C standard library; only the
    // string decides the name on the wire. XML names are case-sensitive, so Tipo keeps its mixed
    // case, and it sorts after TABLA because 'A' (65) comes before 'i' (105).
    static const soap::RecordType t = RecordBuilder<R>(QStringLiteral("T_FILE_DATABASE"), kDocumentsDcNs)
                                          .element(QStringLiteral("EMPRESA"), &R::EMPRESA)
                                          .element(QStringLiteral("FILE"), &R::FILE_)
                                          .element(QStringLiteral("GUID"), &R::GUID)
                                          .element(QStringLiteral("LLAVE"), &R::LLAVE)
                                          .element(QStringLiteral("PROGRAMA"), &R::PROGRAMA)
                                          .element(QStringLiteral("TABLA"), &R::TABLA)
                                          .element(QStringLiteral("Tipo"), &R::Tipo)
                                          .build();
    return t;
}

const soap::RecordType& T_INFO_FILE2::soapType() {
    using R = T_INFO_FILE2;
    // Both FECHA_ elements are plain strings, so the caller formats the dates.
    // IDENTIFICACION_EMPLEADO is the one 64-bit number here; the other numeric elements are
    // 32-bit.
    static const soap::RecordType t =
        RecordBuilder<R>(QStringLiteral("T_INFO_FILE"), kDocumentsDcNs)
            .element(QStringLiteral("CODIGO_EMPRESA"), &R::CODIGO_EMPRESA)
            .element(QStringLiteral("CODIGO_MODULO"), &R::CODIGO_MODULO)
            .element(QStringLiteral("CODIGO_PROGRAMA"), &R::CODIGO_PROGRAMA)
            .element(QStringLiteral("EXTENSION"), &R::EXTENSION)
            .element(QStringLiteral("FECHA_DIGITALIZACION"), &R::FECHA_DIGITALIZACION)
            .element(QStringLiteral("FECHA_PRODUCCION"), &R::FECHA_PRODUCCION)
            .element(QStringLiteral("IDENTIFICACION_EMPLEADO"), &R::IDENTIFICACION_EMPLEADO)
            .element(QStringLiteral("IP"), &R::IP)
            .element(QStringLiteral("MAQUINA"), &R::MAQUINA)
            .element(QStringLiteral("NOMBRE_ARCHIVO"), &R::NOMBRE_ARCHIVO)
            .element(QStringLiteral("NOMBRE_PRESENTACION"), &R::NOMBRE_PRESENTACION)
            .element(QStringLiteral("NUMERO_FOLIOS"), &R::NUMERO_FOLIOS)
            .element(QStringLiteral("REGISTRO"), &R::REGISTRO)
            .element(QStringLiteral("TIPO_DOCUMENTO"), &R::TIPO_DOCUMENTO)
            .element(QStringLiteral("USUARIO"), &R::USUARIO)
            .build();
    return t;
}

const soap::RecordType& T_KEY_FILE2::soapType() {
    using R = T_KEY_FILE2;
    // When sent through KeyParameter, this record travels in an element called P_KEY_FILE, as the
    // header and detail keys do; the name given here is that of the type.
    static const soap::RecordType t = RecordBuilder<R>(QStringLiteral("T_KEY_FILE"), kDocumentsDcNs)
                                          .element(QStringLiteral("CODIGO_EMPLEADO"), &R::CODIGO_EMPLEADO)
                                          .element(QStringLiteral("CODIGO_EMPRESA"), &R::CODIGO_EMPRESA)
                                          .element(QStringLiteral("CODIGO_PROGRAMA"), &R::CODIGO_PROGRAMA)
                                          .element(QStringLiteral("IDFLUJO"), &R::IDFLUJO)
                                          .element(QStringLiteral("REGISTRO"), &R::REGISTRO)
                                          .build();
    return t;
}

const soap::RecordType& T_KEY_HEADER_ATACHMENT2::soapType() {
    using R = T_KEY_HEADER_ATACHMENT2;
    static const soap::RecordType t =
        RecordBuilder<R>(QStringLiteral("T_KEY_HEADER_ATACHMENT"), kDocumentsDcNs)
            .element(QStringLiteral("EMPRESA"), &R::EMPRESA)
            .element(QStringLiteral("GUID"), &R::GUID)
            .build();
    return t;
}

const soap::RecordType& T_KEY_DETAIL_ATACHMENT2::soapType() {
    using R = T_KEY_DETAIL_ATACHMENT2;
    static const soap::RecordType t =
        RecordBuilder<R>(QStringLiteral("T_KEY_DETAIL_ATACHMENT"), kDocumentsDcNs)
            .element(QStringLiteral("DETAIL"), &R::DETAIL)
            .element(QStringLiteral("EMPRESA"), &R::EMPRESA)
            .element(QStringLiteral("HEADER"), &R::HEADER)
            .build();
    return t;
}

// The argument is unnamed because it only selects the overload; its value is not read.
const soap::EnumType& soapEnumType(T_OPTIONS) {
    // The six names follow the enumerators, from SaveAll = 0 to SaveToService = 5, so both lists
    // must change together.
    static const soap::EnumType t{QStringLiteral("T_OPTIONS"),
                                  kDocumentsDcNs,
                                  {QStringLiteral("SaveAll"), QStringLiteral("SaveToData"),
                                   QStringLiteral("SaveToDataFile"), QStringLiteral("SaveToDataService"),
                                   QStringLiteral("SaveToFileService"), QStringLiteral("SaveToService")}};
    return t;
}

const soap::RecordType& ObjectFileMTOM::soapType() {
    using R = ObjectFileMTOM;
    // InfoFile is a T_FILE_DATABASE2 here but a T_INFO_FILE2 in ObjectFileSOAPOf, although the
    // element name is the same.
    static const soap::RecordType t = RecordBuilder<R>(QStringLiteral("ObjectFileMTOM"), kMtomNs)
                                          .element(QStringLiteral("InfoFile"), &R::InfoFile)
                                          .element(QStringLiteral("InfoMessage"), &R::InfoMessage)
                                          .element(QStringLiteral("ObjectFile"), &R::ObjectFile)
                                          .build();
    return t;
}

template <int Service>
const soap::RecordType& ObjectFileSOAPOf<Service>::soapType() {
    using R = ObjectFileSOAPOf<Service>;
    // Service 0 gives kMtomNs and any other value gives kHttprioNs. Each instantiation has its own
    // static, so the two descriptions never mix.
    static const soap::RecordType t =
        RecordBuilder<R>(QStringLiteral("ObjectFileSOAP"), Service == 0 ? kMtomNs : kHttprioNs)
            .element(QStringLiteral("InfoFile"), &R::InfoFile)
            .element(QStringLiteral("InfoMessage"), &R::InfoMessage)
            .element(QStringLiteral("ObjectFile"), &R::ObjectFile)
            .element(QStringLiteral("OptionsFile"), &R::OptionsFile)
            .build();
    return t;
}

// The template member is defined in this source file, so other files can link only against the
// instantiations listed here. A further Service value needs its own line and its own namespace
// choice above.
template struct ObjectFileSOAPOf<0>;
template struct ObjectFileSOAPOf<1>;

}  // namespace veltra::notes
