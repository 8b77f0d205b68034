// libVOpError.so: the suite's handler of application errors. PGnMostrarError writes the error
// with its context (time, window title, kind) to the developer log folder
// (<local application data>/Tessalworks/Veltra/Wrk/VOpError.log) and shows it in an error box
// over the calling window. Called from the user-interface thread.
#include "platform/suite_library.h"
#include "platform/sys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWidget>

#define VOP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A letter outside the four cases is not an error: it reads as "Aplicación".
QString kindName(char kind) {
    switch (kind) {
        case 'R':
            return QStringLiteral("Recursos");
        case 'D':
            return QStringLiteral("Base de datos");
        case 'C':
            return QStringLiteral("Conversión");
        case 'G':
            return QStringLiteral("General");
        default:
            return QStringLiteral("Aplicación");
    }
}

// Appends one entry. When the log cannot be opened the entry is dropped without notice, and the
// caller still goes on to show the box.
void writeLog(const QString& title, char kind, const QString& message) {
    const QString folder = veltra::sys::localAppDataDir() + QStringLiteral("/Tessalworks/Veltra/Wrk");
    veltra::sys::forceDirectories(folder);
    QFile f(QDir(folder).filePath(QStringLiteral("VOpError.log")));
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    // The multi-argument arg() fills all places in one pass, so a "%1" inside the title or message
    // stays as it is. Kind 'D' with the message "a", newline, "b" ends in "Base de datos (D): a
    // b".
    const QString line =
        QStringLiteral("[CLI %1] %2 | %3 (%4): %5\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), title,
                 kindName(kind), QString(QChar::fromLatin1(kind)),
                 QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    f.write(line.toUtf8());
}

// Compares internalWinId() because winId() would create a native window for each widget that has
// none yet. A zero or unknown handle gives null, which leaves the box without a parent.
QWidget* windowOf(std::uintptr_t handle) {
    if (!handle) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (std::uintptr_t(w->internalWinId()) == handle) return w;
    return nullptr;
}

}  // namespace

VOP_EXPORT void PGnMostrarError(std::uintptr_t pHandle, const char* pStTitulo, char pTipo,
                                const char* pStMensaje, bool pBoSoloRegistrar) {
    const QString title = pStTitulo ? QString::fromUtf8(pStTitulo) : QString();
    const QString message = pStMensaje ? QString::fromUtf8(pStMensaje) : QString();
    writeLog(title, pTipo, message);
    if (pBoSoloRegistrar || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QMessageBox box(QMessageBox::Critical, title.isEmpty() ? QStringLiteral("Veltra HCM") : title, message,
                    QMessageBox::Ok, windowOf(pHandle));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    box.setObjectName(QStringLiteral("VOpErrorBox"));
    // as wide as its caption in a bold title font and the title bar's icon and buttons: the window
    // manager would cut a long caption over a short message
    QFont bold = box.font();
    bold.setBold(true);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 140, 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}
