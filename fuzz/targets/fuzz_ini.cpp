// Settings files kept on the server come back as text: any text is read as sections and keys,
// answers its reads and writes back.
#include "platform/error.h"
#include "platform/ini_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        veltra::IniFile ini;
        ini.setText(text);
        for (const QString& s : ini.ReadSections())
            for (const QString& k : ini.ReadSection(s)) (void)ini.ReadString(s, k, QString());
        (void)ini.ReadString(QStringLiteral("GENERAL"), QStringLiteral("SalarioDia"), QStringLiteral("N"));
        (void)ini.text();
    } catch (const veltra::Error&) {
    }
    return 0;
}
