// The gallery's window: every control of the module on a page of its own, bound to the demo data
// of the application server (contracts, companies, prototypes, positions, employees, notes).
// Main thread only; the connection is not owned.
#pragma once

#include "controls/s_client_dataset.h"
#include "controls/s_data_source.h"

#include <QWidget>
#include <memory>

class QTabWidget;

namespace veltra::rpc {
class DCOMConnection;
}

namespace gallery {

class GalleryWindow : public QWidget {
  public:
    GalleryWindow(veltra::rpc::DCOMConnection& conn, int company, QWidget* parent = nullptr);
    ~GalleryWindow() override;

    QTabWidget* pages() const { return pages_; }

  private:
    QWidget* datesPage();
    QWidget* codesPage();
    QWidget* lookupPage();
    QWidget* qbePage();
    QWidget* reconcilePage();
    std::unique_ptr<veltra::controls::SClientDataSet> dataSet(const QString& provider, const QString& sql);

    veltra::rpc::DCOMConnection& conn_;
    int company_;
    QTabWidget* pages_;
    std::unique_ptr<veltra::controls::SClientDataSet> contratos_, empleados_, notas_, validacion_;
    veltra::controls::SDataSource contratosSrc_, empleadosSrc_, notasSrc_;
    std::unique_ptr<veltra::data::ClientDataSet> cargo_;
};

}  // namespace gallery
