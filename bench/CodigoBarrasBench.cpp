// The CODE128 pictures of the page extract (two per CF-e key): zint, as the
// extract draws them now, against the hand-written set-C encoder it replaced
// (kept here only as the measure).
#include "Bancada.h"
#include "reports/Code128Leitura.h"
#include "reports/CodigoBarras.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QPainter>

using namespace ventara;

namespace {

QImage manual(const QByteArray& digitos, double largura, double altura) {
  QList<int> simbolos{105};
  for (qsizetype i = 0; i + 1 < digitos.size(); i += 2) simbolos << (digitos[i] - '0') * 10 + (digitos[i + 1] - '0');
  int soma = simbolos[0];
  for (qsizetype i = 1; i < simbolos.size(); ++i) soma += simbolos[i] * int(i);
  simbolos << soma % 103 << 106;
  QList<bool> m(10, false);
  for (int s : simbolos) {
    bool barra = true;
    for (const char* p = teste::kPadroesCode128[s]; *p; ++p, barra = !barra)
      for (int k = 0; k < *p - '0'; ++k) m << barra;
  }
  m << QList<bool>(10, false);
  const int px = 4;
  const int w = int(m.size()) * px;
  const int h = qMax(1, int(w * altura / largura));
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  for (int i = 0; i < m.size(); ++i)
    if (m[i]) p.fillRect(i * px, 0, px, h, Qt::black);
  return img;
}

const QByteArray kChave = "35260111222333000181590000040190000010000012";

void BM_Code128Zint(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(imagemCode128(kChave.left(22), 72, 8));
    benchmark::DoNotOptimize(imagemCode128(kChave.mid(22), 72, 8));
  }
}
BENCHMARK(BM_Code128Zint)->Unit(benchmark::kMicrosecond);

void BM_Code128Manual(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(manual(kChave.left(22), 72, 8));
    benchmark::DoNotOptimize(manual(kChave.mid(22), 72, 8));
  }
}
BENCHMARK(BM_Code128Manual)->Unit(benchmark::kMicrosecond);

const bench::Inicio inicio(bench::Aplicacao::Grafica, bench::Plataforma::OffscreenSeNenhuma);

}  // namespace
