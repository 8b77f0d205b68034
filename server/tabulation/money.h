// Amounts as whole cents. Movements are summed by the database as integers of cents and every
// total after that is integer arithmetic, so that a run's figures are exact however many values
// like 0.10 and 0.70 they add up; doubles appear only where a figure is shown or written.
// Plain functions; thread-safe.
#pragma once

#include <QtGlobal>
#include <cmath>

namespace veltra::server::tabulation {

using Cents = qint64;

inline Cents toCents(double value) {
    return Cents(std::llround(value * 100.0));
}
inline double fromCents(Cents value) {
    return double(value) / 100.0;
}

}  // namespace veltra::server::tabulation
