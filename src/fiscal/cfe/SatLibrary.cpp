#include "fiscal/cfe/SatLibrary.h"

#include <QFile>
#include <dlfcn.h>

namespace ventara {

QStringList SatLibrary::funcoes() {
  return {"AtivarSAT",          "ComunicarCertificadoICPBRASIL", "EnviarDadosVenda",
          "CancelarUltimaVenda", "ConsultarSAT",                 "TesteFimAFim",
          "ConsultarStatusOperacional", "ConsultarNumeroSessao", "ConfigurarInterfaceDeRede",
          "AssociarAssinatura", "AtualizarSoftwareSAT",          "ExtrairLogs",
          "BloquearSAT",        "DesbloquearSAT",                "TrocarCodigoDeAtivacao"};
}

std::shared_ptr<SatLibrary> SatLibrary::abrir(const QString& caminho, QString* erro) {
  QString descarte;
  if (!erro) erro = &descarte;
  if (caminho.trimmed().isEmpty()) {
    *erro = QStringLiteral("Biblioteca do SAT não configurada");
    return nullptr;
  }
  if (!QFile::exists(caminho)) {
    *erro = QStringLiteral("Biblioteca do SAT não encontrada: %1").arg(caminho);
    return nullptr;
  }
  dlerror();
  void* h = dlopen(QFile::encodeName(caminho).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    *erro = QStringLiteral("Não foi possível carregar a biblioteca do SAT %1: %2")
                .arg(caminho, QString::fromLocal8Bit(e ? e : "erro desconhecido"));
    return nullptr;
  }
  std::shared_ptr<SatLibrary> lib(new SatLibrary);
  lib->handle_ = h;
  lib->caminho_ = caminho;
  QStringList faltando;
  auto resolver = [&](auto& destino, const char* nome) {
    void* p = dlsym(h, nome);
    if (!p) faltando << QString::fromLatin1(nome);
    destino = reinterpret_cast<std::remove_reference_t<decltype(destino)>>(p);
  };
  resolver(lib->AtivarSAT, "AtivarSAT");
  resolver(lib->ComunicarCertificadoICPBRASIL, "ComunicarCertificadoICPBRASIL");
  resolver(lib->EnviarDadosVenda, "EnviarDadosVenda");
  resolver(lib->CancelarUltimaVenda, "CancelarUltimaVenda");
  resolver(lib->ConsultarSAT, "ConsultarSAT");
  resolver(lib->TesteFimAFim, "TesteFimAFim");
  resolver(lib->ConsultarStatusOperacional, "ConsultarStatusOperacional");
  resolver(lib->ConsultarNumeroSessao, "ConsultarNumeroSessao");
  resolver(lib->ConfigurarInterfaceDeRede, "ConfigurarInterfaceDeRede");
  resolver(lib->AssociarAssinatura, "AssociarAssinatura");
  resolver(lib->AtualizarSoftwareSAT, "AtualizarSoftwareSAT");
  resolver(lib->ExtrairLogs, "ExtrairLogs");
  resolver(lib->BloquearSAT, "BloquearSAT");
  resolver(lib->DesbloquearSAT, "DesbloquearSAT");
  resolver(lib->TrocarCodigoDeAtivacao, "TrocarCodigoDeAtivacao");
  lib->DesalocarRetorno = reinterpret_cast<void (*)(char*)>(dlsym(h, "DesalocarRetorno"));
  if (!faltando.isEmpty()) {
    *erro = QStringLiteral("A biblioteca do SAT %1 não exporta: %2").arg(caminho, faltando.join(", "));
    return nullptr;  // the destructor closes the library
  }
  return lib;
}

SatLibrary::~SatLibrary() {
  if (handle_) dlclose(handle_);
}

QByteArray SatLibrary::copiar(char* resposta) const {
  if (!resposta) return {};
  QByteArray r(resposta);
  if (DesalocarRetorno) DesalocarRetorno(resposta);
  return r;
}

}  // namespace ventara
