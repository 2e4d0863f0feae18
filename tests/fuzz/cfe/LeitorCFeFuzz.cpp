// Fuzz target of the CF-e reader: any bytes must give a document or a reason,
// never a crash, and a document read always has its 44-digit key.
// With libFuzzer (Clang) this is the fuzzer's entry; otherwise main() below replays
// the seeds and files given, then a fixed number of deterministic mutations of them.
#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "fiscal/cfe/LeitorCFe.h"

namespace {

bool chaveDe44Digitos(const QString& c) {
  if (c.size() != 44) return false;
  for (QChar ch : c)
    if (ch < u'0' || ch > u'9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
  QString erro;
  const auto doc = ventara::lerDocumentoCFe(xml, &erro);
  if (doc && !erro.isEmpty()) std::abort();
  if (!doc && erro.isEmpty()) std::abort();
  if (doc) {
    if (!chaveDe44Digitos(doc->chave)) std::abort();
    (void)doc->qrCode();
    for (const auto& it : doc->itens)
      if (it.nItem <= 0) std::abort();
  }
  const ventara::CamposCFe campos = ventara::lerCamposCFe(xml);
  if (!campos.chave.isEmpty() && !chaveDe44Digitos(campos.chave)) std::abort();
  return 0;
}

#ifndef VENTARA_LIBFUZZER
#include "../Repeticao.h"
namespace {

std::vector<QByteArray> sementes() {
  return {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe Id=\"CFe35260111222333000181590000040190000010000012\" "
      "versao=\"0.08\"><ide><nCFe>000001</nCFe><nserieSAT>900004019</nserieSAT><dEmi>20260105</dEmi>"
      "<hEmi>101500</hEmi><tpAmb>2</tpAmb><assinaturaQRCODE>c2ln</assinaturaQRCODE></ide><emit><CNPJ>11222333000181"
      "</CNPJ><xNome>LOJA &amp; CIA</xNome><enderEmit><xLgr>RUA</xLgr></enderEmit></emit><dest><CPF>52998224725</CPF>"
      "</dest><det nItem=\"1\"><prod><cProd>1</cProd><xProd><![CDATA[ARROZ 5KG]]></xProd><qCom>1.0000</qCom>"
      "<vUnCom>21.00</vUnCom><vProd>21.00</vProd></prod><imposto><vItem12741>3.10</vItem12741></imposto></det>"
      "<det nItem=\"x\"><prod><xProd>PAO</xProd></prod></det><total><ICMSTot><vProd>21.00</vProd></ICMSTot>"
      "<vCFe>21.00</vCFe></total><pgto><MP><cMP>01</cMP><vMP>25.00</vMP></MP><vTroco>4.00</vTroco></pgto>"
      "<infAdic><infCpl>OPERADOR: MARIA</infCpl><obsFisco xCampo=\"a\"><xTexto>b</xTexto></obsFisco></infAdic>"
      "</infCFe></CFe>",
      "<CFeCanc><infCFe Id=\"CFe35260111222333000181590000040190000020000015\" "
      "chCanc=\"CFe35260111222333000181590000040190000010000012\"><dEmi>20260105</dEmi><hEmi>101500</hEmi>"
      "<ide><nCFe>000002</nCFe></ide><total><vCFe>21.00</vCFe></total></infCFe></CFeCanc>",
      "<!DOCTYPE CFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><CFe><infCFe "
      "Id=\"CFe35260111222333000181590000040190000010000012\"><ide><nCFe>&b;</nCFe></ide></infCFe></CFe>",
      "<!DOCTYPE CFe SYSTEM \"http://localhost:1/x.dtd\"><CFe/>",
      "<CFe xmlns=\"http://www.fazenda.sp.gov.br/sat\"><infCFe Id=\"CFe1\"/></CFe>",
      "",
  };
}

QByteArray mutar(QByteArray s, std::mt19937& rng) {
  static const QByteArray pedacos[] = {"<", ">", "</", "/>", "\"", "&", "&amp;", "<![CDATA[", "]]>", "<det>",
                                       "</det>", "<infCFe Id=\"CFe", "\xC3", "\xFF", "<!--", "-->"};
  const int passos = 1 + int(rng() % 4);
  for (int i = 0; i < passos; ++i) {
    const qsizetype pos = s.isEmpty() ? 0 : qsizetype(rng() % (s.size() + 1));
    switch (rng() % 6) {
      case 0: if (!s.isEmpty() && pos < s.size()) s[pos] = char(rng() % 256); break;
      case 1: s.insert(pos, pedacos[rng() % (sizeof(pedacos) / sizeof(pedacos[0]))]); break;
      case 2: s.truncate(pos); break;
      case 3: if (pos < s.size()) s.remove(pos, qsizetype(rng() % 16)); break;
      case 4: s.insert(pos, QByteArray(int(rng() % 4), '\0')); break;
      case 5: s.insert(pos, QByteArray::number(qint64(rng()))); break;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  return ventara::fuzz::repetir(argc, argv, sementes(), mutar, 20260105u, 50000);
}
#endif
