// A client dataset's provider reached through a connection: AS_GetRecords(provider, commandText,
// params) with params as [name, dataType, value] arrays answers the packet; AS_ApplyUpdates(
// provider, delta, maxErrors, errorCount) answers the failed rows as [row, message] arrays.
// Failures raise veltra::Error with the server's or the connection's text.
// Used on the thread that owns the connection.
#pragma once

#include "platform/data/provider_interface.h"

namespace veltra::rpc {

class DCOMConnection;

class RemoteProvider : public data::IProvider {
  public:
    explicit RemoteProvider(DCOMConnection& connection) : connection_(connection) {}

    data::Packet getRecords(const QString& providerName, const QString& commandText,
                            const QList<data::ParamValue>& params) override;
    data::ApplyResult applyUpdates(const QString& providerName, const data::Packet& delta,
                                   int maxErrors) override;

    // The wire forms, shared with the server side.
    static Variant paramsToVariant(const QList<data::ParamValue>& params);
    static QList<data::ParamValue> paramsFromVariant(const Variant& v);  // raises on a wrong shape
    static Variant failuresToVariant(const QList<data::ApplyFailure>& failures);
    static QList<data::ApplyFailure> failuresFromVariant(const Variant& v);

  private:
    DCOMConnection& connection_;
};

}  // namespace veltra::rpc
