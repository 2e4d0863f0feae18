#pragma once
// The data module: the database connections of the terminal and what lives on
// them (the sale database with its default transaction, the record counters and
// the operation log; the back-office database), and the error capture.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/OperationLog.h"
#include "store/PathFiles.h"
#include "store/firebird/Firebird.h"
#include "store/firebird/Preparados.h"

#include <memory>

namespace ventara {

class IniFile;

// User and password of both databases: $ISC_USER / $ISC_PASSWORD, else the
// settings [Banco] Usuario / Senha, else SYSDBA without a password (enough for
// the embedded engine).
fb::ConnectParams parametrosConexao(const IniFile& settings);

// What the terminal connects with before the settings speak: texts travel in
// WIN1252, the set the shop's database keeps them in ([Banco] Caracteres=UTF8
// for a database made in UTF-8).
fb::ConnectParams conexaoDoTerminal();

class DataModule {
 public:
  DataModule(const Paths& paths, Dialogs& dialogs, const Clock& clock, fb::ConnectParams params = conexaoDoTerminal());
  ~DataModule();
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;

  // Creation: reads Config.dat ("Erro ao ler o arquivo de configuração" when it
  // cannot) and connects the sale database under the wait window. False after
  // "Não foi possível concetar-se a base de dados: " + path: the program ends.
  bool Criar();
  // Connects the back-office database named in server.dat; false after its
  // message ("Não foi possível encontrar o servidor" / "Não foi possível
  // concetar-se ao servidor").
  bool ConectarServidor();
  // Drops and re-opens the sale database with its transaction, counters and log.
  // Throws fb::Error when the database cannot be reached.
  void Reconectar();
  // Whether the sale database is still attached and answering (a liveness
  // check; nothing is re-made).
  // One round trip to a server, none for an embedded file.
  bool conexaoViva() const noexcept;
  // True when the option row of terminal `caixa` or the shop's option rows
  // changed since the previous call (the first call, and the first after a
  // reconnection, answer true). One prepared read of the rows' record versions.
  // Throws fb::Error when the database cannot be read.
  bool opcoesMudaram(const QString& caixa);
  // Commits the default transaction (false when it fails).
  bool confirmar();
  // Disconnects both databases.
  void desconectar() noexcept;

  const Paths& paths() const { return paths_; }
  const QString& caminho() const { return caminho_; }  // Config.dat CAMINHO
  const QString& caixa() const { return caixa_; }      // Config.dat CAIXA

  fb::Database& bdGerente() { return bdGerente_; }
  fb::Database& bdServer() { return bdServer_; }
  // The default transaction of the sale database. Valid while connected; a
  // reconnection replaces it (and the counters and log): do not keep references.
  fb::Transaction& transacao();
  // A read on the terminal's read-only transaction, prepared once per connection
  // (the same rule: do not keep it past a reconnection). That transaction sees
  // every commit, is never committed and holds nothing back, so a read on every
  // sale starts no transaction of its own.
  fb::Statement& preparado(const QString& sql);
  // The payment window's rows: their transaction (committed per row, idle
  // between them) and its statements, kept across windows (the same rule).
  fb::Preparados& pagamentos();
  Counters& counters();
  OperationLog& log();
  ErrorCapture& erros() { return erros_; }
  Dialogs& dialogs() { return dialogs_; }
  const Clock& clock() const { return clock_; }

 private:
  void abrirObjetos();
  void fecharObjetos() noexcept;

  const Paths& paths_;
  Dialogs& dialogs_;
  const Clock& clock_;
  fb::ConnectParams params_;
  ErrorCapture erros_;
  QString caminho_, caixa_;
  fb::Database bdGerente_;
  fb::Database bdServer_;
  std::unique_ptr<fb::Transaction> transacao_;
  std::unique_ptr<Counters> counters_;
  std::unique_ptr<OperationLog> log_;
  std::unique_ptr<fb::Transaction> leitura_;
  std::unique_ptr<fb::Preparados> preparados_;
  std::unique_ptr<fb::Transaction> tsPagamentos_;
  std::unique_ptr<fb::Preparados> pagamentos_;
  QString marcaVista_;  // the versions seen by the previous opcoesMudaram
};

}  // namespace ventara
