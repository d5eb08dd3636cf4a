#pragma once
#include <QByteArray>
#include <random>

// Reproducible random input for comparisons with a reference implementation.
inline QByteArray RandomBytes(std::mt19937& rng, qsizetype n) {
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out)
        c = char(byte(rng));
    return out;
}

inline int RandomInt(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
