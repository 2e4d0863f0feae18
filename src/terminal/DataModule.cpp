#include "terminal/DataModule.h"

#include "common/Ini.h"

#include <firebird/Interface.h>

#include <stdexcept>

namespace ventara {

fb::ConnectParams conexaoDoTerminal() {
  fb::ConnectParams p;
  p.characterSet = fb::CharacterSet::Win1252;
  return p;
}

fb::ConnectParams parametrosConexao(const IniFile& settings) {
  fb::ConnectParams p = conexaoDoTerminal();
  if (settings.readString(QStringLiteral("Banco"), QStringLiteral("Caracteres"), QString()).trimmed().compare(
          QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
    p.characterSet = fb::CharacterSet::Utf8;
  QString user = qEnvironmentVariable("ISC_USER");
  QString password = qEnvironmentVariable("ISC_PASSWORD");
  if (user.isEmpty()) user = settings.readString(QStringLiteral("Banco"), QStringLiteral("Usuario"), QString());
  if (password.isEmpty())
    password = settings.readString(QStringLiteral("Banco"), QStringLiteral("Senha"), QString());
  if (!user.isEmpty()) p.user = user;
  p.password = password;
  // A page cache that holds the whole product table keeps "contains" searches fast.
  p.pageBuffers = int(settings.readInteger(QStringLiteral("Banco"), QStringLiteral("Cache"), 8192));
  return p;
}

DataModule::DataModule(const Paths& paths, Dialogs& dialogs, const Clock& clock, fb::ConnectParams params)
    : paths_(paths),
      dialogs_(dialogs),
      clock_(clock),
      params_(std::move(params)),
      erros_(paths.errorLog(), clock, &dialogs) {}

DataModule::~DataModule() { desconectar(); }

bool DataModule::Criar() {
  fecharObjetos();
  bdGerente_.detach();
  caminho_.clear();
  caixa_.clear();
  if (auto rec = readPathFile(paths_.configDat())) {
    caminho_ = rec->caminho;
    caixa_ = rec->caixa;
  } else {
    dialogs_.aviso(QStringLiteral("Erro ao ler o arquivo de configuração"));
  }

  dialogs_.waitShow(QStringLiteral("Iniciando o servidor, aguarde..."));
  try {
    if (caminho_.isEmpty()) throw fb::Error(QStringLiteral("empty database path"));
    bdGerente_.attach(caminho_, params_);
    abrirObjetos();
  } catch (const std::exception&) {
    fecharObjetos();
    bdGerente_.detach();
    dialogs_.waitClose();
    dialogs_.aviso(QStringLiteral("Não foi possível concetar-se a base de dados: ") + caminho_);
    return false;
  }
  dialogs_.waitClose();
  return true;
}

bool DataModule::ConectarServidor() {
  bdServer_.detach();
  auto rec = readPathFile(paths_.serverDat());
  if (!rec) {
    dialogs_.aviso(QStringLiteral("Não foi possível encontrar o servidor"));
    return false;
  }
  try {
    if (rec->caminho.isEmpty()) throw fb::Error(QStringLiteral("empty database path"));
    bdServer_.attach(rec->caminho, params_);
  } catch (const std::exception&) {
    bdServer_.detach();
    dialogs_.aviso(QStringLiteral("Não foi possível concetar-se ao servidor"));
    return false;
  }
  return true;
}

void DataModule::Reconectar() {
  fecharObjetos();
  bdGerente_.detach();
  bdGerente_.attach(caminho_, params_);
  abrirObjetos();
}

bool DataModule::conexaoViva() const noexcept {
  if (!bdGerente_.isAttached()) return false;
  Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
  bool viva = true;
  try {
    bdGerente_.handle()->ping(&st);
  } catch (const Firebird::FbException&) {
    viva = false;
  } catch (const std::exception&) {
    viva = false;
  }
  st.dispose();
  return viva;
}

bool DataModule::opcoesMudaram(const QString& caixa) {
  // Every update or insert gives its row the number of the transaction that
  // made it, higher than any before; a deletion changes the count.
  fb::Statement& marca = preparado(
      QStringLiteral("select (select count(*) from TBOPCOES where CAIXA = :CAIXA) N1, "
                     "(select max(RDB$RECORD_VERSION) from TBOPCOES where CAIXA = :CAIXA) V1, "
                     "(select count(*) from TBOPCOESGERAIS) N2, "
                     "(select max(RDB$RECORD_VERSION) from TBOPCOESGERAIS) V2 from RDB$DATABASE"));
  marca.set(QStringLiteral("CAIXA"), caixa);
  const std::optional<fb::Row> r = marca.first();
  QString vista = caixa;
  if (r)
    for (int i = 0; i < r->size(); ++i) vista += u'|' + (r->at(i).null ? QStringLiteral("-") : QString::number(r->at(i).integer));
  const bool mudou = vista != marcaVista_;
  marcaVista_ = vista;
  return mudou;
}

bool DataModule::confirmar() {
  if (!transacao_) return false;
  if (transacao_->isActive()) transacao_->commit();
  return true;
}

void DataModule::desconectar() noexcept {
  fecharObjetos();
  bdGerente_.detach();
  bdServer_.detach();
}

fb::Transaction& DataModule::transacao() {
  if (!transacao_) throw fb::Error(QStringLiteral("Banco de dados não conectado"));
  return *transacao_;
}

fb::Statement& DataModule::preparado(const QString& sql) {
  if (!preparados_) throw fb::Error(QStringLiteral("Banco de dados não conectado"));
  return (*preparados_)(sql);
}

fb::Preparados& DataModule::pagamentos() {
  if (!pagamentos_) throw fb::Error(QStringLiteral("Banco de dados não conectado"));
  return *pagamentos_;
}

Counters& DataModule::counters() {
  if (!counters_) throw fb::Error(QStringLiteral("Banco de dados não conectado"));
  return *counters_;
}

OperationLog& DataModule::log() {
  if (!log_) throw fb::Error(QStringLiteral("Banco de dados não conectado"));
  return *log_;
}

void DataModule::abrirObjetos() {
  transacao_ = std::make_unique<fb::Transaction>(bdGerente_);
  fb::TxParams leitura;
  leitura.readOnly = true;
  leitura_ = std::make_unique<fb::Transaction>(bdGerente_, leitura);
  preparados_ = std::make_unique<fb::Preparados>(*leitura_);
  tsPagamentos_ = std::make_unique<fb::Transaction>(bdGerente_);
  pagamentos_ = std::make_unique<fb::Preparados>(*tsPagamentos_);
  counters_ = std::make_unique<Counters>(bdGerente_);
  // Item codes only need to be unique: drawing them in blocks spares a disk
  // sync per item entered.
  counters_->setReserva(QStringLiteral("vendasdet"), 20);
  // So do the codes of log lines and of payment rows and their cash references:
  // a line or a payment then costs no commit of its own for its code.
  counters_->setReserva(QStringLiteral("logpdv"), 20);
  counters_->setReserva(QStringLiteral("fpag"), 20);
  counters_->setReserva(QStringLiteral("caixas"), 20);
  log_ = std::make_unique<OperationLog>(bdGerente_, *counters_, clock_, erros_, dialogs_);
}

void DataModule::fecharObjetos() noexcept {
  preparados_.reset();
  pagamentos_.reset();
  if (tsPagamentos_) tsPagamentos_->rollbackNoThrow();
  tsPagamentos_.reset();
  if (leitura_) leitura_->rollbackNoThrow();
  leitura_.reset();
  marcaVista_.clear();
  log_.reset();
  counters_.reset();
  if (transacao_) transacao_->rollbackNoThrow();
  transacao_.reset();
}

}  // namespace ventara
