// The system's table of server classes: class identifier (GUID) <-> programmatic identifier, and
// what kind of object each stands for, the application server itself (reached at the computer
// name) or the in-process bridge (which learns its server from Set_Appserver). The module's own
// classes are registered from the start. Programmatic identifiers match without regard to case.
// Thread-safe.
#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace veltra::rpc {

enum class ServerKind { AppServer, Bridge };

class ServerRegistry {
  public:
    static ServerRegistry& instance();

    void add(const QUuid& classId, const QString& progId, ServerKind kind);
    std::optional<QString> progIdOf(const QUuid& classId) const;
    std::optional<QUuid> classIdOf(const QString& progId) const;
    std::optional<ServerKind> kindOf(const QUuid& classId) const;

    static constexpr const char* kModuleClassId = "{1C7F15C2-405B-4E5B-96BE-C2565FC0CB30}";
    static constexpr const char* kModuleProgId = "VNmVadar.VNmVadarDmr";
    static constexpr const char* kBridgeClassId = "{DFA51EE0-7AB7-4E8D-88C1-3AB47D8A7F8D}";
    static constexpr const char* kBridgeProgId = "VNmVadarBD.VNmVadar";

  private:
    ServerRegistry();
    struct Entry;
    struct State;
    State* state_;
};

// The platform's text form of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString guidText(const QUuid& id);

}  // namespace veltra::rpc
