#pragma once
// The request and answer files of the state Integrador, as XML.
//
// Request: <Integrador><Identificador><Valor>id</Valor></Identificador>
//          <Componente Nome="VFP-e"><Metodo Nome="EnviarPagamento">
//          [<Construtor><Parametros>…</Parametros></Construtor>]
//          <Parametros><Parametro><Nome>n</Nome><Valor>v</Valor></Parametro>…</Parametros>
//          </Metodo></Componente></Integrador>
// Answer:  <Integrador><Identificador><Valor>id</Valor></Identificador>
//          <IntegradorResposta><Codigo>AP</Codigo><Valor>text</Valor></IntegradorResposta>
//          [<Erro><Codigo>…</Codigo><Valor>…</Valor></Erro>…]
//          <Resposta>…the method's own fields…</Resposta></Integrador>
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace ventara::integrador {

inline constexpr const char* kComponentePagamento = "VFP-e";
inline constexpr const char* kComponenteMfe = "MF-e";

// The texts the exchange fails with.
inline constexpr const char* kSemResposta = "Sem Resposta do Integrador";
inline constexpr const char* kRespostaInvalida = "Resposta do Integrador inválida";

struct Parametro {
  QString nome;
  QString valor;
  bool cdata = false;  // the value is itself XML: written inside <![CDATA[ … ]]>
  // Secret values (the validator access key, the POS request key) are never
  // shown by descricao() nor written to any log.
  bool segredo = false;
};

struct Requisicao {
  QString componente;  // "VFP-e" or "MF-e"
  QString metodo;
  QList<Parametro> construtor;  // VFP-e: the validator access key
  QList<Parametro> parametros;

  Requisicao& param(const QString& nome, const QString& valor, bool cdata = false, bool segredo = false) {
    parametros.append({nome, valor, cdata, segredo});
    return *this;
  }
  // "Componente/Metodo" with the parameter names and the values that are not secret, for logs.
  QString descricao() const;
};

// Booleans as the Integrador reads them.
inline QString booleano(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// The request file (UTF-8) for identifier `id`.
QByteArray montarRequisicao(const QString& id, const Requisicao& r);

struct Resposta {
  // False when no answer came or it could not be read; `erro` then holds
  // kSemResposta or kRespostaInvalida, and `detalhe` the reason (for the log).
  bool recebida = false;
  QString erro;
  QString detalhe;
  QString identificador;
  QString codigo;    // IntegradorResposta/Codigo ("AP": processed)
  QString mensagem;  // IntegradorResposta/Valor
  QList<std::pair<QString, QString>> erros;   // every Erro: Codigo, Valor
  QList<std::pair<QString, QString>> campos;  // Resposta's element fields, in document order
  QString texto;     // Resposta's own text (a bare value), trimmed

  bool aprovada() const { return recebida && codigo == QLatin1String("AP"); }
  // The field named `nome` (first match, names compared without regard to case); "" when missing.
  QString campo(const QString& nome) const;
  bool tem(const QString& nome) const;
  // The message for the operator: the answer's text, else its first error, else `erro`.
  QString mensagemOperador() const;
};

// Reads an answer file. Never throws; anything that is not a well-formed answer
// (not XML, a DOCTYPE, another root, no identifier) gives recebida = false with
// kRespostaInvalida. No network access, no DTD, no entity is ever loaded.
Resposta parseResposta(const QByteArray& xml);

// Only the identifier of an answer file ("" when it cannot be read), for matching
// answers to requests without taking the whole answer apart.
QString identificadorDe(const QByteArray& xml);

// A request file taken apart (the simulator's side).
struct RequisicaoLida {
  bool valida = false;
  QString erro;
  QString identificador;
  Requisicao requisicao;
  QString valor(const QString& nome) const;  // a parameter of the method or of the constructor
};
RequisicaoLida parseRequisicao(const QByteArray& xml);

// An answer file (the simulator's side).
QByteArray montarResposta(const QString& id, const QString& codigo, const QString& mensagem,
                          const QList<std::pair<QString, QString>>& campos);

}  // namespace ventara::integrador
