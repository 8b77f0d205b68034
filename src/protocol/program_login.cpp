#include "protocol/program_login.h"

#include "platform/error.h"

namespace veltra {

namespace {

QString textAt(const VariantArray& a, int i) {
    if (i >= a.size() || a[i].isEmptyOrNull()) return QString();
    try {
        return a[i].toString();
    } catch (const Error&) {
        return QString();
    }
}

int intAt(const VariantArray& a, int i, int absent = 0) {
    if (i >= a.size() || a[i].isEmptyOrNull()) return absent;
    try {
        return a[i].toInt();
    } catch (const Error&) {
        return absent;
    }
}

bool boolAt(const VariantArray& a, int i) {
    if (i >= a.size() || a[i].isEmptyOrNull()) return false;
    try {
        return a[i].toBool();
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

VariantArray ProgramLoginRequest::toArray() const {
    VariantArray a{Variant(alias),   Variant(user),    Variant(password), Variant(userType),
                   Variant(company), Variant(program), Variant(address),  Variant(protocol)};
    if (worker) a << Variant(kWorkerMark);
    return a;
}

ProgramLoginRequest ProgramLoginRequest::fromArray(const VariantArray& a) {
    ProgramLoginRequest r;
    r.alias = textAt(a, Alias);
    r.user = textAt(a, User);
    r.password = textAt(a, Password);
    r.userType = textAt(a, UserType);
    r.company = intAt(a, Company);
    r.program = textAt(a, Program);
    r.address = textAt(a, Address);
    r.protocol = textAt(a, Protocol);
    r.worker = textAt(a, Worker).trimmed().compare(kWorkerMark, Qt::CaseInsensitive) == 0;
    return r;
}

VariantArray ProgramLoginAnswer::toArray() const {
    return VariantArray{
        Variant(driver),        Variant(database),        Variant(server),
        Variant(message),       Variant(blocked),         Variant(mustChangePassword),
        Variant(hasCompanies),  Variant(companyCodes),    Variant(companyNames),
        Variant(serverVersion), Variant(serverDate),      Variant(permissionText),
        Variant(sessionNumber), Variant(shortDateFormat), Variant::smallInt(std::int16_t(workers)),
        Variant(trace),
    };
}

ProgramLoginAnswer ProgramLoginAnswer::fromArray(const VariantArray& a) {
    ProgramLoginAnswer r;
    r.driver = textAt(a, Driver);
    r.database = textAt(a, Database);
    r.server = textAt(a, Server);
    r.message = textAt(a, Message);
    r.blocked = boolAt(a, Blocked);
    r.mustChangePassword = boolAt(a, MustChangePassword);
    r.hasCompanies = boolAt(a, HasCompanies);
    r.companyCodes = textAt(a, CompanyCodes);
    r.companyNames = textAt(a, CompanyNames);
    r.serverVersion = textAt(a, ServerVersion);
    r.serverDate = textAt(a, ServerDate);
    r.permissionText = textAt(a, PermissionText);
    r.sessionNumber = intAt(a, SessionNumber);
    r.shortDateFormat = textAt(a, ShortDateFormat);
    r.workers = intAt(a, Workers, 1);
    r.trace = boolAt(a, Trace);
    return r;
}

}  // namespace veltra
