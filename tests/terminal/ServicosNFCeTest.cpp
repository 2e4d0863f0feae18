// The NFC-e services of the terminal's menus against the state's web-service
// simulator (tools/sefaz-sim): the canceller an after-sale list gets reads the
// settings and loads the certificate only when a note is cancelled, and says why
// when the certificate cannot be loaded then; the status service answers through
// the transport of the settings.
#include "VendaComCartao.h"
#include "fiscal/NFCeAmostra.h"
#include "support/ProgressoEmMemoria.h"
#include "terminal/ServicosNFCe.h"

#include <QDir>
#include <QFile>

using namespace ventara;
using namespace ventara::test;

namespace {

class ServicosNFCeTeste : public VendaComCartao {
 protected:
  std::unique_ptr<Simulador> sefaz;
  QString pfx;  // where the settings look for the shop's certificate

  void SetUp() override {
    VendaComCartao::SetUp();
    if (IsSkipped()) return;
    sefaz = std::make_unique<Simulador>();
    nfce::ConfigTransporte t = sefaz->config();
    pfx = casa.home() + QStringLiteral("/certificado/loja.pfx");
    t.certificadoPfx = pfx;
    ligarNFCe(t, "taHomologacao", true, false);
    IniFile ws(Paths(casa.home()).nfceCfgIni());
    ws.writeString(QStringLiteral("WebService"), QStringLiteral("URLEvento"), t.enderecos.evento);
    ASSERT_TRUE(ws.save());
    m = std::make_unique<Montagem>(casa);
    ASSERT_EQ(m->iniciar(), Terminal::Inicio::Continuar) << m->dialogs.firstLines().join(u'|').toStdString();
  }
  void TearDown() override {
    VendaComCartao::TearDown();
    sefaz.reset();
  }
  void instalarCertificado() {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pfx).path()));
    ASSERT_TRUE(QFile::copy(pastaCertificados() + QStringLiteral("/cliente.pfx"), pfx));
  }
  // The cancellation of a note the simulator has just authorised (number `nNF`).
  PedidoCancelamentoNFCe autorizada(int nNF) {
    nfce::NFCeVenda v = vendaNFCe();
    v.nNF = nNF;
    const nfce::NFCeMontada nota = nfce::MontarNFCe(v);
    nfce::TransporteCurl t(sefaz->config());
    const nfce::RetornoSefaz r = t.autorizar(certificadoTeste().assinar(nota.xml), nNF);
    EXPECT_EQ(r.cStat, u"100") << r.xMotivo.toStdString();
    return {nota.chave, r.nProt, QStringLiteral("Cliente desistiu da compra no caixa"),
            QDateTime::currentDateTime()};
  }
};

TEST_F(ServicosNFCeTeste, OCertificadoSoECarregadoQuandoUmaNotaECancelada) {
  ServicosNFCe servicos(m->terminal);
  // The list opens while the certificate is not there yet: nothing is loaded.
  CanceladorNFCe* cancelador = servicos.cancelador();
  ASSERT_NE(cancelador, nullptr);
  instalarCertificado();
  const RespostaCancelamentoNFCe r = cancelador->cancelar(autorizada(1));
  EXPECT_TRUE(r.registrado) << r.erro.toStdString() << r.motivo.toStdString();
  EXPECT_EQ(r.cStat, u"135");

  // The next list, the certificate gone: the cancellation says why, nothing registered.
  CanceladorNFCe* outro = servicos.cancelador();
  const PedidoCancelamentoNFCe pedido = autorizada(2);
  ASSERT_TRUE(QFile::remove(pfx));
  const RespostaCancelamentoNFCe recusa = outro->cancelar(pedido);
  EXPECT_FALSE(recusa.registrado);
  EXPECT_TRUE(recusa.cStat.isEmpty());
  EXPECT_EQ(recusa.erro, QStringLiteral("Certificado digital não encontrado: ") + pfx);
}

TEST_F(ServicosNFCeTeste, StatusDoServicoPeloTransporteDosAjustes) {
  instalarCertificado();
  ServicosNFCe servicos(m->terminal);
  EXPECT_TRUE(servicos.habilitada());
  ProgressoEmMemoria progresso;
  const QStringList linhas = servicos.consultarStatus(progresso);
  ASSERT_FALSE(linhas.isEmpty());
  EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Status   : 107"))) << linhas.join(u'|').toStdString();
  EXPECT_EQ(progresso.linhas(), linhas);
}

}  // namespace
