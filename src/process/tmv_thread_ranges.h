// The arithmetic of splitting a run among workers: the limit on the number of workers, its
// calibration to the record count, and the record range of a worker by position. Ranges are
// 1-based record positions of the dataset copy, both ends included.
// Pure functions; any thread.
#pragma once

namespace veltra::process {

// The hard ceiling of workers in one run, whatever the session allows.
constexpr int kMaximoHilos = 20;
// The least records per worker that a process client may ask for.
constexpr int kMinimoRegistrosHilos = 10;

struct RangoHilo {
    int minimo = 0;  // first record position
    int maximo = 0;  // last record position
    friend bool operator==(const RangoHilo&, const RangoHilo&) = default;
};

// The limit rule of a worker count: 0 or less becomes 1; more than allowed is cut to the smaller of
// pMaximoPermitido (when positive) and kMaximoHilos.
int limitarNumHilos(int pNumHilos, int pMaximoPermitido);

// The worker count fitted to pRegistros records: kept while each worker gets more than pMinimo
// records, else pRegistros div pMinimo + 1; the limit rule applies. Counts of 1 or less are left to
// the limit rule alone.
int calibrarNumHilos(int pRegistros, int pNumHilos, int pMinimo, int pMaximoPermitido);

// Records per worker: the even share with several workers; with one, all of them when the copy is
// open, else none.
int registrosPorHilo(int pRegistros, int pNumHilos, bool pCopiaAbierta);

// Range of worker pHilo (from 1) among pNumHilos with pPorHilo records each; the last worker ends
// at pRegistros.
RangoHilo rangoPorPosicion(int pHilo, int pNumHilos, int pPorHilo, int pRegistros);

}  // namespace veltra::process
