// libVOpNota.so: the suite's notes print library. PImprimirNota asks the notes form for the rows
// of its command text, writes them as a PDF (one block per note: subject, dates, alert, the five
// lines and the free text) under <VELTRA_ROOT>/Wrk/Notas and opens it with the desktop's default
// program. Called from the user-interface thread of a program with a QGuiApplication.
#include "platform/suite_library.h"
#include "platform/sys.h"

#include <QDateTime>
#include <QDir>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <nlohmann/json.hpp>
#include <string>

#define VOP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Json = nlohmann::ordered_json;

QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

// A missing column, a JSON null or a number gives an empty text, as does a row that is not an
// object. Callers can therefore test isEmpty() without checking the row's shape.
QString field(const Json& row, const char* name) {
    const auto it = row.find(name);
    if (it == row.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

QString priorityName(const QString& code) {
    if (code == QLatin1String("0")) return QStringLiteral("Alta");
    if (code == QLatin1String("1")) return QStringLiteral("Media");
    if (code == QLatin1String("2")) return QStringLiteral("Baja");
    return QString();
}

// Builds the whole document as HTML for QTextDocument. Texts from the rows and the caller go
// through esc(), so a note containing "<b>" prints those characters instead of changing the
// layout.
QString html(const Json& rows, const QString& user, const QString& form, const QString& fieldName,
             const QString& fieldValue) {
    QString h = QStringLiteral("<h2>Notas Veltra HCM</h2><p>Forma: %1").arg(esc(form));
    if (!fieldName.isEmpty())
        h += QStringLiteral(" &nbsp; Campo: %1 = %2").arg(esc(fieldName), esc(fieldValue));
    h += QStringLiteral("<br>Usuario: %1 &nbsp; Impreso: %2</p><hr>")
             .arg(esc(user), esc(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"))));
    for (const Json& r : rows) {
        h += QStringLiteral("<h3>%1. %2</h3><p>Fecha Nota: %3 &nbsp; Usuario: %4</p>")
                 .arg(esc(field(r, "RMT_NOTA")), esc(field(r, "TEM_NOTA")), esc(field(r, "FEC_NOTA")),
                      esc(field(r, "USU_NOTA")));
        if (field(r, "ALE_NOTA") == QLatin1String("S"))
            h += QStringLiteral("<p>Alerta: %1 &nbsp; Prioridad: %2 &nbsp; Cumplida: %3</p>")
                     .arg(esc(field(r, "FEC_ALER")), esc(priorityName(field(r, "PRI_ALER"))),
                          esc(field(r, "CUM_ALER")));
        h += QStringLiteral("<p>");
        for (int i = 1; i <= 5; ++i) {
            // Reads DES_NOT1 to DES_NOT5. The temporary byte array lives until the end of this
            // full expression, so the pointer stays valid while field() runs.
            const QString line = field(r, QStringLiteral("DES_NOT%1").arg(i).toLatin1().constData());
            if (!line.isEmpty()) h += QStringLiteral("%1: %2<br>").arg(i).arg(esc(line));
        }
        h += QStringLiteral("</p>");
        const QString text = field(r, "LIT_NOTA");
        // Escaping must come before the line breaks are inserted; the other way round, the break
        // tags themselves would be escaped and printed as text.
        if (!text.isEmpty())
            h += QStringLiteral("<p>%1</p>").arg(esc(text).replace(QLatin1Char('\n'), "<br>"));
        h += QStringLiteral("<hr>");
    }
    return h;
}

QString utf8(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

}  // namespace

// Answers the path of the PDF, or an empty text when the server table or its Notas callback is
// missing, the answer is not a JSON array, or the folder cannot be made. The pointer refers to a
// per-thread buffer that the next call on the same thread overwrites.
VOP_EXPORT const char* PImprimirNota(std::uintptr_t, const char* pStUsuario,
                                     const TVOpNotaServidor* pServidor, const char* pStCommandText,
                                     const char*, const char* pStValorCampo, const char* pStNombreCampo,
                                     const char* pStNombreForma) {
    thread_local std::string written;
    written.clear();
    if (!pServidor || !pServidor->Notas) return written.c_str();
    char* answer = pServidor->Notas(pServidor->Contexto, pStCommandText ? pStCommandText : "");
    Json rows = Json::array();
    if (answer) {
        // Parsing with exceptions off turns malformed text into a discarded value, which the
        // is_array() test below rejects. The parsed rows hold their own copies, so the answer can
        // be released at once. A null answer keeps the empty array and still prints a document
        // with only the heading.
        rows = Json::parse(answer, nullptr, false);
        if (pServidor->Liberar) pServidor->Liberar(answer);
    }
    if (!rows.is_array()) return written.c_str();

    const QString form = utf8(pStNombreForma).trimmed();
    const QString folder = QDir(veltra::sys::veltraRoot()).filePath(QStringLiteral("Wrk/Notas"));
    if (!veltra::sys::forceDirectories(folder)) return written.c_str();
    // Only ASCII letters, digits, "_" and "-" stay in the file name, so a form title cannot add
    // folders to the path: "Nómina/1" becomes "N_mina_1". The milliseconds in the time stamp keep
    // successive prints apart.
    QString safe = form;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString file = QDir(folder).filePath(
        QStringLiteral("Notas_%1_%2.pdf")
            .arg(safe, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz"))));
    {
        // The enclosing braces destroy the document and the writer before the file is handed to
        // the desktop, so the viewer opens a finished PDF.
        QPdfWriter pdf(file);
        pdf.setTitle(QStringLiteral("Notas ") + form);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        QTextDocument doc;
        doc.setHtml(html(rows, utf8(pStUsuario).trimmed(), form, utf8(pStNombreCampo), utf8(pStValorCampo)));
        doc.print(&pdf);
    }
    veltra::sys::openWithDefaultProgram(file);
    written = file.toStdString();
    return written.c_str();
}
