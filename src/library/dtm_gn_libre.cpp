#include "library/dtm_gn_libre.h"

namespace veltra::library {

TDtmGnLibre::TDtmGnLibre(QObject* parent) : QObject(parent) {}

TDtmGnLibre::~TDtmGnLibre() = default;

}  // namespace veltra::library
