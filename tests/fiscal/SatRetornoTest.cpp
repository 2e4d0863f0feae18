// The answer parser on answer lines as SAT units return them, and on broken ones.
#include <gtest/gtest.h>

#include "fiscal/cfe/SatRetorno.h"

using namespace ventara;

namespace {

const QByteArray kCFe = "<CFe><infCFe Id=\"CFe35240311222333000181599000040190000012345673\"/></CFe>";
QByteArray b64(const QByteArray& b) { return b.toBase64(); }

struct Caso {
  const char* nome;
  QByteArray linha;
  bool valido;
  int sessao;
  int codigo;
  const char* alerta;
  const char* mensagem;
  int campos;
  QByteArray documento;
};

class RetornoReal : public ::testing::TestWithParam<Caso> {};

TEST_P(RetornoReal, PartesDaLinha) {
  const Caso& c = GetParam();
  const SatRetorno r = parseRetorno(c.linha);
  EXPECT_EQ(r.valido, c.valido) << r.erro.toStdString();
  EXPECT_EQ(r.sessao, c.sessao);
  EXPECT_EQ(r.codigo, c.codigo);
  EXPECT_EQ(r.codigoAlerta, QString::fromUtf8(c.alerta));
  EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem));
  EXPECT_EQ(r.campos.size(), c.campos);
  EXPECT_EQ(r.documento, c.documento);
  if (!c.valido) {
    EXPECT_FALSE(r.erro.isEmpty());
  }
}

const QByteArray kStatus =
    "3|10000|Resposta com Sucesso.|||900004019|DHCP|192.168.1.200|02:53:41:54:00:01|255.255.255.0|"
    "192.168.1.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO|4 GB|12 KB|20240305143012|01.00.00|00.07|"
    "CFe35240311222333000181599000040190000012345673|35240311222333000181599000040190000012345673|"
    "35240311222333000181599000040190000012345673|20240305142000|20240305142500|20230101|20280101|2";

