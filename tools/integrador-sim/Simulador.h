#pragma once
// The state Integrador, simulated: request files taken from the input folder,
// answers written (whole, by rename) into the output folder. "MF-e" commands go to
// the SAT emulator's fiscal core (its state in <estado>/mfe); "VFP-e" payments to a
// scriptable POS (<estado>/pos.ini) with their state in <estado>/pagamentos.json.
// Faults of the Integrador itself come from the switch file <estado>/falha.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "fiscal/integrador/IntegradorXml.h"

namespace integradorsim {

class Simulador {
 public:
  Simulador(QString entrada, QString saida, QString estado);

  // Takes every request waiting in the input folder and answers the ones due;
  // returns the number of files handled.
  int passo();
  // The answers held back by a slow fault, still to be written.
  bool temAtrasadas() const { return !atrasadas_.empty(); }

  const QString& entrada() const { return entrada_; }
  const QString& saida() const { return saida_; }
  const QString& estado() const { return estado_; }

 private:
  struct Atrasada {
    qint64 quando;
    QString nome;
    QByteArray conteudo;
  };

  void atender(const QString& caminho);
  QByteArray responder(const ventara::integrador::RequisicaoLida& r);
  QByteArray mfe(const ventara::integrador::RequisicaoLida& r);
  QByteArray enviarPagamento(const ventara::integrador::RequisicaoLida& r);
  QByteArray verificarStatus(const ventara::integrador::RequisicaoLida& r);
  QByteArray respostaFiscal(const ventara::integrador::RequisicaoLida& r);
  QByteArray nfce(const ventara::integrador::RequisicaoLida& r);  // component "NFCe"
  void escrever(const QString& nome, const QByteArray& conteudo);
  void log(const QString& linha);
  QJsonObject lerEstado() const;
  bool gravarEstado(const QJsonObject& e);

  QString entrada_, saida_, estado_;
  std::vector<Atrasada> atrasadas_;
};

// Writes KEY=VALUE pairs into [POS] of <estado>/pos.ini; false with a message on a bad pair.
bool ajustarPos(const QString& estado, const QStringList& pares, QString* erro);
// Writes the fault switch <estado>/falha.
bool ajustarFalha(const QString& estado, const QString& linha, QString* erro);

}  // namespace integradorsim
