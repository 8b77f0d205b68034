// How the translation passes see a component. Qt has no common Caption, Hint, Items or DataSet,
// so this is where the mapping lives:
//   caption  = the "title" property (group boxes, menus) or else "text" (labels, buttons, actions,
//              check and radio boxes), never the text of an editor (line edits, spin boxes);
//   hint     = the "toolTip" property;
//   Items / Titulos, ItemIndex = list items (combo and list boxes) and grid titles: only the
//              widget library knows them (widgets/widget_component_access.h);
//   DataSet / DataSource = a component that also derives from DataAware (DataSetComponent wraps a
//              data module's dataset); the labels bound to a field are labels whose buddy (focus
//              control) is DataAware with that DataField, or carries a "DataField" property;
//   report   = a component that also derives from ReportTexts (its memo objects' texts).
// The owned components of a form or data module are all its descendant objects.
// ComponentAccess::current() is the access in force: this core one until the widget library's is
// installed (language::widgets::installWidgetAccess()). User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace veltra::data {
class ClientDataSet;
class DataSource;
}  // namespace veltra::data

namespace veltra::language {

// A component bound to data: DataSet, DataSource and DataField as the platform's controls have them.
class DataAware {
  public:
    virtual ~DataAware() = default;
    virtual data::ClientDataSet* DataSet() const { return nullptr; }
    virtual data::DataSource* DataSource() const { return nullptr; }
    virtual QString DataField() const { return QString(); }
};

// A data module's dataset as an owned component (datasets are not QObjects here).
class DataSetComponent : public QObject, public DataAware {
    Q_OBJECT
  public:
    DataSetComponent(QObject* owner, const QString& name, data::ClientDataSet* dataSet);
    data::ClientDataSet* DataSet() const override { return dataSet_; }

  private:
    data::ClientDataSet* dataSet_;  // not owned
};

// A report component whose memo objects carry texts.
class ReportTexts {
  public:
    virtual ~ReportTexts() = default;
    virtual int memoCount() const = 0;
    virtual QString memoText(int i) const = 0;
    virtual void setMemoText(int i, const QString& text) = 0;
};

class ComponentAccess {
  public:
    virtual ~ComponentAccess() = default;

    virtual std::optional<QString> caption(const QObject* c) const;
    virtual void setCaption(QObject* c, const QString& text) const;
    virtual std::optional<QString> hint(const QObject* c) const;
    virtual void setHint(QObject* c, const QString& text) const;
    // Items, or without them Titulos; nothing when the component has neither.
    virtual std::optional<QStringList> items(const QObject* c) const;
    // Replaces the texts in place, keeping the selected position.
    virtual void setItems(QObject* c, const QStringList& items) const;
    // The dataset behind DataSet or DataSource.
    virtual data::ClientDataSet* dataSet(const QObject* c) const;
    // The focus control of a label; nullptr when c is no label.
    virtual QObject* focusControl(const QObject* c) const;
    virtual QString dataField(const QObject* c) const;
    virtual ReportTexts* report(QObject* c) const;

    static const ComponentAccess& current();
    static void install(const ComponentAccess* access);  // not owned; nullptr: the core one
};

}  // namespace veltra::language
