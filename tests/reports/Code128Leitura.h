#pragma once
// A reader of CODE128 symbols for the tests, written from the published symbol
// table: it reads the bar widths back the way a scanner does and answers the data
// (code sets B and C), or empty when the symbol is not readable (bad pattern,
// check digit or stop).
#include <QByteArray>
#include <QImage>
#include <vector>

namespace ventara::teste {

// Bar and space widths of symbols 0..106 (106: stop, with its final bar); the
// barcode benchmark's hand-written encoder draws from this table too.
inline const char* const kPadroesCode128[107] = {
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

// Data of the symbol whose bar widths (in modules, bar first) are `larguras`.
inline QByteArray lerLargurasCode128(const std::vector<int>& larguras) {
  if (larguras.size() < 13 || (larguras.size() - 7) % 6 != 0) return {};
  std::vector<int> valores;
  for (size_t i = 0; i < larguras.size(); i += 6) {
    const bool fim = i + 7 == larguras.size();
    QByteArray p;
    for (size_t k = 0; k < (fim ? 7u : 6u); ++k) p += char('0' + larguras[i + k]);
    int v = -1;
    for (int s = 0; s < 107; ++s)
      if (p == kPadroesCode128[s]) v = s;
    if (v < 0) return {};
    valores.push_back(v);
    if (fim) break;
  }
  if (valores.size() < 3 || valores.back() != 106) return {};
  int soma = valores[0];
  for (size_t i = 1; i + 2 < valores.size(); ++i) soma += valores[i] * int(i);
  if (soma % 103 != valores[valores.size() - 2]) return {};
  QByteArray dados;
  int conjunto = valores[0];  // 104 B, 105 C
  if (conjunto != 104 && conjunto != 105) return {};
  for (size_t i = 1; i + 2 < valores.size(); ++i) {
    const int v = valores[i];
    if (conjunto == 105 && v < 100) dados += QByteArray::number(v).rightJustified(2, '0');
    else if (conjunto == 105 && v == 100) conjunto = 104;
    else if (conjunto == 104 && v < 95) dados += char(v + 32);
    else if (conjunto == 104 && v == 99) conjunto = 105;
    else return {};
  }
  return dados;
}

// The same from modules (true = bar), quiet zones allowed around.
inline QByteArray lerModulosCode128(const std::vector<bool>& m) {
  std::vector<int> larguras;
  size_t i = 0;
  while (i < m.size() && !m[i]) ++i;
  size_t fim = m.size();
  while (fim > i && !m[fim - 1]) --fim;
  while (i < fim) {
    size_t j = i;
    while (j < fim && m[j] == m[i]) ++j;
    larguras.push_back(int(j - i));
    i = j;
  }
  for (int l : larguras)
    if (l < 1 || l > 4) return {};
  return lerLargurasCode128(larguras);
}

// The same from a picture: its middle row, the narrowest run taken as one module.
inline QByteArray lerImagemCode128(const QImage& img) {
  if (img.isNull()) return {};
  const int y = img.height() / 2;
  std::vector<bool> px;
  for (int x = 0; x < img.width(); ++x) px.push_back(qGray(img.pixel(x, y)) < 128);
  size_t menor = px.size();
  for (size_t i = 0; i < px.size();) {
    size_t j = i;
    while (j < px.size() && px[j] == px[i]) ++j;
    if (px[i] || (i > 0 && j < px.size())) menor = std::min(menor, j - i);  // quiet zones do not count
    i = j;
  }
  if (menor == 0 || menor == px.size()) return {};
  std::vector<bool> m;
  for (size_t i = 0; i < px.size(); i += menor) m.push_back(px[i]);
  return lerModulosCode128(m);
}

}  // namespace ventara::teste