INSTANTIATE_TEST_SUITE_P(
    Linhas, RetornoReal,
    ::testing::Values(
        Caso{"venda", "123456|06000|0000|Emitido com sucesso + conteúdo notas.|||" + b64(kCFe) +
                          "|20240305143000|CFe35240311222333000181599000040190000012345673|10.50|52998224725|"
                          "c2lnbmF0dXJl",
             true, 123456, 6000, "0000", "Emitido com sucesso + conteúdo notas.", 6, kCFe},
        Caso{"venda com aviso da SEFAZ e quebra de linha no base64",
             "77|06000|0000|Emitido com sucesso + conteúdo notas.|002|Existem atualizações para o SAT|" +
                 b64(kCFe).insert(20, "\r\n") + "|20240305143000|CFe3524|10.50||sig\r\n",
             true, 77, 6000, "0000", "Emitido com sucesso + conteúdo notas.", 6, kCFe},
        Caso{"rejeição", "1|06010|1999|Rejeição: Erro não identificado|||", true, 1, 6010, "1999",
             "Rejeição: Erro não identificado", 1, {}},
        Caso{"em processamento", "11|06098|0000|SAT em processamento. Tente novamente.||", true, 11, 6098, "0000",
             "SAT em processamento. Tente novamente.", 0, {}},
        Caso{"cancelamento", "5|07000|0000|Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.|||" + b64(kCFe) +
                                 "|20240305150000|CFe35240311222333000181599000040190000022345671|10.50||sig",
             true, 5, 7000, "0000", "Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.", 6, kCFe},
        Caso{"consulta com zeros à esquerda", "000123|08000|SAT em operação||", true, 123, 8000, "",
             "SAT em operação", 0, {}},
        Caso{"consulta sem os campos cod e mensagemSEFAZ", "9|08000|SAT em operação", false, 9, 8000, "", "", 0, {}},
        Caso{"página de código do Windows", QByteArray("4|08000|SAT em opera\xe7\xe3o||\r\n"), true, 4, 8000, "",
             "SAT em operação", 0, {}},
        Caso{"teste fim a fim", "7|09000|Emitido com sucesso.|||" + b64(kCFe) + "|20240305143000|000010|CFe3524",
             true, 7, 9000, "", "Emitido com sucesso.", 4, kCFe},
        Caso{"status", kStatus, true, 3, 10000, "", "Resposta com Sucesso.", 23, {}},
        Caso{"sessão inexistente sem número de sessão", "|11003|Sessão não existe.||", true, 0, 11003, "",
             "Sessão não existe.", 0, {}},
        Caso{"logs", "8|15000|Transferência completa.|||" + b64("linha de log\n"), true, 8, 15000, "",
             "Transferência completa.", 1, "linha de log\n"},
        Caso{"ativação", "2|04003|SAT já ativado.||", true, 2, 4003, "", "SAT já ativado.", 0, {}},
        Caso{"ativação com o CSR", "2|04000|Ativado corretamente.|||MIICsr==", true, 2, 4000, "",
             "Ativado corretamente.", 1, {}},
        // Broken lines.
        Caso{"vazia (equipamento mudo)", "", false, 0, 0, "", "", 0, {}},
        Caso{"só fim de linha", "\r\n", false, 0, 0, "", "", 0, {}},
        Caso{"sem separadores", "SAT em operação", false, 0, 0, "", "", 0, {}},
        Caso{"código não numérico", "12|ABCDE|Erro||", false, 0, 0, "", "", 0, {}},
        Caso{"sessão não numérica", "x1|08000|SAT em operação||", false, 0, 8000, "", "", 0, {}},
        Caso{"venda sem documento", "1|06000|0000|Emitido com sucesso + conteúdo notas.||", false, 1, 6000, "0000",
             "Emitido com sucesso + conteúdo notas.", 0, {}},
        Caso{"venda com base64 inválido", "1|06000|0000|Emitido|||@@@não é base64|20240305143000|CFe3524|1.00||x",
             false, 1, 6000, "0000", "Emitido", 6, {}},
        Caso{"status cortado", "3|10000|Resposta com Sucesso.|||900004019|DHCP|192.168.1.200", false, 3, 10000, "",
             "Resposta com Sucesso.", 3, {}},
        // Lines cut short: each command's answer has its fields.
        Caso{"só sessão e código", "123456|04000", false, 123456, 4000, "", "", 0, {}},
        Caso{"rejeição sem cod e mensagemSEFAZ", "1|06010|1999|Rejeição", false, 1, 6010, "1999", "", 0, {}},
        Caso{"venda cortada depois da chave", "1|06000|0000|Emitido|||" + b64(kCFe) + "|20240305143000|CFe3524",
             false, 1, 6000, "0000", "Emitido", 3, {}},
        Caso{"venda cortada depois do valor",
             "1|06000|0000|Emitido|||" + b64(kCFe) + "|20240305143000|CFe3524|10.50", false, 1, 6000, "0000",
             "Emitido", 4, {}},
        Caso{"venda cortada depois do CPF",
             "1|06000|0000|Emitido|||" + b64(kCFe) + "|20240305143000|CFe3524|10.50|52998224725", false, 1, 6000,
             "0000", "Emitido", 5, {}},
        Caso{"venda com assinatura do QR vazia",
             "1|06000|0000|Emitido|||" + b64(kCFe) + "|20240305143000|CFe3524|10.50|52998224725|", false, 1, 6000,
             "0000", "Emitido", 6, {}},
        Caso{"venda com total vazio", "1|06000|0000|Emitido|||" + b64(kCFe) + "|20240305143000|CFe3524||x|sig",
             false, 1, 6000, "0000", "Emitido", 6, {}},
        Caso{"venda com documento vazio", "1|06000|0000|Emitido||||20240305143000|CFe3524|10.50||sig", false, 1,
             6000, "0000", "Emitido", 6, {}},
        Caso{"venda com o documento cortado (base64 válido)",
             "1|06000|0000|Emitido|||" + b64(kCFe.left(30)) + "|20240305143000|CFe3524|10.50||sig", false, 1, 6000,
             "0000", "Emitido", 6, kCFe.left(30)},
        Caso{"cancelamento cortado depois do CPF",
             "5|07000|0000|Cancelado|||" + b64(kCFe) + "|20240305150000|CFe3524|10.50|", false, 5, 7000, "0000",
             "Cancelado", 5, {}},
        Caso{"teste fim a fim sem a chave", "7|09000|Emitido com sucesso.|||" + b64(kCFe) + "|20240305143000|000010",
             false, 7, 9000, "", "Emitido com sucesso.", 3, {}},
        Caso{"binário com NUL", QByteArray("\x00\x01|\xff\xfe|\x00", 7), false, 0, 0, "", "", 0, {}}),
    [](const ::testing::TestParamInfo<Caso>& i) { return "caso" + std::to_string(i.index); });

