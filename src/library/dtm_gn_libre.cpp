#include "library/dtm_gn_libre.h"
#include "library/report_component.h"

namespace veltra::library {

TDtmGnLibre::TDtmGnLibre(QObject* parent)
    : QObject(parent), RptErrores(new TReportComponent(QStringLiteral("RptErrores"), this)) {}

TDtmGnLibre::~TDtmGnLibre() = default;

}  // namespace veltra::library
