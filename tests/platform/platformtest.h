// Format settings the platform tests run under, fixed so that no expectation depends on the
// machine's locale.
#pragma once

#include "platform/fmt.h"

#include <QByteArray>
#include <QtGlobal>

namespace veltra::test {

inline fmt::FormatSettings spanishSettings() {
    fmt::FormatSettings s;
    s.shortDateFormat = "dd/mm/yyyy";
    s.longDateFormat = "dddd, d \"de\" mmmm \"de\" yyyy";
    s.dateSeparator = '/';
    s.shortTimeFormat = "hh:nn";
    s.longTimeFormat = "hh:nn:ss";
    s.timeSeparator = ':';
    s.decimalSeparator = '.';
    s.thousandSeparator = ',';
    s.timeAMString = "a.m.";
    s.timePMString = "p.m.";
    s.shortMonthNames = {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"};
    s.longMonthNames = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                        "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    s.shortDayNames = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
    s.longDayNames = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
    return s;
}

// Puts settings in force for one test and restores the previous ones afterwards.
class ScopedSettings {
  public:
    explicit ScopedSettings(const fmt::FormatSettings& s) : saved_(fmt::settings()) { fmt::setSettings(s); }
    ~ScopedSettings() { fmt::setSettings(saved_); }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

  private:
    fmt::FormatSettings saved_;
};

// Sets an environment variable for one test (a null value unsets it) and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace veltra::test