TEST(SatRetorno, CamposPorNomeSeguemOComando) {
  const SatRetorno venda = parseRetorno("1|06000|0000|ok|||" + b64(kCFe) + "|20240305143000|CFe3524|10.50|52998224725|qr");
  EXPECT_TRUE(venda.sucesso());
  EXPECT_EQ(venda.timeStamp(), "20240305143000");
  EXPECT_EQ(venda.chaveConsulta(), "CFe3524");
  EXPECT_EQ(venda.valorTotal(), "10.50");
  EXPECT_EQ(venda.cpfCnpj(), "52998224725");
  EXPECT_EQ(venda.assinaturaQRCode(), "qr");

  const SatRetorno teste = parseRetorno("7|09000|ok|||" + b64(kCFe) + "|20240305143000|000010|CFe3524");
  EXPECT_EQ(teste.chaveConsulta(), "CFe3524");
  EXPECT_EQ(teste.numeroDocumento(), "000010");
  EXPECT_TRUE(teste.valorTotal().isEmpty());

  EXPECT_FALSE(parseRetorno("1|06010|1999|Rejeição|||").sucesso());
  EXPECT_FALSE(parseRetorno("1|06000|0000|sem documento||").sucesso());
}

TEST(SatRetorno, RespostasDosComandosDeManutencao) {
  const struct {
    const char* linha;
    int codigo;
    bool sucesso;
  } casos[] = {
      {"1|04000|Ativado corretamente.||", 4000, true},
      {"2|05000|Certificado transmitido com sucesso.||", 5000, true},
      {"3|12000|Rede Configurada com Sucesso.||", 12000, true},
      {"4|12002|Dados fora do padrão a ser informado.||", 12002, false},
      {"5|13000|Assinatura do AC Registrada.||", 13000, true},
      {"6|14000|Software Atualizado com Sucesso.||", 14000, true},
      {"7|16000|Equipamento SAT bloqueado com sucesso.||", 16000, true},
      {"8|17000|Equipamento SAT desbloqueado com sucesso.||", 17000, true},
      {"9|18000|Código de ativação alterado com sucesso.||", 18000, true},
      {"10|18001|Código de ativação inválido.||", 18001, false},
  };
  for (const auto& c : casos) {
    const SatRetorno r = parseRetorno(c.linha);
    EXPECT_TRUE(r.valido) << c.linha;
    EXPECT_EQ(r.codigo, c.codigo) << c.linha;
    EXPECT_EQ(r.sucesso(), c.sucesso) << c.linha;
    EXPECT_TRUE(r.codigoAlerta.isEmpty()) << c.linha;
  }
}

TEST(SatRetorno, StatusOperacionalCampoACampo) {
  const auto s = parseStatusOperacional(parseRetorno(kStatus));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->numeroSerie, "900004019");
  EXPECT_EQ(s->tipoLan, "DHCP");
  EXPECT_EQ(s->lanIp, "192.168.1.200");
  EXPECT_EQ(s->lanMac, "02:53:41:54:00:01");
  EXPECT_EQ(s->lanDns2, "8.8.4.4");
  EXPECT_EQ(s->statusLan, "CONECTADO");
  EXPECT_EQ(s->nivelBateria, "ALTO");
  EXPECT_EQ(s->memoriaTotal, "4 GB");
  EXPECT_EQ(s->memoriaUsada, "12 KB");
  EXPECT_EQ(s->dataHoraAtual, QDateTime(QDate(2024, 3, 5), QTime(14, 30, 12)));
  EXPECT_EQ(s->versaoSoftwareBasico, "01.00.00");
  EXPECT_EQ(s->versaoLayout, "00.07");
  // The "CFe" prefix some units send is dropped.
  EXPECT_EQ(s->ultimoCFe, "35240311222333000181599000040190000012345673");
  EXPECT_EQ(s->listaInicial, s->ultimoCFe);
  EXPECT_EQ(s->dataHoraCFe, QDateTime(QDate(2024, 3, 5), QTime(14, 20, 0)));
  EXPECT_EQ(s->dataHoraUltimaComunicacao, QDateTime(QDate(2024, 3, 5), QTime(14, 25, 0)));
  EXPECT_EQ(s->emissaoCertificado, QDate(2023, 1, 1));
  EXPECT_EQ(s->vencimentoCertificado, QDate(2028, 1, 1));
  EXPECT_EQ(s->estadoOperacao, "BLOQUEIO_CONTRIBUINTE");

  EXPECT_FALSE(parseStatusOperacional(parseRetorno("3|10001|Código de ativação inválido.||")).has_value());
}

}  // namespace
