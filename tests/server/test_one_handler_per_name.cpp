// A remote name has one handler: which one ran used to depend on the order of registration.
#include "platform/error.h"
#include "server/generic/generic_registry.h"
#include "server/http/method_registry.h"

#include <gtest/gtest.h>

namespace veltra::test {
namespace {

TEST(OneHandlerPerName, ASecondRegistrationOfAFunctionOrAMethodRaisesAndKeepsTheFirst) {
    server::GenericRegistry functions;
    functions.add("&CerrarProceso",
                  [](server::GenericContext&, const VariantArray&) { return server::GenericResult::ok(); });
    EXPECT_THROW(functions.add("&CerrarProceso",
                               [](server::GenericContext&, const VariantArray&) {
                                   return server::GenericResult::failed("segundo");
                               }),
                 Error);
    EXPECT_EQ(functions.names(), QStringList{"&CerrarProceso"});

    server::MethodRegistry methods;
    methods.add("Generic", [](server::CallContext&, VariantArray&) { return Variant(); });
    try {
        methods.add("Generic", [](server::CallContext&, VariantArray&) { return Variant(1); });
        ADD_FAILURE() << "a second Generic was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("El método remoto \"Generic\" ya está registrado"));
    }
}

}  // namespace
}  // namespace veltra::test
