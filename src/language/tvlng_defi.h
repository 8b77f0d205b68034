// TVLngDefi: the language component. It holds a dictionary document (JsonText: {"texto": ...,
// "campo": ..., "etiqueta": ...}, each {"traducciones": [{"original": ..., "traducido": ...}]}),
// builds its three dictionaries on the first translation after a non-blank document and keeps them
// for its life (a later SetJsonText does not rebuild them), and translates the components a form
// or data module owns in three passes: plain texts (captions, hints, list items keeping their
// selected position, report texts, field display labels), field names (display labels and the
// labels bound to those fields), and the labels of the controls registered in Controles. Keys are
// the originals trimmed and upper-cased; texts not in a dictionary stay as they are.
// What a caption, hint, list or dataset is for a Qt object is ComponentAccess's mapping (see
// component_access.h); forms install the widget library's with widgets::installWidgetAccess().
// The process form base creates one, named "VLngDefiVeltra", as a child of the form; a form may
// own more. User-interface thread only.
#pragma once

#include "language/component_access.h"
#include "language/tvlanguage.h"
#include "language/tvlng_control_list.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace veltra::language {

class TVLngDefi : public QObject {
    Q_OBJECT
  public:
    explicit TVLngDefi(QObject* owner = nullptr);
    ~TVLngDefi() override;

    TVLngGdControlList& Controles() { return FControles; }
    const TVLngGdControlList& Controles() const { return FControles; }
    QString JsonText() const { return FStJsonText; }
    void SetJsonText(const QString& text);

    // Translates every component the form (or data module) owns. Nothing happens for a blank or
    // unparsable document.
    void Translate(QObject* aFormOrDataModule);

    // The access the passes use; nullptr (the default): ComponentAccess::current().
    TVLngDefi& setAccess(const ComponentAccess* access);

    // The dictionaries as built (empty before the first translation).
    const QHash<QString, TVLanguage>& textoPlano() const { return FDcTextoPlano; }
    const QHash<QString, TVLanguage>& campos() const { return FDcCampos; }
    const QHash<QString, TVLanguage>& etiquetas() const { return FDcEtiquetas; }
    bool diccionariosCreados() const { return FBoDiccionarios; }

    static QString keyOf(const QString& text) { return text.trimmed().toUpper(); }

    // A message in the plain-text dictionary of the current document, line by line (the line
    // breaks kept): a line found whole is replaced; else a line "Label: value" gets its label
    // ("Label:" or "Label") translated and keeps its value. What is not found stays as it is.
    // Unlike the passes, it follows a later SetJsonText: a form may change its company.
    QString TraducirMensaje(const QString& text) const;

  private:
    bool buildDictionaries();
    void plainTextPass(const QObjectList& components) const;
    void fieldPass(const QObjectList& components) const;
    void labelPass(const QObjectList& components) const;
    const ComponentAccess& access() const;

    TVLngGdControlList FControles;
    QString FStJsonText;
    QHash<QString, TVLanguage> FDcTextoPlano, FDcCampos, FDcEtiquetas;
    bool FBoDiccionarios = false;
    const ComponentAccess* access_ = nullptr;
    mutable QString FStMensajesDe;
    mutable QHash<QString, TVLanguage> FDcMensajes;
};

}  // namespace veltra::language
