#include "reports/CodigoBarras.h"

#include <zint.h>

#include <QPainter>
#include <memory>

namespace ventara {

namespace {

struct LiberarSimbolo {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

constexpr int kZonaQuieta = 10;

}  // namespace

std::vector<bool> modulosCode128(const QByteArray& dados, QString* erro) {
  std::vector<bool> m;
  if (dados.isEmpty()) {
    if (erro) *erro = QStringLiteral("Código de barras sem dados");
    return m;
  }
  std::unique_ptr<zint_symbol, LiberarSimbolo> s(ZBarcode_Create());
  if (!s) {
    if (erro) *erro = QStringLiteral("Sem memória para o código de barras");
    return m;
  }
  s->symbology = BARCODE_CODE128;
  s->input_mode = DATA_MODE;
  const int r = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(dados.constData()), int(dados.size()));
  if (r >= ZINT_ERROR || s->rows < 1 || s->width < 1) {
    if (erro) *erro = QStringLiteral("Código de barras inválido: ") + QString::fromLatin1(s->errtxt);
    return m;
  }
  m.reserve(size_t(s->width));
  for (int x = 0; x < s->width; ++x) m.push_back((s->encoded_data[0][x >> 3] >> (x & 7)) & 1);
  return m;
}

QImage imagemCode128(const QByteArray& dados, double largura, double altura, int pxModulo) {
  const std::vector<bool> m = modulosCode128(dados);
  if (m.empty() || largura <= 0 || altura <= 0 || pxModulo < 1) return {};
  // Whole pixels per module, the picture proportional to its rectangle.
  const int w = (int(m.size()) + 2 * kZonaQuieta) * pxModulo;
  const int h = qMax(1, int(w * altura / largura));
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i]) p.fillRect((kZonaQuieta + int(i)) * pxModulo, 0, pxModulo, h, Qt::black);
  return img;
}

}  // namespace ventara
