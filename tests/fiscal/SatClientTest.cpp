// The SAT client against the real emulator library (build/lib/libsatemu.so), each
// test with a fresh unit in a temporary SATEMU_HOME.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "fiscal/cfe/SatClient.h"

using namespace ventara;

namespace {

const QString kCodigo = QStringLiteral("12345678");

QString caminhoEmulador() { return QCoreApplication::applicationDirPath() + "/../lib/libsatemu.so"; }

// Sale data as the terminal sends it: two items, a subtotal discount, one payment.
const char kVenda[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<CFe><infCFe versaoDadosEnt="0.07">
<ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC><numeroCaixa>001</numeroCaixa></ide>
<emit><CNPJ>11222333000181</CNPJ><IE>061234567</IE><IM>1234567</IM><indRatISSQN>N</indRatISSQN></emit>
<dest><CPF>52998224725</CPF><xNome>CLIENTE TESTE</xNome></dest>
<det nItem="1"><prod><cProd>001</cProd><cEAN>7891000315507</cEAN><xProd>ARROZ</xProd><NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>10.50</vUnCom><indRegra>A</indRegra></prod>
<imposto><vItem12741>3.15</vItem12741><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISAliq><CST>01</CST><vBC>21.00</vBC><pPIS>0.0065</pPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>21.00</vBC><pCOFINS>0.0300</pCOFINS></COFINSAliq></COFINS></imposto></det>
<det nItem="2"><prod><cProd>002</cProd><xProd>PAO</xProd><NCM>99</NCM><CFOP>5102</CFOP><uCom>KG</uCom><qCom>0.3330</qCom><vUnCom>9.99</vUnCom><indRegra>A</indRegra></prod>
<imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS><PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto></det>
<total><DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr><vCFeLei12741>3.15</vCFeLei12741></total>
<pgto><MP><cMP>01</cMP><vMP>30.00</vMP></MP></pgto>
<infAdic><infCpl>OPERADOR: MARIA</infCpl></infAdic>
</infCFe></CFe>)";

QByteArray cancelamento(const QString& chave) {
  return QStringLiteral(
             "<CFeCanc><infCFe chCanc=\"%1\"><ide><CNPJ>16716114000172</CNPJ>"
             "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC><numeroCaixa>001</numeroCaixa></ide>"
             "<emit/><dest/><total/><infAdic/></infCFe></CFeCanc>")
      .arg(chave)
      .toUtf8();
}

// mod-11 over the first 43 digits, weights 2..9 from the right; 10 and 11 give 0.
bool digitoVerificadorCerto(const QString& chave) {
  int soma = 0, peso = 2;
  for (int i = 42; i >= 0; --i) {
    soma += chave[i].digitValue() * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int dv = 11 - soma % 11;
  return (dv >= 10 ? 0 : dv) == chave[43].digitValue();
}

QString tag(const QByteArray& xml, const char* nome) {
  const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)));
  return re.match(QString::fromUtf8(xml)).captured(1);
}

// The QR-code signature checked with the certificate the document carries.
bool assinaturaQrConfere(const SatRetorno& r) {
  const QByteArray der = QByteArray::fromBase64(tag(r.documento, "X509Certificate").toLatin1());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
  X509* cert = d2i_X509(nullptr, &p, der.size());
  if (!cert) return false;
  EVP_PKEY* chave = X509_get_pubkey(cert);
  // What a unit signs: the fields joined with "|".
  const QByteArray dados =
      QStringList{r.chaveConsulta().mid(3), r.timeStamp(), r.valorTotal(), r.cpfCnpj()}.join(u'|').toUtf8();
  const QByteArray sig = QByteArray::fromBase64(r.assinaturaQRCode().toLatin1());
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, chave) == 1 &&
                  EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.constData()), sig.size(),
                                   reinterpret_cast<const unsigned char*>(dados.constData()), dados.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(chave);
  X509_free(cert);
  return ok;
}

