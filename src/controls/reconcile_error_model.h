// ReconcileErrorModel: what the standard reconcile-error dialog shows and answers for a record the
// provider could not apply: the kind of update and the provider's message, each field with its
// modified value (the client's change), its conflicting value (the database's, which the provider
// does not send back, so it shows as not available) and its original value, the reconcile actions
// with the one chosen, and the corrections typed for the record. apply() writes the corrections
// into the record when the choice is to correct it.
// Main thread only; the dataset is not owned and is positioned on the failed record.
#pragma once

#include "platform/data/client_dataset.h"

#include <QList>
#include <QMap>
#include <QString>

namespace veltra::controls {

// The database engines' refusals (SQLite's and PostgreSQL's texts) as a sentence for the user that
// names the field by its label in `ds`; empty when `raw` is none of them.
QString mensajeDeRestriccion(const QString& raw, const data::ClientDataSet& ds);

class ReconcileErrorModel {
  public:
    struct Row {
        QString field;
        QString modified;     // the client's value; kUnchanged when the change left it alone
        QString conflicting;  // kNotAvailable
        QString original;
        bool changed = false;
    };
    static const QString kUnchanged;
    static const QString kNotAvailable;

    ReconcileErrorModel(data::ClientDataSet& dataSet, const data::EReconcileError& error,
                        data::TUpdateKind kind);

    QString caption() const;  // "Error de actualización - Modificar"
    // What the user reads: a refusal of the database's rules (a check, a required value, a
    // repeated key, a missing reference) in Spanish naming the field; other messages as they are.
    const QString& message() const { return message_; }
    // The provider's own text, for the details and the log.
    const QString& detail() const { return detail_; }
    data::TUpdateKind kind() const { return kind_; }
    // Every field, or only the changed ones.
    QList<Row> rows(bool changedOnly) const;

    // The actions the dialog offers, in its order, and their captions.
    static const QList<data::TReconcileAction>& actions();
    static QString actionCaption(data::TReconcileAction a);
    data::TReconcileAction action() const { return action_; }
    void setAction(data::TReconcileAction a) { action_ = a; }

    // A corrected value typed for a field (used when the action is to correct).
    void correct(const QString& field, const QString& text);
    const QMap<QString, QString>& corrections() const { return corrections_; }
    // The answer for the dataset: with Correct, the corrections are put into the record first.
    data::TReconcileAction apply();

  private:
    data::ClientDataSet& ds_;
    QString message_, detail_;
    data::TUpdateKind kind_;
    QList<Row> rows_;
    data::TReconcileAction action_ = data::raSkip;
    QMap<QString, QString> corrections_;
};

}  // namespace veltra::controls
