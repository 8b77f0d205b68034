#include "notes/document_services.h"

namespace veltra::notes {

namespace {

// The operation tags the message wrappers are named by.
#define VELTRA_DOC_OP(NS, NAME)                                 \
    struct NAME {                                               \
        static QString name() { return QStringLiteral(#NAME); } \
        static QString ns() { return NS; }                      \
    };

namespace mtom {
VELTRA_DOC_OP(kMtomNs, LoadFileOnNativeStorageMiravel)
VELTRA_DOC_OP(kMtomNs, MigrateFileOnNativeStorage)
VELTRA_DOC_OP(kMtomNs, ViewListOfAttachments)
VELTRA_DOC_OP(kMtomNs, GetFileFromNativeStorage)
VELTRA_DOC_OP(kMtomNs, DropFileOnNativeStorage)
VELTRA_DOC_OP(kMtomNs, DropAllFilesOnNativeStorage)
VELTRA_DOC_OP(kMtomNs, CreateItemsAppSettings)
VELTRA_DOC_OP(kMtomNs, SetDBConnectionAppSettings)
VELTRA_DOC_OP(kMtomNs, SetImpersonationAppSettings)
VELTRA_DOC_OP(kMtomNs, IsServiceOnline)
VELTRA_DOC_OP(kMtomNs, GetFileUploadFromDataBase)
VELTRA_DOC_OP(kMtomNs, DeleteFileOnDataBase)
VELTRA_DOC_OP(kMtomNs, DeleteAllFileOnDataBase)
VELTRA_DOC_OP(kMtomNs, GetFileNameFromDataBase)
VELTRA_DOC_OP(kMtomNs, GetFileNameFromGuidW)
VELTRA_DOC_OP(kMtomNs, GetFileNameFromDataBaseW)
VELTRA_DOC_OP(kMtomNs, GetFileUploadFromDataBaseW)
VELTRA_DOC_OP(kMtomNs, DeleteFileOnDataBaseW)
VELTRA_DOC_OP(kMtomNs, DropFileOnNativeStorageW)
VELTRA_DOC_OP(kMtomNs, GetFileFromNativeStorageW)
VELTRA_DOC_OP(kMtomNs, GetFileFromStorageGUID)
VELTRA_DOC_OP(kMtomNs, ViewListOfAttachmentsW)
}  // namespace mtom

namespace httprio {
VELTRA_DOC_OP(kHttprioNs, DeleteFileByKey)
VELTRA_DOC_OP(kHttprioNs, GetFileNameByKey)
VELTRA_DOC_OP(kHttprioNs, GetFileUploadByKey)
VELTRA_DOC_OP(kHttprioNs, LoadInIntegrationServer)
VELTRA_DOC_OP(kHttprioNs, GetInterfaceInstalledOnServer)
VELTRA_DOC_OP(kHttprioNs, GetURLDocumentViewerOnServer)
}  // namespace httprio

#undef VELTRA_DOC_OP

template <class Op>
using Salida = ResultOf<Op, T_SALIDA2>;
template <class Op>
using Bytes = ResultOf<Op, QByteArray>;

template <class Req, class Resp>
soap::Operation op(const QString& name, const QString& prefix) {
    return soap::operation<Req, Resp>(name, prefix);
}

}  // namespace

const soap::RecordType& SetDBConnectionAppSettingsRequest::soapType() {
    using R = SetDBConnectionAppSettingsRequest;
    static const soap::RecordType t =
        soap::RecordBuilder<R>(QStringLiteral("SetDBConnectionAppSettings"), kMtomNs)
            .element(QStringLiteral("CONN"), &R::CONN)
            .element(QStringLiteral("PROVIDER"), &R::PROVIDER)
            .build();
    return t;
}

const soap::RecordType& SetImpersonationAppSettingsRequest::soapType() {
    using R = SetImpersonationAppSettingsRequest;
    static const soap::RecordType t =
        soap::RecordBuilder<R>(QStringLiteral("SetImpersonationAppSettings"), kMtomNs)
            .element(QStringLiteral("USER"), &R::USER)
            .element(QStringLiteral("PASSWORD"), &R::PASSWORD)
            .element(QStringLiteral("DOMAIN"), &R::DOMAIN)
            .build();
    return t;
}

std::shared_ptr<const soap::ServiceDescription> mtomServiceDescription() {
    static const std::shared_ptr<const soap::ServiceDescription> d = [] {
        using namespace mtom;
        auto s = std::make_shared<soap::ServiceDescription>();
        s->interfaceName = QStringLiteral("IMTOMServiceManager");
        s->targetNs = kMtomNs;
        s->serviceName = QStringLiteral("MTOMServiceManager");
        s->portName = QStringLiteral("BasicHttpBinding_IMTOMServiceManager");
        s->bindingName = QStringLiteral("BasicHttpBinding_IMTOMServiceManager");
        const QString prefix = kMtomNs + QStringLiteral("/IMTOMServiceManager/");
        s->operations = {
            op<ObjectFileMTOM, ObjectFileMTOM>(QStringLiteral("LoadFileOnNativeStorage"), prefix),
            op<ObjectFileParameter<LoadFileOnNativeStorageMiravel>, Salida<LoadFileOnNativeStorageMiravel>>(
                QStringLiteral("LoadFileOnNativeStorageMiravel"), prefix),
            op<ObjectFileParameter<MigrateFileOnNativeStorage>, Salida<MigrateFileOnNativeStorage>>(
                QStringLiteral("MigrateFileOnNativeStorage"), prefix),
            op<NoParameters<ViewListOfAttachments>, Salida<ViewListOfAttachments>>(
                QStringLiteral("ViewListOfAttachments"), prefix),
            op<NoParameters<GetFileFromNativeStorage>, Bytes<GetFileFromNativeStorage>>(
                QStringLiteral("GetFileFromNativeStorage"), prefix),
            op<NoParameters<DropFileOnNativeStorage>, Salida<DropFileOnNativeStorage>>(
                QStringLiteral("DropFileOnNativeStorage"), prefix),
            op<NoParameters<DropAllFilesOnNativeStorage>, Salida<DropAllFilesOnNativeStorage>>(
                QStringLiteral("DropAllFilesOnNativeStorage"), prefix),
            op<NoParameters<CreateItemsAppSettings>, Salida<CreateItemsAppSettings>>(
                QStringLiteral("CreateItemsAppSettings"), prefix),
            op<SetDBConnectionAppSettingsRequest, Salida<SetDBConnectionAppSettings>>(
                QStringLiteral("SetDBConnectionAppSettings"), prefix),
            op<SetImpersonationAppSettingsRequest, Salida<SetImpersonationAppSettings>>(
                QStringLiteral("SetImpersonationAppSettings"), prefix),
            op<NoParameters<IsServiceOnline>, Salida<IsServiceOnline>>(QStringLiteral("IsServiceOnline"),
                                                                       prefix),
            op<ObjectFileSOAP, ObjectFileSOAP>(QStringLiteral("LoadFileInServer"), prefix),
            op<NoParameters<GetFileUploadFromDataBase>, Bytes<GetFileUploadFromDataBase>>(
                QStringLiteral("GetFileUploadFromDataBase"), prefix),
            op<NoParameters<DeleteFileOnDataBase>, Salida<DeleteFileOnDataBase>>(
                QStringLiteral("DeleteFileOnDataBase"), prefix),
            op<NoParameters<DeleteAllFileOnDataBase>, Salida<DeleteAllFileOnDataBase>>(
                QStringLiteral("DeleteAllFileOnDataBase"), prefix),
            op<NoParameters<GetFileNameFromDataBase>, Salida<GetFileNameFromDataBase>>(
                QStringLiteral("GetFileNameFromDataBase"), prefix),
            op<KeyParameter<GetFileNameFromGuidW, T_KEY_HEADER_ATACHMENT2>, Salida<GetFileNameFromGuidW>>(
                QStringLiteral("GetFileNameFromGuidW"), prefix),
            op<KeyParameter<GetFileNameFromDataBaseW, T_KEY_FILE2>, Salida<GetFileNameFromDataBaseW>>(
                QStringLiteral("GetFileNameFromDataBaseW"), prefix),
            op<KeyParameter<GetFileUploadFromDataBaseW, T_KEY_FILE2>, Bytes<GetFileUploadFromDataBaseW>>(
                QStringLiteral("GetFileUploadFromDataBaseW"), prefix),
            op<KeyParameter<DeleteFileOnDataBaseW, T_KEY_FILE2>, Salida<DeleteFileOnDataBaseW>>(
                QStringLiteral("DeleteFileOnDataBaseW"), prefix),
            op<KeyParameter<DropFileOnNativeStorageW, T_KEY_DETAIL_ATACHMENT2>,
               Salida<DropFileOnNativeStorageW>>(QStringLiteral("DropFileOnNativeStorageW"), prefix),
            op<KeyParameter<GetFileFromNativeStorageW, T_KEY_DETAIL_ATACHMENT2>,
               Bytes<GetFileFromNativeStorageW>>(QStringLiteral("GetFileFromNativeStorageW"), prefix),
            op<KeyParameter<GetFileFromStorageGUID, T_KEY_HEADER_ATACHMENT2>, Bytes<GetFileFromStorageGUID>>(
                QStringLiteral("GetFileFromStorageGUID"), prefix),
            op<KeyParameter<ViewListOfAttachmentsW, T_KEY_HEADER_ATACHMENT2>, Salida<ViewListOfAttachmentsW>>(
                QStringLiteral("ViewListOfAttachmentsW"), prefix),
        };
        return std::shared_ptr<const soap::ServiceDescription>(std::move(s));
    }();
    return d;
}

std::shared_ptr<const soap::ServiceDescription> httprioServiceDescription() {
    static const std::shared_ptr<const soap::ServiceDescription> d = [] {
        using namespace httprio;
        auto s = std::make_shared<soap::ServiceDescription>();
        s->interfaceName = QStringLiteral("IHTTPRIOServiceManager");
        s->targetNs = kHttprioNs;
        s->serviceName = QStringLiteral("HTTPRIOServiceManager");
        s->portName = QStringLiteral("BasicHttpBinding_IHTTPRIOServiceManager");
        s->bindingName = QStringLiteral("BasicHttpBinding_IHTTPRIOServiceManager");
        const QString prefix = kHttprioNs + QStringLiteral("/IHTTPRIOServiceManager/");
        s->operations = {
            op<NoParameters<DeleteFileByKey>, Salida<DeleteFileByKey>>(QStringLiteral("DeleteFileByKey"),
                                                                       prefix),
            op<NoParameters<GetFileNameByKey>, Salida<GetFileNameByKey>>(QStringLiteral("GetFileNameByKey"),
                                                                         prefix),
            op<NoParameters<GetFileUploadByKey>, Bytes<GetFileUploadByKey>>(
                QStringLiteral("GetFileUploadByKey"), prefix),
            op<ObjectFileParameter<LoadInIntegrationServer, ObjectFileSOAPHttprio>,
               Salida<LoadInIntegrationServer>>(QStringLiteral("LoadInIntegrationServer"), prefix),
            op<NoParameters<GetInterfaceInstalledOnServer>, ResultOf<GetInterfaceInstalledOnServer, qint32>>(
                QStringLiteral("GetInterfaceInstalledOnServer"), prefix),
            op<NoParameters<GetURLDocumentViewerOnServer>, Salida<GetURLDocumentViewerOnServer>>(
                QStringLiteral("GetURLDocumentViewerOnServer"), prefix),
        };
        return std::shared_ptr<const soap::ServiceDescription>(std::move(s));
    }();
    return d;
}

void registerDocumentServices() {
    soap::Registry::instance().add(mtomServiceDescription());
    soap::Registry::instance().add(httprioServiceDescription());
}

IMTOMServiceManager::IMTOMServiceManager(const QUrl& address, const soap::HttpClient& http)
    : client_(mtomServiceDescription(), address, http) {
    registerDocumentServices();
}

IHTTPRIOServiceManager::IHTTPRIOServiceManager(const QUrl& address, const soap::HttpClient& http)
    : client_(httprioServiceDescription(), address, http) {
    registerDocumentServices();
}

namespace {

template <class Op, class T, class Req>
T resultOf(const soap::Client& c, const Req& r) {
    return c.call<ResultOf<Op, T>>(Op::name(), r).Result.value_or(T{});
}

template <class Op, class T>
T resultOf(const soap::Client& c) {
    return resultOf<Op, T>(c, NoParameters<Op>{});
}

template <class Op, class Key>
KeyParameter<Op, Key> keyed(const Key& k) {
    KeyParameter<Op, Key> r;
    r.P_KEY_FILE = k;
    return r;
}

template <class Op, class File = ObjectFileSOAP>
ObjectFileParameter<Op, File> withFile(const File& f) {
    ObjectFileParameter<Op, File> r;
    r.P_ObjectFileSOAP = f;
    return r;
}

}  // namespace

ObjectFileMTOM IMTOMServiceManager::LoadFileOnNativeStorage(const ObjectFileMTOM& file) const {
    return client_.call<ObjectFileMTOM>(QStringLiteral("LoadFileOnNativeStorage"), file);
}
T_SALIDA2 IMTOMServiceManager::LoadFileOnNativeStorageMiravel(const ObjectFileSOAP& f) const {
    return resultOf<mtom::LoadFileOnNativeStorageMiravel, T_SALIDA2>(
        client_, withFile<mtom::LoadFileOnNativeStorageMiravel>(f));
}
T_SALIDA2 IMTOMServiceManager::MigrateFileOnNativeStorage(const ObjectFileSOAP& f) const {
    return resultOf<mtom::MigrateFileOnNativeStorage, T_SALIDA2>(
        client_, withFile<mtom::MigrateFileOnNativeStorage>(f));
}
T_SALIDA2 IMTOMServiceManager::ViewListOfAttachments() const {
    return resultOf<mtom::ViewListOfAttachments, T_SALIDA2>(client_);
}
QByteArray IMTOMServiceManager::GetFileFromNativeStorage() const {
    return resultOf<mtom::GetFileFromNativeStorage, QByteArray>(client_);
}
T_SALIDA2 IMTOMServiceManager::DropFileOnNativeStorage() const {
    return resultOf<mtom::DropFileOnNativeStorage, T_SALIDA2>(client_);
}
T_SALIDA2 IMTOMServiceManager::DropAllFilesOnNativeStorage() const {
    return resultOf<mtom::DropAllFilesOnNativeStorage, T_SALIDA2>(client_);
}
T_SALIDA2 IMTOMServiceManager::CreateItemsAppSettings() const {
    return resultOf<mtom::CreateItemsAppSettings, T_SALIDA2>(client_);
}
T_SALIDA2 IMTOMServiceManager::SetDBConnectionAppSettings(const QString& CONN,
                                                          const QString& PROVIDER) const {
    SetDBConnectionAppSettingsRequest r;
    r.CONN = CONN;
    r.PROVIDER = PROVIDER;
    return resultOf<mtom::SetDBConnectionAppSettings, T_SALIDA2>(client_, r);
}
T_SALIDA2 IMTOMServiceManager::SetImpersonationAppSettings(const QString& USER, const QString& PASSWORD,
                                                           const QString& DOMAIN) const {
    SetImpersonationAppSettingsRequest r;
    r.USER = USER;
    r.PASSWORD = PASSWORD;
    r.DOMAIN = DOMAIN;
    return resultOf<mtom::SetImpersonationAppSettings, T_SALIDA2>(client_, r);
}
T_SALIDA2 IMTOMServiceManager::IsServiceOnline() const {
    return resultOf<mtom::IsServiceOnline, T_SALIDA2>(client_);
}
ObjectFileSOAP IMTOMServiceManager::LoadFileInServer(const ObjectFileSOAP& file) const {
    return client_.call<ObjectFileSOAP>(QStringLiteral("LoadFileInServer"), file);
}
QByteArray IMTOMServiceManager::GetFileUploadFromDataBase() const {
    return resultOf<mtom::GetFileUploadFromDataBase, QByteArray>(client_);
}
T_SALIDA2 IMTOMServiceManager::DeleteFileOnDataBase() const {
    return resultOf<mtom::DeleteFileOnDataBase, T_SALIDA2>(client_);
}
T_SALIDA2 IMTOMServiceManager::DeleteAllFileOnDataBase() const {
    return resultOf<mtom::DeleteAllFileOnDataBase, T_SALIDA2>(client_);
}
T_SALIDA2 IMTOMServiceManager::GetFileNameFromDataBase() const {
    return resultOf<mtom::GetFileNameFromDataBase, T_SALIDA2>(client_);
}
T_SALIDA2 IMTOMServiceManager::GetFileNameFromGuidW(const T_KEY_HEADER_ATACHMENT2& k) const {
    return resultOf<mtom::GetFileNameFromGuidW, T_SALIDA2>(client_, keyed<mtom::GetFileNameFromGuidW>(k));
}
T_SALIDA2 IMTOMServiceManager::GetFileNameFromDataBaseW(const T_KEY_FILE2& k) const {
    return resultOf<mtom::GetFileNameFromDataBaseW, T_SALIDA2>(client_,
                                                               keyed<mtom::GetFileNameFromDataBaseW>(k));
}
QByteArray IMTOMServiceManager::GetFileUploadFromDataBaseW(const T_KEY_FILE2& k) const {
    return resultOf<mtom::GetFileUploadFromDataBaseW, QByteArray>(client_,
                                                                  keyed<mtom::GetFileUploadFromDataBaseW>(k));
}
T_SALIDA2 IMTOMServiceManager::DeleteFileOnDataBaseW(const T_KEY_FILE2& k) const {
    return resultOf<mtom::DeleteFileOnDataBaseW, T_SALIDA2>(client_, keyed<mtom::DeleteFileOnDataBaseW>(k));
}
T_SALIDA2 IMTOMServiceManager::DropFileOnNativeStorageW(const T_KEY_DETAIL_ATACHMENT2& k) const {
    return resultOf<mtom::DropFileOnNativeStorageW, T_SALIDA2>(client_,
                                                               keyed<mtom::DropFileOnNativeStorageW>(k));
}
QByteArray IMTOMServiceManager::GetFileFromNativeStorageW(const T_KEY_DETAIL_ATACHMENT2& k) const {
    return resultOf<mtom::GetFileFromNativeStorageW, QByteArray>(client_,
                                                                 keyed<mtom::GetFileFromNativeStorageW>(k));
}
QByteArray IMTOMServiceManager::GetFileFromStorageGUID(const T_KEY_HEADER_ATACHMENT2& k) const {
    return resultOf<mtom::GetFileFromStorageGUID, QByteArray>(client_,
                                                              keyed<mtom::GetFileFromStorageGUID>(k));
}
T_SALIDA2 IMTOMServiceManager::ViewListOfAttachmentsW(const T_KEY_HEADER_ATACHMENT2& k) const {
    return resultOf<mtom::ViewListOfAttachmentsW, T_SALIDA2>(client_, keyed<mtom::ViewListOfAttachmentsW>(k));
}

T_SALIDA2 IHTTPRIOServiceManager::DeleteFileByKey() const {
    return resultOf<httprio::DeleteFileByKey, T_SALIDA2>(client_);
}
T_SALIDA2 IHTTPRIOServiceManager::GetFileNameByKey() const {
    return resultOf<httprio::GetFileNameByKey, T_SALIDA2>(client_);
}
QByteArray IHTTPRIOServiceManager::GetFileUploadByKey() const {
    return resultOf<httprio::GetFileUploadByKey, QByteArray>(client_);
}
T_SALIDA2 IHTTPRIOServiceManager::LoadInIntegrationServer(const ObjectFileSOAPHttprio& f) const {
    return resultOf<httprio::LoadInIntegrationServer, T_SALIDA2>(
        client_, withFile<httprio::LoadInIntegrationServer, ObjectFileSOAPHttprio>(f));
}
qint32 IHTTPRIOServiceManager::GetInterfaceInstalledOnServer() const {
    return resultOf<httprio::GetInterfaceInstalledOnServer, qint32>(client_);
}
T_SALIDA2 IHTTPRIOServiceManager::GetURLDocumentViewerOnServer() const {
    return resultOf<httprio::GetURLDocumentViewerOnServer, T_SALIDA2>(client_);
}

}  // namespace veltra::notes
