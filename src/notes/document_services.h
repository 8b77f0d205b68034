// The client-side contract of the suite's document web services: IMTOMServiceManager (the file
// store: native storage, database storage, configuration) and IHTTPRIOServiceManager (the
// integration-server variant), SOAP 1.1 document/literal, UTF-8. Each operation's request is an
// element named after it in the service's target namespace, its answer the element with
// "Response" added holding "<operation>Result"; a T_SALIDA result and the P_KEY_FILE parameters
// are in the data-contract namespace. SOAP action: target namespace + "/" + interface + "/" +
// operation. registerDocumentServices() registers both interfaces (and so their records) with
// the SOAP registry; the module does it when it loads. Nothing in the module calls the operations;
// the client classes let a caller bind to a service. A client belongs to one thread.
#pragma once

#include "notes/document_services_records.h"
#include "platform/soap/soap_client.h"
#include "platform/soap/soap_service.h"

#include <memory>

namespace veltra::notes {

// Message wrappers. Op names the operation: static QString name(), static QString ns().
template <class Op>
struct NoParameters {
    static const soap::RecordType& soapType() {
        static const soap::RecordType t = soap::RecordBuilder<NoParameters>(Op::name(), Op::ns()).build();
        return t;
    }
};
template <class Op, class File = ObjectFileSOAP>
struct ObjectFileParameter {
    std::optional<File> P_ObjectFileSOAP;
    static const soap::RecordType& soapType() {
        static const soap::RecordType t =
            soap::RecordBuilder<ObjectFileParameter>(Op::name(), Op::ns())
                .element(QStringLiteral("P_ObjectFileSOAP"), &ObjectFileParameter::P_ObjectFileSOAP)
                .build();
        return t;
    }
};
template <class Op, class Key>
struct KeyParameter {
    std::optional<Key> P_KEY_FILE;
    static const soap::RecordType& soapType() {
        static const soap::RecordType t =
            soap::RecordBuilder<KeyParameter>(Op::name(), Op::ns())
                .element(QStringLiteral("P_KEY_FILE"), &KeyParameter::P_KEY_FILE, kDocumentsDcNs)
                .build();
        return t;
    }
};
// "<operation>Response" holding "<operation>Result" of type T; a T_SALIDA result is in the
// data-contract namespace.
template <class Op, class T>
struct ResultOf {
    std::optional<T> Result;
    static const soap::RecordType& soapType() {
        static const soap::RecordType t =
            soap::RecordBuilder<ResultOf>(Op::name() + QStringLiteral("Response"), Op::ns())
                .element(Op::name() + QStringLiteral("Result"), &ResultOf::Result,
                         std::is_same_v<T, T_SALIDA2> ? kDocumentsDcNs : Op::ns())
                .build();
        return t;
    }
};
struct SetDBConnectionAppSettingsRequest {
    std::optional<QString> CONN, PROVIDER;
    static const soap::RecordType& soapType();
};
struct SetImpersonationAppSettingsRequest {
    std::optional<QString> USER, PASSWORD, DOMAIN;
    static const soap::RecordType& soapType();
};

std::shared_ptr<const soap::ServiceDescription> mtomServiceDescription();
std::shared_ptr<const soap::ServiceDescription> httprioServiceDescription();
void registerDocumentServices();  // idempotent

class IMTOMServiceManager {
  public:
    explicit IMTOMServiceManager(const QUrl& address, const soap::HttpClient& http = soap::HttpClient());

    ObjectFileMTOM LoadFileOnNativeStorage(const ObjectFileMTOM& file) const;
    T_SALIDA2 LoadFileOnNativeStorageMiravel(const ObjectFileSOAP& P_ObjectFileSOAP) const;
    T_SALIDA2 MigrateFileOnNativeStorage(const ObjectFileSOAP& P_ObjectFileSOAP) const;
    T_SALIDA2 ViewListOfAttachments() const;
    QByteArray GetFileFromNativeStorage() const;
    T_SALIDA2 DropFileOnNativeStorage() const;
    T_SALIDA2 DropAllFilesOnNativeStorage() const;
    T_SALIDA2 CreateItemsAppSettings() const;
    T_SALIDA2 SetDBConnectionAppSettings(const QString& CONN, const QString& PROVIDER) const;
    T_SALIDA2 SetImpersonationAppSettings(const QString& USER, const QString& PASSWORD,
                                          const QString& DOMAIN) const;
    T_SALIDA2 IsServiceOnline() const;
    ObjectFileSOAP LoadFileInServer(const ObjectFileSOAP& file) const;
    QByteArray GetFileUploadFromDataBase() const;
    T_SALIDA2 DeleteFileOnDataBase() const;
    T_SALIDA2 DeleteAllFileOnDataBase() const;
    T_SALIDA2 GetFileNameFromDataBase() const;
    T_SALIDA2 GetFileNameFromGuidW(const T_KEY_HEADER_ATACHMENT2& P_KEY_FILE) const;
    T_SALIDA2 GetFileNameFromDataBaseW(const T_KEY_FILE2& P_KEY_FILE) const;
    QByteArray GetFileUploadFromDataBaseW(const T_KEY_FILE2& P_KEY_FILE) const;
    T_SALIDA2 DeleteFileOnDataBaseW(const T_KEY_FILE2& P_KEY_FILE) const;
    T_SALIDA2 DropFileOnNativeStorageW(const T_KEY_DETAIL_ATACHMENT2& P_KEY_FILE) const;
    QByteArray GetFileFromNativeStorageW(const T_KEY_DETAIL_ATACHMENT2& P_KEY_FILE) const;
    QByteArray GetFileFromStorageGUID(const T_KEY_HEADER_ATACHMENT2& P_KEY_FILE) const;
    T_SALIDA2 ViewListOfAttachmentsW(const T_KEY_HEADER_ATACHMENT2& P_KEY_FILE) const;

  private:
    soap::Client client_;
};

class IHTTPRIOServiceManager {
  public:
    explicit IHTTPRIOServiceManager(const QUrl& address, const soap::HttpClient& http = soap::HttpClient());

    T_SALIDA2 DeleteFileByKey() const;
    T_SALIDA2 GetFileNameByKey() const;
    QByteArray GetFileUploadByKey() const;
    T_SALIDA2 LoadInIntegrationServer(const ObjectFileSOAPHttprio& P_ObjectFileSOAP) const;
    qint32 GetInterfaceInstalledOnServer() const;
    T_SALIDA2 GetURLDocumentViewerOnServer() const;

  private:
    soap::Client client_;
};

}  // namespace veltra::notes
