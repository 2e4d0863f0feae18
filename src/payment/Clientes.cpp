#include "payment/Clientes.h"

#include "common/Phonetic.h"
#include "common/Text.h"

#include <algorithm>

namespace ventara {

namespace {

const QString kSelect = QStringLiteral("select cod, nome, endereco, tipo, atacado, apelido, cpf, fonema from TBCLIENTES");

bool comeca(const QString& valor, const QString& texto) {
  return upperCase(valor).startsWith(texto);
}

}  // namespace

QString textoFiltro(FiltroClientes filtro) {
  switch (filtro) {
    case FiltroClientes::Varejo: return QStringLiteral("CLIENTES DE VAREJO");
    case FiltroClientes::Atacado: return QStringLiteral("CLIENTES DE ATACADO");
    case FiltroClientes::Todos: break;
  }
  return QStringLiteral("TODOS OS CLIENTES");
}

QString codigoClienteDigitado(const QString& texto) { return padLeft(texto.trimmed(), 8, u'0'); }

PesquisaClientes::PesquisaClientes(fb::Transaction& tx, Dialogs& dialogs) : tx_(tx), dialogs_(dialogs) {}

bool PesquisaClientes::carregar(const QString& sql, const QString& som) {
  linhas_.clear();
  atual_ = -1;
  ++geracao_;
  try {
    fb::Statement q(tx_, sql);
    if (!som.isNull()) q.set(QStringLiteral("SOM"), som);
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      ClienteLista c;
      c.cod = r.text(QStringLiteral("COD"));
      c.nome = r.text(QStringLiteral("NOME"));
      c.endereco = r.text(QStringLiteral("ENDERECO"));
      c.tipo = r.text(QStringLiteral("TIPO"));
      c.atacado = r.text(QStringLiteral("ATACADO"));
      c.apelido = r.text(QStringLiteral("APELIDO"));
      c.cpf = r.text(QStringLiteral("CPF")).trimmed();
      c.fonema = r.text(QStringLiteral("FONEMA")).trimmed();
      linhas_.push_back(std::move(c));
    }
  } catch (const fb::Error&) {
    linhas_.clear();
    dialogs_.aviso(QStringLiteral("Erro ao abrir tabela de clientes"));
    return false;
  }
  if (!linhas_.empty()) atual_ = 0;
  return true;
}

bool PesquisaClientes::listar(FiltroClientes filtro) {
  filtro_ = filtro;
  modo_ = textoFiltro(filtro);
  QString sql = kSelect;
  // A customer without the wholesale mark is a retail customer.
  if (filtro == FiltroClientes::Varejo) sql += QStringLiteral(" where ATACADO is null or ATACADO <> 'S'");
  if (filtro == FiltroClientes::Atacado) sql += QStringLiteral(" where ATACADO = 'S'");
  sql += QStringLiteral(" order by nome");
  return carregar(sql, QString());
}

bool PesquisaClientes::filtrarFonetico(const QString& nome) {
  const QString som = QStringLiteral("%") + upperCase(CodigoFonetico(nome));
  return carregar(kSelect + QStringLiteral(" where FONEMA LIKE :SOM order by nome"), som);
}

void PesquisaClientes::setAtual(int linha) {
  if (linhas_.empty()) {
    atual_ = -1;
    return;
  }
  atual_ = std::clamp(linha, 0, int(linhas_.size()) - 1);
}

std::optional<ClienteLista> PesquisaClientes::selecionado() const {
  if (atual_ < 0 || atual_ >= int(linhas_.size())) return std::nullopt;
  return linhas_[size_t(atual_)];
}

void PesquisaClientes::naoEncontrado() {
  dialogs_.aviso(QStringLiteral("Cliente Não Encontrado"));
  setAtual(0);
}

void PesquisaClientes::tecla(QChar c) {
  const QString inicial = c == u' ' ? QString() : QString(c);
  const QString titulo = QStringLiteral("Dorvali - Pesquisa");
  if (buscaFonetica_ && filtroFonetico_) {
    const QString nome =
        dialogs_.inputBox(QStringLiteral("Busca Fonética"), QStringLiteral("Informe o nome desejado"), inicial, titulo);
    if (nome.trimmed().isEmpty()) return;
    filtrarFonetico(nome);
    return;
  }
  if (buscaFonetica_) {
    const QString nome =
        dialogs_.inputBox(QStringLiteral("Busca Fonética"), QStringLiteral("Informe o nome"), inicial, titulo);
    if (nome.trimmed().isEmpty()) return;
    localizarFonetico(nome);
    return;
  }
  const QString texto = dialogs_.inputBox(QStringLiteral("Localizar Cliente"),
                                          QStringLiteral("Informe o Nome / Apelido / CPF"), inicial, titulo);
  if (texto.isEmpty()) return;
  localizar(texto);
}

bool PesquisaClientes::localizar(const QString& texto) {
  const QString t = upperCase(texto);
  if (t.isEmpty()) return false;
  lembrado_ = t;
  modo_ = QStringLiteral("F3 - Localizar próximo");
  auto procura = [&](auto pega) {
    for (size_t i = 0; i < linhas_.size(); ++i)
      if (pega(linhas_[i])) return int(i);
    return -1;
  };
  int achou = procura([&](const ClienteLista& c) { return comeca(c.nome, t); });
  if (achou < 0) achou = procura([&](const ClienteLista& c) { return comeca(c.cpf, t); });
  if (achou < 0) achou = procura([&](const ClienteLista& c) { return comeca(c.apelido, t); });
  if (achou < 0) {
    const QString cod = codigoClienteDigitado(t);
    achou = procura([&](const ClienteLista& c) { return c.cod.trimmed() == cod; });
  }
  if (achou < 0) {
    naoEncontrado();
    return false;
  }
  atual_ = achou;
  return true;
}

bool PesquisaClientes::localizarFonetico(const QString& nome) {
  const QString som = upperCase(CodigoFonetico(nome));
  for (size_t i = 0; i < linhas_.size(); ++i) {
    if (linhas_[i].fonema.startsWith(som)) {
      atual_ = int(i);
      return true;
    }
  }
  // Not found: the selection stays where it is.
  return false;
}

bool PesquisaClientes::localizarProximo() {
  if (lembrado_.isEmpty()) return false;
  for (int i = atual_ + 1; i < int(linhas_.size()); ++i) {
    const ClienteLista& c = linhas_[size_t(i)];
    if (comeca(c.nome, lembrado_) || comeca(c.apelido, lembrado_)) {
      atual_ = i;
      return true;
    }
  }
  naoEncontrado();
  return false;
}

}  // namespace ventara
