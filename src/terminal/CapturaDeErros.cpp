#include "terminal/CapturaDeErros.h"

#include <cstdio>
#include <exception>

namespace ventara {
namespace {

void registrar(ErrorCapture* erros, const QString& mensagem) noexcept {
  if (erros)
    erros->handle(mensagem);
  else
    std::fprintf(stderr, "%s\n", mensagem.toLocal8Bit().constData());
}

}  // namespace

bool entregarComCaptura(ErrorCapture* erros, const std::function<bool()>& entregar) noexcept {
  try {
    return entregar();
  } catch (const std::exception& e) {
    registrar(erros, QString::fromUtf8(e.what()));
  } catch (...) {
    registrar(erros, QStringLiteral("Erro desconhecido"));
  }
  return false;
}

}  // namespace ventara