class SatEmulador : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("SATEMU_HOME", home_.path().toUtf8());
    ASSERT_TRUE(sat_.carregada()) << sat_.erro().toStdString();
  }
  void TearDown() override { qunsetenv("SATEMU_HOME"); }

  SatRetorno vender(int sessao, const QByteArray& xml = kVenda) { return sat_.EnviarDadosVenda(sessao, kCodigo, xml); }
  void falha(const QByteArray& linha) {
    QFile f(home_.filePath("falha"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(linha);
  }
  void ajustarRelogio(int segundos) {
    QFile f(home_.filePath("satemu.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray ini = f.readAll();
    f.close();
    ini.replace("AjusteRelogioSegundos=0", "AjusteRelogioSegundos=" + QByteArray::number(segundos));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ini);
  }

  QTemporaryDir home_;
  SatClient sat_{caminhoEmulador(), 15000};  // generous: the unit writes to disk before answering
};

TEST_F(SatEmulador, VendaAceitaViraCFeCompletoEAssinado) {
  const SatRetorno r = vender(101);
  ASSERT_EQ(r.codigo, 6000) << r.bruto.toStdString();
  ASSERT_TRUE(r.valido) << r.erro.toStdString();
  EXPECT_EQ(r.sessao, 101);
  const QString chave = r.chaveConsulta();
  ASSERT_TRUE(QRegularExpression("^CFe\\d{44}$").match(chave).hasMatch()) << chave.toStdString();
  EXPECT_TRUE(digitoVerificadorCerto(chave.mid(3)));
  EXPECT_TRUE(chave.mid(3).startsWith("23")) << "cUF of the shop";
  EXPECT_EQ(chave.mid(9, 14), "11222333000181");
  EXPECT_EQ(chave.mid(23, 2), "59");

  // 2 x 10.50 + 0.333 x 9.99 (3.32667 -> 3.33) - 1.00 on the subtotal.
  EXPECT_EQ(r.valorTotal(), "23.33");
  EXPECT_EQ(r.cpfCnpj(), "52998224725");
  const QByteArray& doc = r.documento;
  EXPECT_TRUE(doc.contains("<infCFe Id=\"" + chave.toUtf8() + "\""));
  EXPECT_EQ(tag(doc, "vCFe"), "23.33");
  EXPECT_EQ(tag(doc, "vProd"), "21.00");  // first item; ICMSTot follows
  EXPECT_TRUE(doc.contains("<ICMSTot><vICMS>0.00</vICMS><vProd>24.33</vProd>"));
  EXPECT_TRUE(doc.contains("<vPIS>0.14</vPIS>"));
  EXPECT_TRUE(doc.contains("<vCOFINS>0.63</vCOFINS>"));
  EXPECT_TRUE(doc.contains("<vRatDesc>"));
  EXPECT_EQ(tag(doc, "vTroco"), "6.67");
  EXPECT_EQ(tag(doc, "nCFe"), "000001");
  EXPECT_EQ(tag(doc, "nserieSAT"), "900004019");
  EXPECT_EQ(tag(doc, "assinaturaQRCODE"), r.assinaturaQRCode());
  EXPECT_TRUE(doc.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
  EXPECT_TRUE(assinaturaQrConfere(r));
  EXPECT_TRUE(QFile::exists(home_.filePath("cfe/AD" + chave.mid(3) + ".xml")));

  // The counter goes on.
  const SatRetorno r2 = vender(102);
  ASSERT_EQ(r2.codigo, 6000);
  EXPECT_EQ(tag(r2.documento, "nCFe"), "000002");
  EXPECT_NE(r2.chaveConsulta(), chave);
}

struct Recusa {
  const char* nome;
  std::string de;
  std::string para;
  int codigo;
  const char* alerta;
};

class VendaRecusada : public SatEmulador, public ::testing::WithParamInterface<Recusa> {};

TEST_P(VendaRecusada, ComOCodigoPublicado) {
  const Recusa& c = GetParam();
  QByteArray xml(kVenda);
  if (!c.de.empty()) {
    ASSERT_TRUE(xml.contains(c.de.c_str())) << c.de;
    xml.replace(QByteArray::fromStdString(c.de), QByteArray::fromStdString(c.para));
  }
  const SatRetorno r = vender(7, xml);
  EXPECT_TRUE(r.valido) << r.erro.toStdString();
  EXPECT_EQ(r.codigo, c.codigo) << r.bruto.toStdString();
  EXPECT_EQ(r.codigoAlerta, QString::fromLatin1(c.alerta)) << r.bruto.toStdString();
  EXPECT_TRUE(r.documento.isEmpty());
  // Nothing was issued: the next good sale takes number 1.
  const SatRetorno ok = vender(8);
  ASSERT_EQ(ok.codigo, 6000) << ok.bruto.toStdString();
  EXPECT_EQ(tag(ok.documento, "nCFe"), "000001");
}

INSTANTIATE_TEST_SUITE_P(
    Dados, VendaRecusada,
    ::testing::Values(
        Recusa{"mal formado", "</infCFe></CFe>", "</infCFe>", 6010, "1001"},
        Recusa{"sem emitente", "<emit>", "<emitente>", 6010, "1001"},
        Recusa{"versão", "versaoDadosEnt=\"0.07\"", "versaoDadosEnt=\"0.05\"", 6010, "1002"},
        Recusa{"signAC curta", "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT", "ABC", 6010, "1004"},
        Recusa{"CNPJ da software house", "<CNPJ>16716114000172</CNPJ>", "<CNPJ>1671611400</CNPJ>", 6010, "1003"},
        Recusa{"CNPJ do emitente inválido", "<CNPJ>11222333000181</CNPJ>", "<CNPJ>11222333000182</CNPJ>", 6010, "1005"},
        Recusa{"outro contribuinte", "<CNPJ>11222333000181</CNPJ>", "<CNPJ>11444777000161</CNPJ>", 6010, "1006"},
        Recusa{"caixa", "<numeroCaixa>001</numeroCaixa>", "<numeroCaixa>1</numeroCaixa>", 6010, "1008"},
        Recusa{"numeração dos itens", "nItem=\"2\"", "nItem=\"3\"", 6010, "1010"},
        Recusa{"quantidade zero", "<qCom>2.0000</qCom>", "<qCom>0</qCom>", 6010, "1011"},
        Recusa{"GTIN", "7891000315507", "7891000315508", 6010, "1011"},
        Recusa{"ICMS do regime normal", "<ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102>",
               "<ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00>", 6010, "1012"},
        Recusa{"CPF do comprador", "52998224725", "52998224726", 6010, "1014"},
        Recusa{"meio de pagamento", "<cMP>01</cMP>", "<cMP>07</cMP>", 6010, "1015"},
        Recusa{"pagamento menor que o total", "<vMP>30.00</vMP>", "<vMP>23.32</vMP>", 6010, "1016"},
        Recusa{"campo do equipamento", "<vCFeLei12741>", "<vCFe>1.00</vCFe><vCFeLei12741>", 6010, "1018"},
        Recusa{"DOCTYPE", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
               "<?xml version=\"1.0\"?><!DOCTYPE CFe [<!ENTITY x \"y\">]>", 6010, "1001"},
        Recusa{"CSOSN fora do grupo", "<CSOSN>102</CSOSN>", "<CSOSN>103</CSOSN>", 6010, "1012"},
        Recusa{"CST de PIS fora do grupo por alíquota", "<PISAliq><CST>01</CST>", "<PISAliq><CST>50</CST>", 6010,
               "1020"},
        Recusa{"CST de entrada no grupo de outras operações",
               "<PISAliq><CST>01</CST><vBC>21.00</vBC><pPIS>0.0065</pPIS></PISAliq>",
               "<PISOutr><CST>50</CST><vBC>21.00</vBC><pPIS>0.0065</pPIS></PISOutr>", 6010, "1020"},
        Recusa{"CST de COFINS fora do grupo não tributado", "<COFINSNT><CST>04</CST>", "<COFINSNT><CST>49</CST>",
               6010, "1020"},
        Recusa{"alíquota em percentual (3 % como 3.0000)", "<pCOFINS>0.0300</pCOFINS>", "<pCOFINS>3.0000</pCOFINS>",
               6010, "1013"},
        Recusa{"descrição com mais de 120", "<xProd>ARROZ</xProd>",
               "<xProd>" + std::string(121, 'A') + "</xProd>", 6010, "1021"},
        Recusa{"código com mais de 60", "<cProd>001</cProd>", "<cProd>" + std::string(61, '1') + "</cProd>", 6010,
               "1021"},
        Recusa{"unidade com mais de 6", "<uCom>UN</uCom>", "<uCom>UNIDADE</uCom>", 6010, "1021"},
        Recusa{"nome do comprador com 1", "<xNome>CLIENTE TESTE</xNome>", "<xNome>C</xNome>", 6010, "1021"},
        Recusa{"regime do ISSQN fora de 1 a 5", "<IM>1234567</IM>", "<IM>1234567</IM><cRegTribISSQN>6</cRegTribISSQN>",
               6010, "1021"},
        Recusa{"desconto do item igual ao item", "<vUnCom>10.50</vUnCom><indRegra>A</indRegra>",
               "<vUnCom>10.50</vUnCom><indRegra>A</indRegra><vDesc>21.00</vDesc>", 6010, "1022"},
        Recusa{"ISSQN sem natureza da operação",
               "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS>",
               "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>5.00</vAliq><indIncFisc>1</indIncFisc></ISSQN>", 6010,
               "1001"}),
    [](const ::testing::TestParamInfo<Recusa>& i) { return "recusa" + std::to_string(i.index); });

// What a unit computes and adds: taxes from the bases and the fractional rates, ISSQN of
// a service, every item's share of the subtotal discount, the version sent, the
// additional information as sent.
TEST_F(SatEmulador, DocumentoAutorizadoComoOEquipamento) {
  QByteArray xml(kVenda);
  xml.replace("versaoDadosEnt=\"0.07\"", "versaoDadosEnt=\"0.08\"");
  xml.replace("<vUnCom>10.50</vUnCom><indRegra>A</indRegra>", "<vUnCom>10.50</vUnCom><indRegra>A</indRegra><vDesc>1.00</vDesc>");
  xml.replace("<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS>",
              "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>5.00</vAliq><cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN>");
  xml.replace("<infCpl>OPERADOR: MARIA</infCpl>", "<infCpl>OPERADOR: MARIA\n&#13; Tributos  R$ 3,15 </infCpl>");
  const SatRetorno r = vender(1, xml);
  ASSERT_EQ(r.codigo, 6000) << r.bruto.toStdString();
  const QByteArray& doc = r.documento;
  EXPECT_TRUE(doc.contains("versao=\"0.08\"")) << doc.toStdString();
  // 21.00 - 1.00 + 3.33 - 1.00 on the subtotal.
  EXPECT_EQ(r.valorTotal(), "22.33");
  // The subtotal discount over 20.00 and 3.33: 0.86, and the rest 0.14 on the last item.
  EXPECT_EQ(QString::fromUtf8(doc).count("<vRatDesc>"), 2);
  EXPECT_TRUE(doc.contains("<vRatDesc>0.86</vRatDesc>"));
  EXPECT_TRUE(doc.contains("<vRatDesc>0.14</vRatDesc>"));
  // PIS 21.00 x 0.0065 = 0.1365 -> 0.14; COFINS 21.00 x 0.03 = 0.63 (goods).
  EXPECT_TRUE(doc.contains("<ICMSTot><vICMS>0.00</vICMS><vProd>21.00</vProd><vDesc>1.00</vDesc><vPIS>0.14</vPIS>"
                           "<vCOFINS>0.63</vCOFINS>"))
      << doc.toStdString();
  // ISSQN: base 3.33 - 0.14 = 3.19, 5 % = 0.1595 -> 0.16.
  EXPECT_TRUE(doc.contains("<vBC>3.19</vBC><vAliq>5.00</vAliq><vISSQN>0.16</vISSQN>")) << doc.toStdString();
  EXPECT_TRUE(doc.contains("<ISSQNtot><vBC>3.19</vBC><vISS>0.16</vISS>"));
  EXPECT_TRUE(doc.contains("<infCpl>OPERADOR: MARIA\n&#13; Tributos  R$ 3,15 </infCpl>")) << doc.toStdString();
  EXPECT_TRUE(assinaturaQrConfere(r));
}

// The whole published interface, the last fiscal session and the activation's CSR.
TEST_F(SatEmulador, InterfaceCompletaUltimaSessaoFiscalECsr) {
  QLibrary lib(caminhoEmulador());
  ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
  for (const char* f : {"AtivarSAT", "ComunicarCertificadoICPBRASIL", "EnviarDadosVenda", "CancelarUltimaVenda",
                        "ConsultarSAT", "TesteFimAFim", "ConsultarStatusOperacional", "ConsultarNumeroSessao",
                        "ConfigurarInterfaceDeRede", "AssociarAssinatura", "AtualizarSoftwareSAT", "ExtrairLogs",
                        "BloquearSAT", "DesbloquearSAT", "TrocarCodigoDeAtivacao", "ConsultarUltimaSessaoFiscal"})
    EXPECT_NE(lib.resolve(f), nullptr) << f;
  using Ultima = char* (*)(int, const char*);
  auto ultima = reinterpret_cast<Ultima>(lib.resolve("ConsultarUltimaSessaoFiscal"));
  ASSERT_NE(ultima, nullptr);
  EXPECT_EQ(parseRetorno(ultima(1, "12345678")).codigo, 19003);
  const SatRetorno venda = vender(2);
  EXPECT_EQ(sat_.ConsultarSAT(3).codigo, 8000);
  const SatRetorno r = parseRetorno(ultima(4, "12345678"));
  EXPECT_EQ(r.bruto, venda.bruto);
  EXPECT_TRUE(r.valido);
  EXPECT_EQ(parseRetorno(ultima(5, "00000000")).codigo, 19001);

  // A unit that waits for activation answers it with the CSR of its key.
  QTemporaryDir outra;
  qputenv("SATEMU_HOME", outra.path().toUtf8());
  QFile ini(outra.filePath("satemu.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[SAT]\nIniciarAtivado=0\n");
  ini.close();
  const SatRetorno a = sat_.AtivarSAT(6, 1, kCodigo, "11222333000181", 23);
  ASSERT_EQ(a.codigo, 4000) << a.bruto.toStdString();
  ASSERT_EQ(a.campos.size(), 1);
  const QByteArray der = QByteArray::fromBase64(a.campos[0].toLatin1());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
  X509_REQ* req = d2i_X509_REQ(nullptr, &p, der.size());
  ASSERT_NE(req, nullptr) << a.campos[0].toStdString();
  X509_REQ_free(req);
  EXPECT_EQ(sat_.AtivarSAT(7, 1, kCodigo, "11222333000181", 23).campos, QStringList{""}) << "refused: empty CSR field";
}

TEST_F(SatEmulador, CodigoDeAtivacaoErradoEMaiorQue1500KB) {
  SatRetorno r = sat_.EnviarDadosVenda(1, "87654321", kVenda);
  EXPECT_EQ(r.codigo, 6001);
  QByteArray grande(kVenda);
  grande.replace("OPERADOR: MARIA", QByteArray(1600 * 1024, 'x'));
  r = vender(2, grande);
  EXPECT_EQ(r.codigo, 6005);
}

TEST_F(SatEmulador, CancelaSoAUltimaVendaDentroDe30Minutos) {
  const SatRetorno primeira = vender(1);
  const SatRetorno segunda = vender(2);
  ASSERT_EQ(segunda.codigo, 6000);

  // An older sale is not the last one.
  SatRetorno r = sat_.CancelarUltimaVenda(3, kCodigo, primeira.chaveConsulta(), cancelamento(primeira.chaveConsulta()));
  EXPECT_EQ(r.codigo, 7002) << r.bruto.toStdString();

  // The key of the command and chCanc must agree.
  r = sat_.CancelarUltimaVenda(4, kCodigo, segunda.chaveConsulta(), cancelamento(primeira.chaveConsulta()));
  EXPECT_EQ(r.codigo, 7007);
  EXPECT_EQ(r.codigoAlerta, "1030");

  r = sat_.CancelarUltimaVenda(5, kCodigo, segunda.chaveConsulta(), cancelamento(segunda.chaveConsulta()));
  ASSERT_EQ(r.codigo, 7000) << r.bruto.toStdString();
  ASSERT_TRUE(r.valido) << r.erro.toStdString();
  // Only what a unit's cancellation carries: no environment, no tax regime, the buyer's number alone.
  EXPECT_FALSE(r.documento.contains("<tpAmb>")) << r.documento.toStdString();
  EXPECT_FALSE(r.documento.contains("<cRegTrib>"));
  EXPECT_FALSE(r.documento.contains("<indRatISSQN>"));
  EXPECT_TRUE(r.documento.contains("<dest><CPF>52998224725</CPF></dest>"));
  EXPECT_TRUE(r.documento.contains("<total><vCFe>23.33</vCFe></total>"));
  EXPECT_TRUE(r.documento.startsWith("<?xml"));
  EXPECT_TRUE(r.documento.contains("<CFeCanc><infCFe Id=\"" + r.chaveConsulta().toUtf8() + "\" chCanc=\"" +
                                   segunda.chaveConsulta().toUtf8() + "\""));
  EXPECT_TRUE(digitoVerificadorCerto(r.chaveConsulta().mid(3)));
  EXPECT_NE(r.chaveConsulta(), segunda.chaveConsulta());
  EXPECT_EQ(r.valorTotal(), "23.33");
  EXPECT_TRUE(assinaturaQrConfere(r));

  // Once cancelled it cannot be cancelled again.
  r = sat_.CancelarUltimaVenda(6, kCodigo, segunda.chaveConsulta(), cancelamento(segunda.chaveConsulta()));
  EXPECT_EQ(r.codigo, 7002);

  // 31 minutes later the last sale is out of reach.
  const SatRetorno terceira = vender(7);
  ASSERT_EQ(terceira.codigo, 6000);
  ajustarRelogio(31 * 60);
  r = sat_.CancelarUltimaVenda(8, kCodigo, terceira.chaveConsulta(), cancelamento(terceira.chaveConsulta()));
  EXPECT_EQ(r.codigo, 7007);
  EXPECT_EQ(r.codigoAlerta, "1031");
}

TEST_F(SatEmulador, ConsultasStatusEBloqueio) {
  SatRetorno r = sat_.ConsultarSAT(1);
  EXPECT_EQ(r.codigo, 8000);
  EXPECT_EQ(r.mensagem, "SAT em operação.");

  const SatRetorno venda = vender(2);
  r = sat_.ConsultarStatusOperacional(3, kCodigo);
  ASSERT_EQ(r.codigo, 10000) << r.bruto.toStdString();
  auto s = parseStatusOperacional(r);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->numeroSerie, "900004019");
  EXPECT_EQ(s->statusLan, "CONECTADO");
  EXPECT_EQ(s->nivelBateria, "ALTO");
  EXPECT_TRUE(s->dataHoraAtual.isValid());
  EXPECT_EQ(s->ultimoCFe, venda.chaveConsulta().mid(3));
  EXPECT_EQ(s->listaInicial, venda.chaveConsulta().mid(3));
  EXPECT_TRUE(s->dataHoraCFe.isValid());
  EXPECT_TRUE(s->emissaoCertificado.isValid());
  EXPECT_GT(s->vencimentoCertificado, s->emissaoCertificado);
  EXPECT_EQ(s->estadoOperacao, "DESBLOQUEADO");
  EXPECT_EQ(sat_.ConsultarStatusOperacional(4, "00000000").codigo, 10001);

  EXPECT_EQ(sat_.BloquearSAT(5, kCodigo).codigo, 16000);
  EXPECT_EQ(parseStatusOperacional(sat_.ConsultarStatusOperacional(6, kCodigo))->estadoOperacao,
            "BLOQUEIO_CONTRIBUINTE");
  EXPECT_EQ(vender(7).codigo, 6006);
  EXPECT_EQ(sat_.DesbloquearSAT(8, kCodigo).codigo, 17000);
  EXPECT_EQ(vender(9).codigo, 6000);
}

TEST_F(SatEmulador, ConsultaDeSessaoDevolveARespostaGuardada) {
  const SatRetorno venda = vender(41);
  const SatRetorno r = sat_.ConsultarNumeroSessao(42, kCodigo, 41);
  EXPECT_EQ(r.bruto, venda.bruto);
  EXPECT_EQ(r.codigo, 6000);
  EXPECT_EQ(r.documento, venda.documento);

  const SatRetorno nada = sat_.ConsultarNumeroSessao(43, kCodigo, 999);
  EXPECT_EQ(nada.codigo, 11003);
  EXPECT_EQ(nada.sessao, 43);
}

TEST_F(SatEmulador, OutrosComandos) {
  const SatRetorno teste = sat_.TesteFimAFim(1, kCodigo, kVenda);
  ASSERT_EQ(teste.codigo, 9000) << teste.bruto.toStdString();
  EXPECT_TRUE(teste.documento.contains("<vCFe>23.33</vCFe>"));
  // The test document uses no number of the sales.
  EXPECT_EQ(tag(vender(2).documento, "nCFe"), "000001");

  const SatRetorno logs = sat_.ExtrairLogs(3, kCodigo);
  ASSERT_EQ(logs.codigo, 15000);
  EXPECT_TRUE(logs.documento.contains("|2|EnviarDadosVenda|06000"));

  EXPECT_EQ(sat_.AtivarSAT(4, 1, kCodigo, "11222333000181", 23).codigo, 4003);
  EXPECT_EQ(sat_.TrocarCodigoDeAtivacao(5, kCodigo, 1, "novocodigo1", "novocodigo2").codigo, 18003);
  EXPECT_EQ(sat_.TrocarCodigoDeAtivacao(6, kCodigo, 1, "novocodigo1", "novocodigo1").codigo, 18000);
  EXPECT_EQ(vender(7).codigo, 6001);
  EXPECT_EQ(sat_.EnviarDadosVenda(8, "novocodigo1", kVenda).codigo, 6000);

  EXPECT_EQ(sat_.ConfigurarInterfaceDeRede(9, "novocodigo1", "<config><tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan></config>").codigo, 12000);
  EXPECT_EQ(sat_.ConfigurarInterfaceDeRede(10, "novocodigo1", "<config><tipoInter>X</tipoInter></config>").codigo, 12002);
}

TEST_F(SatEmulador, ChaveDeFalhaFazOsRetornosDeCadaTentativa) {
  // 6098: the next command only.
  falha("6098 1\n");
  SatRetorno r = vender(1);
  EXPECT_EQ(r.codigo, 6098);
  EXPECT_EQ(r.mensagem, "SAT em processamento. Tente novamente.");
  EXPECT_FALSE(QFile::exists(home_.filePath("falha")));
  EXPECT_EQ(vender(2).codigo, 6000);

  // 6099 twice, for the sale command only; other commands pass.
  falha("6099 2 EnviarDadosVenda\n");
  EXPECT_EQ(sat_.ConsultarSAT(3).codigo, 8000);
  EXPECT_EQ(vender(4).codigo, 6099);
  EXPECT_EQ(sat_.ConsultarNumeroSessao(5, kCodigo, 4).codigo, 6099);
  EXPECT_EQ(vender(6).codigo, 6099);
  EXPECT_EQ(vender(7).codigo, 6000);

  // Mute: no answer at all, nothing done.
  falha("mudo\n");
  r = vender(8);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_FALSE(r.valido);
  EXPECT_FALSE(r.tempoEsgotado);
  EXPECT_EQ(sat_.ConsultarNumeroSessao(9, kCodigo, 8).codigo, 11003);
}

TEST_F(SatEmulador, UnidadeLentaDaTempoEsgotadoMasEmiteAVenda) {
  falha("timeout 1500 1\n");
  sat_.setTempoLimiteMs(200);
  const SatRetorno r = vender(1);
  EXPECT_TRUE(r.tempoEsgotado);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_FALSE(r.valido);
  EXPECT_TRUE(r.mensagem.contains("Timeout: M")) << r.mensagem.toStdString();

  // The unit did the sale; asking for the session finds it.
  sat_.setTempoLimiteMs(5000);
  const SatRetorno consulta = sat_.ConsultarNumeroSessao(2, kCodigo, 1);
  EXPECT_EQ(consulta.codigo, 6000) << consulta.bruto.toStdString();
  EXPECT_TRUE(consulta.valido);
}

TEST(SatBiblioteca, BibliotecaAusenteOuIncompletaEhErroClaro) {
  SatClient ausente(QStringLiteral("/nao/existe/libsat.so"));
  EXPECT_FALSE(ausente.carregada());
  EXPECT_TRUE(ausente.erro().contains("/nao/existe/libsat.so"));
  const SatRetorno r = ausente.ConsultarSAT(1);
  EXPECT_FALSE(r.valido);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.mensagem, ausente.erro());

  const QString qt = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
  ASSERT_TRUE(QFile::exists(qt));
  SatClient semFuncoes(qt);
  EXPECT_FALSE(semFuncoes.carregada());
  EXPECT_TRUE(semFuncoes.erro().contains("EnviarDadosVenda")) << semFuncoes.erro().toStdString();
  EXPECT_TRUE(semFuncoes.erro().contains("TrocarCodigoDeAtivacao"));
}

}  // namespace
