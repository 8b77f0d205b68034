#include "library/dtm_gn_libre.h"

#include "platform/error.h"

namespace veltra::library {

std::array<std::atomic<TDateTime>, TDtmGnLibre::kCronometros> TDtmGnLibre::lArCronometros{};

namespace {

std::atomic<TDateTime>& slot(std::array<std::atomic<TDateTime>, TDtmGnLibre::kCronometros>& table, int n) {
    // an unchecked slot would write outside the table
    if (n < 1 || n > TDtmGnLibre::kCronometros)
        throw Error(QStringLiteral("Cronómetro %1 inválido para la función Cronometro").arg(n));
    return table[std::size_t(n - 1)];
}

}  // namespace

TDateTime TDtmGnLibre::IniciarCronometro(int pByCronometro) {
    return Cronometro(pByCronometro, u'I');
}

TDateTime TDtmGnLibre::GetTiempoCronometro(int pByCronometro) {
    return Cronometro(pByCronometro, u'R');
}

TDateTime TDtmGnLibre::Cronometro(int pByCronometro, QChar pChAccion) {
    if (pChAccion != u'I' && pChAccion != u'R')
        throw Error(QStringLiteral("Accion inválida para la función Cronometro"));
    std::atomic<TDateTime>& s = slot(lArCronometros, pByCronometro);
    const TDateTime now = dt::now();
    if (pChAccion == u'I') {
        s.store(now, std::memory_order_relaxed);
        return now;
    }
    return now - s.load(std::memory_order_relaxed);
}

}  // namespace veltra::library
