/*
 * Collects pairs of name and version in a static function and shows them in a read-only table. The
 * versions are asked of the libraries at run time; for the plugins the second column holds the
 * path of the file found, or a text saying it was not found. The list is taken once, so the table
 * shows the state at the moment of opening.
 */
#include "forms/widgets/dlg_depend_info.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLibrary>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtGlobal>

namespace veltra::forms {

QList<QPair<QString, QString>> DlgDependInfo::bibliotecas() {
    QList<QPair<QString, QString>> l;
    l << qMakePair(QStringLiteral("Qt"), QString::fromLatin1(qVersion()));
    l << qMakePair(QStringLiteral("OpenSSL"), QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)));
    l << qMakePair(QStringLiteral("libcurl"), QString::fromLatin1(curl_version()));
    for (const char* plugin : {"VOpError", "VOpNota", "VOpGnFunci"}) {
        QLibrary lib(QString::fromLatin1(plugin));
        // Presence is tested by really loading the plugin. It stays loaded afterwards, because
        // QLibrary's destructor does not unload.
        const bool present = lib.load();
        l << qMakePair(QStringLiteral("lib%1.so").arg(QLatin1String(plugin)),
                       present ? lib.fileName() : QStringLiteral("no encontrada"));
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
    for (int i = 0; i < libs.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(libs[i].first));
        table->setItem(i, 1, new QTableWidgetItem(libs[i].second));
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Cerrar"));
    // The Close button has the reject role, so the box emits rejected() for it and not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 260);
}

}  // namespace veltra::forms
