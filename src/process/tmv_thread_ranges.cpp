#include "process/tmv_thread_ranges.h"

#include <algorithm>

namespace veltra::process {

int limitarNumHilos(int pNumHilos, int pMaximoPermitido) {
    if (pNumHilos <= 0) return 1;
    const int techo = pMaximoPermitido > 0 ? std::min(pMaximoPermitido, kMaximoHilos) : 1;
    return std::min(pNumHilos, techo);
}

int calibrarNumHilos(int pRegistros, int pNumHilos, int pMinimo, int pMaximoPermitido) {
    if (pNumHilos <= 1) return limitarNumHilos(pNumHilos, pMaximoPermitido);
    const int minimo = std::max(1, pMinimo);
    if (pRegistros / pNumHilos > minimo) return limitarNumHilos(pNumHilos, pMaximoPermitido);
    return limitarNumHilos(pRegistros / minimo + 1, pMaximoPermitido);
}

int registrosPorHilo(int pRegistros, int pNumHilos, bool pCopiaAbierta) {
    if (pNumHilos > 1) return pRegistros / pNumHilos;
    return pCopiaAbierta ? pRegistros : 0;
}

RangoHilo rangoPorPosicion(int pHilo, int pNumHilos, int pPorHilo, int pRegistros) {
    RangoHilo r;
    r.minimo = pPorHilo * (pHilo - 1) + 1;
    r.maximo = pHilo >= pNumHilos ? pRegistros : pPorHilo * pHilo;
    return r;
}

}  // namespace veltra::process
