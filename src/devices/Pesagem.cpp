#include "devices/Pesagem.h"

#include "common/Format.h"

namespace ventara {

QString textoStatusPeso(int codigo) {
  switch (codigo) {
    case kPesoSobrepeso: return QStringLiteral("Sobrepeso!");
    case kPesoNegativo: return QStringLiteral("Peso Negativo!");
    case kPesoInstavel: return QStringLiteral("Peso Instavel!  Tente Nova Leitura");
    case kPesoNaoLeu: return QStringLiteral("Não Leu! Coloque o produto sobre a Balança!");
    default: return {};
  }
}

QString quantidadeDoPeso(Decimal kg) { return formatFloat(u"##0.000", kg); }

bool Pesagem::ConfigurarBalanca() { return balanca_.ligar(modelo_, porta_); }

ResultadoPesagem Pesagem::LerPesoStart(int timeoutMs) {
  ResultadoPesagem r;
  auto desligada = [&] {
    ConfigurarBalanca();
    r = {};
    r.aviso = ResultadoPesagem::Aviso::Informacao;
    r.mensagem = QStringLiteral("Verifique as configurações da balança");
    return r;
  };
  if (!balanca_.ligada()) return desligada();
  const LeituraBalanca l = balanca_.lerPeso(timeoutMs);
  switch (l.situacao) {
    case LeituraBalanca::Situacao::Desligada: return desligada();
    case LeituraBalanca::Situacao::Lido:
      if (l.peso > Decimal()) {
        r.pesou = true;
        r.peso = l.peso.rounded(3);
        r.quantidade = quantidadeDoPeso(r.peso);
        return r;
      }
      r.codigo = kPesoNaoLeu;
      break;
    case LeituraBalanca::Situacao::Status: r.codigo = l.codigo; break;
  }
  r.aviso = ResultadoPesagem::Aviso::Espera;
  r.mensagem = textoStatusPeso(r.codigo);
  return r;
}

}  // namespace ventara
