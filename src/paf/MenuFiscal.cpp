#include "paf/MenuFiscal.h"

#include <Qt>

namespace ventara {

QString rotuloOpcaoMenuFiscal(int opcao) {
  static const char* const rotulos[kOpcoesMenuFiscal] = {
      "01 - LX",
      "02 - LMFC",
      "03 - LMFS",
      "04 - ESPELHO MFD",
      "05 - ARQ. MFD",
      "06 - TABELA DE PRODUTOS",
      "07 - ESTOQUE",
      "08 - MOVIMENTO POR ECF",
      "09 - MEIOS DE PAGAMENTO",
      "10 - IDENTIFICAÇÃO DO PAF-ECF",
      "11 - VENDAS DO PERÍODO",
      "12 - TABELA INDICE TÉC. DE PRODUÇÃO",
      "13 - PARÂMETROS DE CONFIGURAÇÃO",
      "14 - DAV EMITIDOS",
  };
  if (opcao < 1 || opcao > kOpcoesMenuFiscal) return {};
  return QString::fromUtf8(rotulos[opcao - 1]);
}

bool teclaAceitaMenuFiscal(int tecla, QStringView texto) {
  switch (tecla) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return true;
    default:
      break;
  }
  return texto.size() == 1 && texto.front() >= u'0' && texto.front() <= u'9';
}

namespace {
// The number in the field; 0 for anything that is not 1..14 (a wrong number).
int numero(QStringView campo, bool* vazio) {
  const QStringView t = campo.trimmed();
  *vazio = t.isEmpty();
  bool ok = false;
  const int n = t.toInt(&ok);
  return ok && n >= 1 && n <= kOpcoesMenuFiscal ? n : 0;
}
}  // namespace

LegendaMenuFiscal legendaMenuFiscal(QStringView campo) {
  bool vazio = false;
  const int n = numero(campo, &vazio);
  if (vazio) return {};
  if (n == 0) return {QString::fromUtf8(kOpcaoIncorreta), true};
  return {rotuloOpcaoMenuFiscal(n), false};
}

EnterMenuFiscal enterMenuFiscal(QStringView campo) {
  EnterMenuFiscal r;
  bool vazio = false;
  const int n = numero(campo, &vazio);
  if (vazio) {
    r.aviso = QStringLiteral("Digite o número da opção (01 a 14)");
    return r;
  }
  if (n == 0) {
    r.legenda = {QString::fromUtf8(kOpcaoIncorreta), true};
    r.limparCampo = true;
    return r;
  }
  r.opcao = n;
  r.legenda = {rotuloOpcaoMenuFiscal(n), false};
  return r;
}

QString opcaoIndisponivel(int opcao) {
  return QStringLiteral("A opção \"%1\" não está disponível neste terminal").arg(rotuloOpcaoMenuFiscal(opcao));
}

}  // namespace ventara
