#pragma once
// Linear bar codes of the printed documents, drawn by the zint library: the
// modules of a symbol and its picture for the page reports (the receipt printer
// draws its own from the ESC/POS command).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace ventara {

// The modules of the CODE128 symbol of `dados` (true = bar), from the start to the
// stop symbol, without quiet zones; digits go in code set C where that is shorter.
// Empty (with the reason in *erro) for data CODE128 cannot carry or that is empty.
std::vector<bool> modulosCode128(const QByteArray& dados, QString* erro = nullptr);

// The symbol as a picture with quiet zones of 10 modules, `pxModulo` pixels per
// module, as tall as `altura / largura` of its width (the proportions of the
// rectangle it is drawn into). Null when modulosCode128 gives nothing.
QImage imagemCode128(const QByteArray& dados, double largura, double altura, int pxModulo = 4);

}  // namespace ventara
