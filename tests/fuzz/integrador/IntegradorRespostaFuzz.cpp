// Fuzz target of the Integrador answer parser: any bytes must give a result, never a
// crash, and a result that is not an answer always says so. The request parser of the
// simulator and the device-line reading of the MFE get the same bytes.
// With libFuzzer (Clang) this is the fuzzer's entry; otherwise main() below replays
// the seeds and files given, then a fixed number of deterministic mutations of them.
#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "fiscal/integrador/IntegradorXml.h"
#include "fiscal/integrador/MfeIntegrador.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ventara::integrador;
  const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
  const Resposta r = parseResposta(xml);
  if (r.recebida && (!r.erro.isEmpty() || r.identificador.isEmpty())) std::abort();
  if (!r.recebida && r.erro != QString::fromUtf8(kRespostaInvalida)) std::abort();
  (void)r.aprovada();
  (void)r.campo(QStringLiteral("retorno"));
  (void)r.mensagemOperador();
  const ventara::SatRetorno s = ventara::MfeIntegrador::retornoDe(r);
  if (!s.valido && s.erro.isEmpty()) std::abort();
  if (identificadorDe(xml) != (r.recebida ? r.identificador : identificadorDe(xml))) std::abort();
  const RequisicaoLida q = parseRequisicao(xml);
  if (q.valida && q.identificador.isEmpty()) std::abort();
  return 0;
}

#ifndef VENTARA_LIBFUZZER
#include "../Repeticao.h"
namespace {

std::vector<QByteArray> sementes() {
  using namespace ventara::integrador;
  Requisicao req;
  req.componente = QStringLiteral("MF-e");
  req.metodo = QStringLiteral("EnviarDadosVenda");
  req.param(QStringLiteral("numeroSessao"), QStringLiteral("12"))
      .param(QStringLiteral("dadosVenda"), QStringLiteral("<CFe><infCFe/></CFe>"), true);
  return {
      montarResposta(QStringLiteral("1702000000000001"), QStringLiteral("AP"), QStringLiteral("ok"),
                     {{QStringLiteral("retorno"), QStringLiteral("12|08000|SAT em operação||")}}),
      montarResposta(QStringLiteral("7"), QStringLiteral("AP"), {},
                     {{QStringLiteral("CodigoAutorizacao"), QStringLiteral("123")},
                      {QStringLiteral("ValorPagamento"), QStringLiteral("10.00")}}),
      "<Integrador><Identificador><Valor>9</Valor></Identificador><IntegradorResposta><Codigo>EP</Codigo>"
      "</IntegradorResposta><Erro><Codigo>1</Codigo><Valor>x</Valor></Erro><Resposta><a><b>1</b></a>5</Resposta>"
      "</Integrador>",
      "<?xml version=\"1.0\"?><!DOCTYPE Integrador [<!ENTITY e \"&e;&e;\">]><Integrador>&e;</Integrador>",
      montarRequisicao(QStringLiteral("55"), req),
      "",
  };
}

QByteArray mutar(QByteArray s, std::mt19937& rng) {
  static const char* pedacos[] = {"<", ">", "</", "&amp;", "&x;", "<![CDATA[", "]]>", "<Valor>", "</Valor>",
                                  "<Resposta>", "\xff\xfe", "<!DOCTYPE a>"};
  const int passos = 1 + int(rng() % 4);
  for (int i = 0; i < passos; ++i) {
    const qsizetype pos = s.isEmpty() ? 0 : qsizetype(rng() % (s.size() + 1));
    switch (rng() % 5) {
      case 0: if (!s.isEmpty() && pos < s.size()) s[pos] = char(rng() % 256); break;
      case 1: s.insert(pos, pedacos[rng() % (sizeof(pedacos) / sizeof(*pedacos))]); break;
      case 2: s.truncate(pos); break;
      case 3: if (pos < s.size()) s.remove(pos, qsizetype(rng() % 16)); break;
      case 4: s.insert(pos, QByteArray(int(rng() % 4), '\0')); break;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  return ventara::fuzz::repetir(argc, argv, sementes(), mutar, 20240305u, 50000);
}
#endif
