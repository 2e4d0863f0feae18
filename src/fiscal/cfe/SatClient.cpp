#include "fiscal/cfe/SatClient.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace ventara {
namespace {

struct Chamada {
  std::mutex trava;
  std::condition_variable pronta;
  bool terminou = false;
  QByteArray resposta;
};

SatRetorno falhou(const QString& mensagem) {
  SatRetorno r;
  r.erro = mensagem;
  r.mensagem = mensagem;
  r.bruto = QString();
  return r;
}

}  // namespace

SatClient::SatClient(const QString& biblioteca, int tempoLimiteMs) : tempoLimiteMs_(tempoLimiteMs) {
  lib_ = SatLibrary::abrir(biblioteca, &erro_);
}

SatRetorno SatClient::chamar(const char* comando, std::function<char*(const SatLibrary&)> fn) {
  if (!lib_) return falhou(erro_);
  auto chamada = std::make_shared<Chamada>();
  try {
    std::thread([chamada, lib = lib_, fn = std::move(fn)] {
      QByteArray r = lib->copiar(fn(*lib));
      {
        std::lock_guard<std::mutex> l(chamada->trava);
        chamada->resposta = std::move(r);
        chamada->terminou = true;
      }
      chamada->pronta.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return falhou(QStringLiteral("Falha ao chamar %1: %2").arg(QLatin1String(comando), QString::fromLocal8Bit(e.what())));
  }
  std::unique_lock<std::mutex> l(chamada->trava);
  if (!chamada->pronta.wait_for(l, std::chrono::milliseconds(qMax(0, tempoLimiteMs_)),
                                [&] { return chamada->terminou; })) {
    SatRetorno r = falhou(QStringLiteral("Timeout: Módulo SAT não respondeu a %1 em %2 ms")
                              .arg(QLatin1String(comando))
                              .arg(tempoLimiteMs_));
    r.tempoEsgotado = true;
    return r;
  }
  return parseRetorno(chamada->resposta);
}

SatRetorno SatClient::AtivarSAT(int sessao, int subComando, const QString& codigoAtivacao, const QString& cnpj,
                                int cUF) {
  return chamar("AtivarSAT", [=, c = codigoAtivacao.toUtf8(), j = cnpj.toUtf8()](const SatLibrary& l) {
    return l.AtivarSAT(sessao, subComando, c.constData(), j.constData(), cUF);
  });
}

SatRetorno SatClient::ComunicarCertificadoICPBRASIL(int sessao, const QString& codigoAtivacao,
                                                    const QString& certificado) {
  return chamar("ComunicarCertificadoICPBRASIL",
                [=, c = codigoAtivacao.toUtf8(), d = certificado.toUtf8()](const SatLibrary& l) {
                  return l.ComunicarCertificadoICPBRASIL(sessao, c.constData(), d.constData());
                });
}

SatRetorno SatClient::EnviarDadosVenda(int sessao, const QString& codigoAtivacao, const QByteArray& dadosVenda) {
  return chamar("EnviarDadosVenda", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.EnviarDadosVenda(sessao, c.constData(), dadosVenda.constData());
  });
}

SatRetorno SatClient::CancelarUltimaVenda(int sessao, const QString& codigoAtivacao, const QString& chave,
                                          const QByteArray& dadosCancelamento) {
  return chamar("CancelarUltimaVenda", [=, c = codigoAtivacao.toUtf8(), k = chave.toUtf8()](const SatLibrary& l) {
    return l.CancelarUltimaVenda(sessao, c.constData(), k.constData(), dadosCancelamento.constData());
  });
}

SatRetorno SatClient::ConsultarSAT(int sessao) {
  return chamar("ConsultarSAT", [=](const SatLibrary& l) { return l.ConsultarSAT(sessao); });
}

SatRetorno SatClient::TesteFimAFim(int sessao, const QString& codigoAtivacao, const QByteArray& dadosVenda) {
  return chamar("TesteFimAFim", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.TesteFimAFim(sessao, c.constData(), dadosVenda.constData());
  });
}

SatRetorno SatClient::ConsultarStatusOperacional(int sessao, const QString& codigoAtivacao) {
  return chamar("ConsultarStatusOperacional", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.ConsultarStatusOperacional(sessao, c.constData());
  });
}

SatRetorno SatClient::ConsultarNumeroSessao(int sessao, const QString& codigoAtivacao, int sessaoConsultada) {
  return chamar("ConsultarNumeroSessao", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.ConsultarNumeroSessao(sessao, c.constData(), sessaoConsultada);
  });
}

SatRetorno SatClient::ConfigurarInterfaceDeRede(int sessao, const QString& codigoAtivacao,
                                                const QByteArray& dadosConfiguracao) {
  return chamar("ConfigurarInterfaceDeRede", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.ConfigurarInterfaceDeRede(sessao, c.constData(), dadosConfiguracao.constData());
  });
}

SatRetorno SatClient::AssociarAssinatura(int sessao, const QString& codigoAtivacao, const QString& cnpjValue,
                                         const QString& assinaturaCNPJs) {
  return chamar("AssociarAssinatura",
                [=, c = codigoAtivacao.toUtf8(), v = cnpjValue.toUtf8(), a = assinaturaCNPJs.toUtf8()](
                    const SatLibrary& l) { return l.AssociarAssinatura(sessao, c.constData(), v.constData(), a.constData()); });
}

SatRetorno SatClient::AtualizarSoftwareSAT(int sessao, const QString& codigoAtivacao) {
  return chamar("AtualizarSoftwareSAT", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.AtualizarSoftwareSAT(sessao, c.constData());
  });
}

SatRetorno SatClient::ExtrairLogs(int sessao, const QString& codigoAtivacao) {
  return chamar("ExtrairLogs", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.ExtrairLogs(sessao, c.constData());
  });
}

SatRetorno SatClient::BloquearSAT(int sessao, const QString& codigoAtivacao) {
  return chamar("BloquearSAT", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.BloquearSAT(sessao, c.constData());
  });
}

SatRetorno SatClient::DesbloquearSAT(int sessao, const QString& codigoAtivacao) {
  return chamar("DesbloquearSAT", [=, c = codigoAtivacao.toUtf8()](const SatLibrary& l) {
    return l.DesbloquearSAT(sessao, c.constData());
  });
}

SatRetorno SatClient::TrocarCodigoDeAtivacao(int sessao, const QString& codigoAtivacao, int opcao,
                                             const QString& novoCodigo, const QString& confNovoCodigo) {
  return chamar("TrocarCodigoDeAtivacao",
                [=, c = codigoAtivacao.toUtf8(), n = novoCodigo.toUtf8(), f = confNovoCodigo.toUtf8()](
                    const SatLibrary& l) { return l.TrocarCodigoDeAtivacao(sessao, c.constData(), opcao, n.constData(), f.constData()); });
}

}  // namespace ventara
