// The CODE128 pictures of the page extract (two per CF-e key): zint, as the
// extract draws them now, against the hand-written set-C encoder it replaced
// (kept here only as the measure).
#include "Bancada.h"
#include "reports/CodigoBarras.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QPainter>

using namespace ventara;

namespace {

constexpr const char* kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

QImage manual(const QByteArray& digitos, double largura, double altura) {
  QList<int> simbolos{105};
  for (qsizetype i = 0; i + 1 < digitos.size(); i += 2) simbolos << (digitos[i] - '0') * 10 + (digitos[i + 1] - '0');
  int soma = simbolos[0];
  for (qsizetype i = 1; i < simbolos.size(); ++i) soma += simbolos[i] * int(i);
  simbolos << soma % 103 << 106;
  QList<bool> m(10, false);
  for (int s : simbolos) {
    bool barra = true;
    for (const char* p = kCode128[s]; *p; ++p, barra = !barra)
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
