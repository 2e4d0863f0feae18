// Fuzz target of the SAT answer parser: any bytes must give a result, never a crash.
// With libFuzzer (Clang) this is the fuzzer's entry; otherwise main() below replays
// the seeds and files given, then a fixed number of deterministic mutations of them.
#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "fiscal/cfe/SatRetorno.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray linha(reinterpret_cast<const char*>(data), qsizetype(size));
  const ventara::SatRetorno r = ventara::parseRetorno(linha);
  if (r.valido && !r.erro.isEmpty()) std::abort();
  if (!r.valido && r.erro.isEmpty()) std::abort();
  (void)r.sucesso();
  (void)r.chaveConsulta();
  (void)r.timeStamp();
  (void)r.numeroDocumento();
  (void)ventara::parseStatusOperacional(r);
  return 0;
}

#ifndef VENTARA_LIBFUZZER
#include "../Repeticao.h"
namespace {

std::vector<QByteArray> sementes() {
  const QByteArray doc = QByteArray("<CFe><infCFe Id=\"CFe3524\"/></CFe>").toBase64();
  return {
      "123456|06000|0000|Emitido com sucesso + conteúdo notas.|||" + doc +
          "|20240305143000|CFe35240311222333000181599000040190000012345673|10.50|52998224725|c2ln",
      "1|06010|1999|Rejeição: Erro não identificado|||",
      "5|07000|0000|Cupom cancelado|||" + doc + "|20240305150000|CFe3524|10.50||sig",
      "000123|08000|SAT em operação||",
      "7|09000|Emitido com sucesso.|||" + doc + "|20240305143000|000010|CFe3524",
      "3|10000|Resposta com Sucesso.|||900004019|DHCP|192.168.1.200|02:53:41:54:00:01|255.255.255.0|"
      "192.168.1.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO|4 GB|12 KB|20240305143012|01.00.00|00.07|"
      "CFe3524|3524|3524|20240305142000|20240305142500|20230101|20280101|2",
      "|11003|Sessão não existe.||",
      "8|15000|Transferência completa.|||" + QByteArray("log").toBase64(),
      "",
  };
}

QByteArray mutar(QByteArray s, std::mt19937& rng) {
  const int passos = 1 + int(rng() % 4);
  for (int i = 0; i < passos; ++i) {
    const qsizetype pos = s.isEmpty() ? 0 : qsizetype(rng() % (s.size() + 1));
    switch (rng() % 6) {
      case 0: if (!s.isEmpty() && pos < s.size()) s[pos] = char(rng() % 256); break;
      case 1: s.insert(pos, '|'); break;
      case 2: s.truncate(pos); break;
      case 3: if (pos < s.size()) s.remove(pos, qsizetype(rng() % 8)); break;
      case 4: s.insert(pos, QByteArray(int(rng() % 4), '\0')); break;
      case 5: s.insert(pos, QByteArray::number(qint64(rng())) ); break;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  return ventara::fuzz::repetir(argc, argv, sementes(), mutar, 20240305u, 200000);
}
#endif
