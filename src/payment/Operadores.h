#pragma once
// Operators (TBUSER): login and supervisor authorisation rules, without windows.
#include "common/Clock.h"
#include "store/firebird/Firebird.h"

#include <QString>
#include <optional>

namespace ventara {

// The logged-in operator as the main window keeps it.
struct OperadorLogado {
  QString nome;              // operadorAtual
  int nivel = 0;             // nivelOperador (ACESSO; 1 is the highest)
  bool podeCancelar = false; // ECF = "S"
};

// Shop settings behind the authorisation (never shown, logged or written in the clear):
// the MFE service password is kept as a salted hash; the daily supervisor code is
// derived from a shop secret (off when the secret is empty).
struct SegurancaConfig {
  QString senhaServicoHash;  // "pbkdf2-sha256$iter$salthex$hashhex"; empty: no service password
  QString segredoCodigoDiario;
};

struct ResultadoLogin {
  enum class Status { Ok, UsuarioNaoCadastrado, SenhaIncorreta } status = Status::UsuarioNaoCadastrado;
  OperadorLogado operador;
};

struct ResultadoAutorizacao {
  bool autorizado = false;
  QString supervisor;  // NOME of the authorising user; empty for the daily code
  // When refused: the message lines to show ("Não autorizado" / second line or empty).
  QString linha1, linha2;
};

class Operadores {
 public:
  Operadores(fb::Database& db, const Clock& clock, SegurancaConfig config);

  ResultadoLogin login(const QString& nome, const QString& senha);
  // The check of the authorisation window, for the given title.
  ResultadoAutorizacao autorizar(const QString& titulo, const QString& senha);

  // The 4-digit daily code of a date (empty when the secret is empty).
  static QString codigoDiario(const QDate& dia, const QString& segredo);
  static QString hashSenhaServico(const QString& senha);  // for settings tools
  static bool confereSenhaServico(const QString& hash, const QString& senha);

 private:
  // The first user (by COD) whose SENHA is exactly `senha`.
  std::optional<fb::Row> usuarioPorSenha(const QString& senha);

  fb::Database& db_;
  const Clock& clock_;
  SegurancaConfig config_;
};

}  // namespace ventara
