// A 50-item NFC-e built, validated against the published schemas and signed with an
// A1 certificate made for the run (no network). Goal: under 30 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "fiscal/nfce/AssinaturaNFCe.h"
#include "fiscal/nfce/NFCeBuilder.h"
#include "fiscal/nfce/ValidacaoNFCe.h"

using namespace ventara;
using namespace ventara::nfce;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

NFCeVenda venda50() {
  NFCeVenda v;
  v.config.idCSC = QStringLiteral("000001");
  v.config.CSC = QStringLiteral("0123456789");
  Emitente& e = v.emitente;
  e.CNPJ = QStringLiteral("11222333000181");
  e.xNome = QStringLiteral("MERCADINHO VENTARA LTDA");
  e.IE = QStringLiteral("061234567");
  e.xLgr = QStringLiteral("AV. BEZERRA DE MENEZES");
  e.nro = QStringLiteral("1500");
  e.xBairro = QStringLiteral("SAO GERARDO");
  e.cMun = 2304400;
  e.xMun = QStringLiteral("FORTALEZA");
  e.UF = QStringLiteral("CE");
  e.CEP = QStringLiteral("60325002");
  e.nfe = 0;
  for (int i = 0; i < 50; ++i) {
    CFeItem it;
    it.PRODUTO = QString::number(1000 + i);
    it.DESCRICAO = QStringLiteral("PRODUTO DE TESTE %1").arg(i);
    it.BARRAS = QStringLiteral("7891000315507");
    it.UND = QStringLiteral("UN");
    it.QUANTIDADE = dec("2");
    it.PRECO = dec("3.99");
    it.NCM = QStringLiteral("10063021");
    it.CFOP = QStringLiteral("5102");
    it.CSON = QStringLiteral("0102");
    it.CSTPIS = it.CSTCOFINS = QStringLiteral("01");
    it.PIS = dec("0.65");
    it.CONFINS = dec("3");
    it.ibpt.origem = CFeAliquotasIbpt::Origem::Tabela;
    it.ibpt.ESTADUAL = dec("18");
    it.ibpt.FEDERAL = dec("4.2");
    v.itens.push_back({it, Decimal()});
  }
  v.pagamentos.push_back({QStringLiteral("DINHEIRO"), dec("399.00"), {}, {}, {}});
  v.nNF = 1;
  v.cNF = 1234;
  v.dhEmi = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::OffsetFromUTC, -3 * 3600);
  return v;
}

void BM_NFCe50Itens(benchmark::State& state) {
  QTemporaryDir dir;
  QProcess p;
  p.start(QStringLiteral(VENTARA_SOURCE_DIR "/tools/sefaz-sim/gerar-certificados.sh"), {dir.path()});
  p.waitForFinished(120000);
  const CertificadoA1 cert = CertificadoA1::carregar(dir.path() + QStringLiteral("/cliente.pfx"), QStringLiteral("teste1234"));
  const NFCeVenda v = venda50();
  validarNFCe(MontarNFCe(v).xml);  // the schema is compiled once per run, as in the terminal
  for (auto _ : state) {
    const NFCeMontada m = MontarNFCe(v);
    const ResultadoValidacao r = validarNFCe(m.xml);
    if (!r) state.SkipWithError(r.erro.toStdString().c_str());
    benchmark::DoNotOptimize(cert.assinar(m.xml, QDateTime::currentDateTimeUtc()));
  }
}
BENCHMARK(BM_NFCe50Itens)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
