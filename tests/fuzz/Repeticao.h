#pragma once
// The replay driver of the fuzz targets when they are not built for libFuzzer:
// every seed, the files named on the command line, then FUZZ_RODADAS (or the
// target's default) deterministic mutations of them, each handed to
// LLVMFuzzerTestOneInput. A crash or a sanitizer report fails the ctest entry.
#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace ventara::fuzz {

using Mutacao = QByteArray (*)(QByteArray, std::mt19937&);

inline int repetir(int argc, char** argv, std::vector<QByteArray> entradas, Mutacao mutar, unsigned semente,
                   int rodadasPadrao) {
  for (int i = 1; i < argc; ++i) {
    QFile f(QString::fromLocal8Bit(argv[i]));
    if (f.open(QIODevice::ReadOnly)) entradas.push_back(f.readAll());
  }
  std::mt19937 rng(semente);
  const int rodadas = std::getenv("FUZZ_RODADAS") ? std::atoi(std::getenv("FUZZ_RODADAS")) : rodadasPadrao;
  for (const QByteArray& e : entradas)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(e.constData()), size_t(e.size()));
  for (int i = 0; i < rodadas; ++i) {
    const QByteArray m = mutar(entradas[size_t(rng() % entradas.size())], rng);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(m.constData()), size_t(m.size()));
  }
  std::printf("%d entradas sem falha\n", int(entradas.size()) + rodadas);
  return 0;
}

}  // namespace ventara::fuzz
