#pragma once
// The fiscal menu's context for the readings' tests: a real database, scripted
// dialogs, a fixed clock, the program's error handler and the real driver
// talking to the simulated printer in-process (its faults on demand).
#include "SpedSintegraLoja.h"

#include "SimuladorEcf.h"
#include "devices/ImpressoraFiscalProtocolo.h"
#include "paf/ContextoMenuFiscal.h"
#include "store/ErrorCapture.h"

namespace ventara::test {

struct ContextoEcf : ContextoMenuFiscal {
  QTemporaryDir pasta, pastaEcf;
  std::unique_ptr<fb::Database> db = freshDatabase();
  ScriptedDialogs dlg;
  TestClock relogio{QDateTime(QDate(2012, 2, 3), QTime(9, 5, 7))};
  ErrorCapture capt{pasta.filePath(QStringLiteral("EPDV.log")), relogio, &dlg};
  ecfsim::SimuladorEcf sim{pastaEcf.path()};
  ecfsim::CanalSimulador* canal = nullptr;
  std::unique_ptr<ImpressoraFiscal> ecf;
  bool emVenda = false, comServidor = true;
  int aplicacoes = 0;
  QString legenda, chave = chavesDeTeste().privada;

  ContextoEcf() {
    sim.setRelogio([this] { return relogio.now(); });
    auto c = std::make_unique<ecfsim::CanalSimulador>(sim);
    canal = c.get();
    ecf = std::make_unique<ImpressoraFiscalProtocolo>(std::move(c));
  }
  void semImpressora() { ecf = std::make_unique<ImpressoraFiscalAusente>(); }
  QStringList arquivos() const {
    return QDir(pasta.path()).entryList({QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files);
  }

  fb::Database& banco() override { return *db; }
  Dialogs& dialogs() override { return dlg; }
  const Clock& clock() override { return relogio; }
  ErrorCapture& erros() override { return capt; }
  ImpressoraFiscal& impressora() override { return *ecf; }
  bool vendendo() override { return emVenda; }
  void aplicarEstadoImpressora() override {
    ++aplicacoes;
    legenda = legendaEstadoEcf(ecf->Estado());
  }
  ConfiguracaoVendasPeriodo configuracaoArquivos() override {
    return {pasta.path(), QStringLiteral("ABC123"), chave};
  }
  std::optional<QString> pesquisarProduto(QWidget*) override { return std::nullopt; }
  fb::Database* servidor() override { return comServidor ? db.get() : nullptr; }
};

}  // namespace ventara::test
