#pragma once
// The vendor's SAT library (or the emulator libsatemu.so) loaded at run time,
// with every published function resolved. Calls return the answer text copied
// out of the library's buffer.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace ventara {

class SatLibrary {
 public:
  using FnAtivar = char* (*)(int, int, const char*, const char*, int);
  using FnSessao = char* (*)(int);
  using FnCodigo = char* (*)(int, const char*);
  using FnTexto = char* (*)(int, const char*, const char*);
  using FnCancelar = char* (*)(int, const char*, const char*, const char*);
  using FnConsultarSessao = char* (*)(int, const char*, int);
  using FnAssociar = char* (*)(int, const char*, const char*, const char*);
  using FnTrocar = char* (*)(int, const char*, int, const char*, const char*);

  // The library at `caminho`; null with `erro` set when it cannot be loaded or
  // lacks a function (every missing name is listed).
  static std::shared_ptr<SatLibrary> abrir(const QString& caminho, QString* erro);
  ~SatLibrary();
  SatLibrary(const SatLibrary&) = delete;
  SatLibrary& operator=(const SatLibrary&) = delete;

  QString caminho() const { return caminho_; }
  // The published functions this class resolves.
  static QStringList funcoes();

  FnAtivar AtivarSAT = nullptr;
  FnTexto ComunicarCertificadoICPBRASIL = nullptr;
  FnTexto EnviarDadosVenda = nullptr;
  FnCancelar CancelarUltimaVenda = nullptr;
  FnSessao ConsultarSAT = nullptr;
  FnTexto TesteFimAFim = nullptr;
  FnCodigo ConsultarStatusOperacional = nullptr;
  FnConsultarSessao ConsultarNumeroSessao = nullptr;
  FnTexto ConfigurarInterfaceDeRede = nullptr;
  FnAssociar AssociarAssinatura = nullptr;
  FnCodigo AtualizarSoftwareSAT = nullptr;
  FnCodigo ExtrairLogs = nullptr;
  FnCodigo BloquearSAT = nullptr;
  FnCodigo DesbloquearSAT = nullptr;
  FnTrocar TrocarCodigoDeAtivacao = nullptr;
  // Optional: some vendors ask for the answer buffer to be handed back.
  void (*DesalocarRetorno)(char*) = nullptr;

  // Copies an answer and gives the buffer back when the library wants it.
  QByteArray copiar(char* resposta) const;

 private:
  SatLibrary() = default;
  void* handle_ = nullptr;
  QString caminho_;
};

}  // namespace ventara
