/*
 * Shows a read-only table of the libraries in use: run-time version strings for Qt, OpenSSL and
 * libcurl, and for the suite's own libraries the file each was loaded from. The constructor fills
 * the table from bibliotecas(), which calls cargarBiblioteca for each suite library. Opening the
 * dialog therefore loads those libraries into the process if they were not there yet.
 */
#include "forms/widgets/dlg_depend_info.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/crypto.h>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibrary>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtGlobal>

namespace veltra::forms {

namespace {

// Does nothing when called; its address lets dladdr name the binary that contains this code.
void marca() {}

// The suite's run-time library: where the loader finds it, else beside the code that asks (a
// build keeps them in lib/ next to modules/ and tests/, an installed copy in its lib folder), else
// in VELTRA_ROOT's lib folder. The file name it came from; empty when none loads.
QString cargarBiblioteca(const QString& nombre) {
    // Destroying a QLibrary does not unload it, so a library found here stays loaded after the
    // return.
    QLibrary lib(nombre);
    if (lib.load()) return lib.fileName();
    QStringList carpetas;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&marca), &info) != 0 && info.dli_fname) {
        const QDir propia = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
        // For code in /x/modules the candidates are /x/modules and /x/modules/../lib, tried in
        // that order, with VELTRA_ROOT's folder after them.
        carpetas << propia.path() << propia.filePath(QStringLiteral("../lib"));
    }
    const QString raiz = qEnvironmentVariable("VELTRA_ROOT");
    if (!raiz.isEmpty()) carpetas << QDir(raiz).filePath(QStringLiteral("lib"));
    for (const QString& c : carpetas) {
        lib.setFileName(QDir(c).filePath(QStringLiteral("lib%1.so").arg(nombre)));
        // The canonical path removes the "..", so the table shows /x/lib/ and the file name.
        if (lib.load()) return QFileInfo(lib.fileName()).canonicalFilePath();
    }
    return QString();
}

}  // namespace

QList<QPair<QString, QString>> DlgDependInfo::bibliotecas() {
    QList<QPair<QString, QString>> l;
    l << qMakePair(QStringLiteral("Qt"), QString::fromLatin1(qVersion()));
    l << qMakePair(QStringLiteral("OpenSSL"), QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)));
    l << qMakePair(QStringLiteral("libcurl"), QString::fromLatin1(curl_version()));
    // A library that does not load still gets its row, with "no encontrada" in place of the path.
    for (const char* plugin : {"VOpError", "VOpNota", "VOpGnFunci"}) {
        const QString archivo = cargarBiblioteca(QString::fromLatin1(plugin));
        l << qMakePair(QStringLiteral("lib%1.so").arg(QLatin1String(plugin)),
                       archivo.isEmpty() ? QStringLiteral("no encontrada") : archivo);
    }
    return l;
}

DlgDependInfo::DlgDependInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgDependInfo"));
    setWindowTitle(QStringLiteral("Librerías Vinculadas"));
    auto* layout = new QVBoxLayout(this);
    const auto libs = bibliotecas();
    auto* table = new QTableWidget(int(libs.size()), 2, this);
    table->setObjectName(QStringLiteral("GrdLibrerias"));
    table->setHorizontalHeaderLabels({QStringLiteral("Librería"), QStringLiteral("Versión")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table takes ownership of the items.
    for (int i = 0; i < libs.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(libs[i].first));
        table->setItem(i, 1, new QTableWidgetItem(libs[i].second));
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Cerrar"));
    // The Close button has the reject role, so it emits rejected and never accepted; this
    // connection is what makes it close the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 260);
}

}  // namespace veltra::forms
