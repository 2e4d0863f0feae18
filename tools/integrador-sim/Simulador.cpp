#include "Simulador.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

// The fiscal core: the C functions of the SAT emulator library.
extern "C" {
char* AtivarSAT(int, int, const char*, const char*, int);
char* ComunicarCertificadoICPBRASIL(int, const char*, const char*);
char* EnviarDadosVenda(int, const char*, const char*);
char* CancelarUltimaVenda(int, const char*, const char*, const char*);
char* ConsultarSAT(int);
char* TesteFimAFim(int, const char*, const char*);
char* ConsultarStatusOperacional(int, const char*);
char* ConsultarNumeroSessao(int, const char*, int);
char* ConsultarUltimaSessaoFiscal(int, const char*);
char* ConfigurarInterfaceDeRede(int, const char*, const char*);
char* AssociarAssinatura(int, const char*, const char*, const char*);
char* AtualizarSoftwareSAT(int, const char*);
char* ExtrairLogs(int, const char*);
char* BloquearSAT(int, const char*);
char* DesbloquearSAT(int, const char*);
char* TrocarCodigoDeAtivacao(int, const char*, int, const char*, const char*);
}

namespace integradorsim {

using ventara::integrador::montarResposta;
using ventara::integrador::RequisicaoLida;

namespace {

const QStringList kSegredos = {QStringLiteral("chaveAcessoValidador"), QStringLiteral("ChaveRequisicao"),
                               QStringLiteral("codigoDeAtivacao"), QStringLiteral("novoCodigo"),
                               QStringLiteral("confNovoCodigo")};

qint64 agoraMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Amounts in cents; "12.50", "12,50", "12".
std::optional<qint64> centavos(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(u',', u'.');
  static const QRegularExpression forma(QStringLiteral("^\\d{1,12}(\\.\\d{1,2})?$"));
  if (!forma.match(t).hasMatch()) return std::nullopt;
  const QStringList partes = t.split(u'.');
  qint64 c = partes[0].toLongLong() * 100;
  if (partes.size() == 2) c += partes[1].leftJustified(2, u'0').toLongLong();
  return c;
}

QString valor(qint64 centavos) {
  return QStringLiteral("%1.%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

QByteArray ap(const RequisicaoLida& r, const QList<std::pair<QString, QString>>& campos,
              const QString& mensagem = QStringLiteral("Processado")) {
  return montarResposta(r.identificador, QStringLiteral("AP"), mensagem, campos);
}

QByteArray recusa(const RequisicaoLida& r, const QString& mensagem) {
  return montarResposta(r.identificador, QStringLiteral("ER"), mensagem, {});
}

// The fault switch "<kind> [S] [N] [Method]": sem-resposta, lenta S, malformada,
// outro-identificador. N (default 1) requests are affected; the file goes after the last.
struct Falha {
  QString tipo;  // empty: none
  int segundos = 0;
};

Falha consumirFalha(const QString& estado, const QString& metodo) {
  const QString caminho = estado + QStringLiteral("/falha");
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList partes = QString::fromUtf8(f.readAll()).trimmed().split(QRegularExpression(QStringLiteral("\\s+")),
                                                                      Qt::SkipEmptyParts);
  f.close();
  if (partes.isEmpty()) return {};
  Falha falha;
  falha.tipo = partes.takeFirst().toLower();
  static const QStringList tipos = {QStringLiteral("sem-resposta"), QStringLiteral("lenta"),
                                    QStringLiteral("malformada"), QStringLiteral("outro-identificador")};
  if (!tipos.contains(falha.tipo)) return {};
  if (falha.tipo == QLatin1String("lenta")) falha.segundos = partes.isEmpty() ? 0 : partes.takeFirst().toInt();
  int vezes = 1;
  bool ok = false;
  if (!partes.isEmpty()) {
    const int n = partes.first().toInt(&ok);
    if (ok) {
      vezes = n;
      partes.removeFirst();
    }
  }
  if (!partes.isEmpty() && partes.first().compare(metodo, Qt::CaseInsensitive) != 0) return {};
  if (vezes <= 1) {
    QFile::remove(caminho);
  } else {
    QStringList linha{falha.tipo};
    if (falha.tipo == QLatin1String("lenta")) linha << QString::number(falha.segundos);
    linha << QString::number(vezes - 1) << partes;
    QSaveFile s(caminho);
    if (s.open(QIODevice::WriteOnly)) {
      s.write(linha.join(u' ').toUtf8() + '\n');
      s.commit();
    }
  }
  return falha;
}

struct Pos {
  QString resultado = QStringLiteral("aprovar");  // aprovar, recusar, nunca, erro
  int aprovarApos = 0;                             // seconds after the request
  QString valor = QStringLiteral("exato");         // exato, menor, maior or an amount
  QString bandeira = QStringLiteral("VISA");
  QString instituicao = QStringLiteral("STONE");
  QString parcelas = QStringLiteral("1");
  QString chaveValidador;                          // when set, the only key accepted
};

Pos lerPos(const QString& estado) {
  QSettings s(estado + QStringLiteral("/pos.ini"), QSettings::IniFormat);
  Pos p;
  s.beginGroup(QStringLiteral("POS"));
  p.resultado = s.value(QStringLiteral("Resultado"), p.resultado).toString().trimmed().toLower();
  p.aprovarApos = s.value(QStringLiteral("AprovarApos"), p.aprovarApos).toInt();
  p.valor = s.value(QStringLiteral("Valor"), p.valor).toString().trimmed().toLower();
  p.bandeira = s.value(QStringLiteral("Bandeira"), p.bandeira).toString();
  p.instituicao = s.value(QStringLiteral("Instituicao"), p.instituicao).toString();
  p.parcelas = s.value(QStringLiteral("Parcelas"), p.parcelas).toString();
  p.chaveValidador = s.value(QStringLiteral("ChaveValidador")).toString();
  return p;
}

QString digitos(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QChar(u'0' + int(QRandomGenerator::global()->bounded(10)));
  return s;
}

}  // namespace

Simulador::Simulador(QString entrada, QString saida, QString estado)
    : entrada_(std::move(entrada)), saida_(std::move(saida)), estado_(std::move(estado)) {
  QDir().mkpath(entrada_);
  QDir().mkpath(saida_);
  QDir().mkpath(estado_ + QStringLiteral("/mfe"));
  // The fiscal core keeps its state in its own folder of ours.
  qputenv("SATEMU_HOME", QFile::encodeName(estado_ + QStringLiteral("/mfe")));
}

int Simulador::passo() {
  int n = 0;
  const QDir in(entrada_);
  for (const QString& nome : in.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files,
                                          QDir::Name)) {
    atender(in.filePath(nome));
    ++n;
  }
  const qint64 agora = agoraMs();
  for (auto it = atrasadas_.begin(); it != atrasadas_.end();) {
    if (it->quando <= agora) {
      escrever(it->nome, it->conteudo);
      it = atrasadas_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

void Simulador::atender(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray conteudo = f.read(64 * 1024 * 1024);
  f.close();
  QFile::remove(caminho);
  RequisicaoLida r = ventara::integrador::parseRequisicao(conteudo);
  if (!r.valida) {
    log(QStringLiteral("requisição ilegível (%1): %2").arg(QFileInfo(caminho).fileName(), r.erro));
    if (!r.identificador.isEmpty())
      escrever(r.identificador + QStringLiteral(".xml"), recusa(r, QStringLiteral("Requisição inválida: ") + r.erro));
    return;
  }
  for (QList<ventara::integrador::Parametro>* l : {&r.requisicao.parametros, &r.requisicao.construtor})
    for (auto& p : *l) p.segredo = kSegredos.contains(p.nome);
  const Falha falha = consumirFalha(estado_, r.requisicao.metodo);
  log(r.identificador + u' ' + r.requisicao.descricao() + (falha.tipo.isEmpty() ? QString() : " [" + falha.tipo + u']'));
  if (falha.tipo == QLatin1String("sem-resposta")) return;
  const QString nome = r.identificador + QStringLiteral(".xml");
  if (falha.tipo == QLatin1String("malformada")) {
    escrever(nome, "<Integrador><Identificador><Valor>" + r.identificador.toUtf8() +
                       "</Valor></Identificador><IntegradorResposta><Codigo>AP</Cod");
    return;
  }
  QByteArray resposta = responder(r);
  if (falha.tipo == QLatin1String("outro-identificador")) {
    const QString outro = r.identificador + QStringLiteral("9");
    resposta = ventara::integrador::montarResposta(outro, QStringLiteral("AP"), QStringLiteral("Processado"), {});
    escrever(outro + QStringLiteral(".xml"), resposta);
    return;
  }
  if (falha.tipo == QLatin1String("lenta")) {
    atrasadas_.push_back({agoraMs() + qint64(falha.segundos) * 1000, nome, resposta});
    return;
  }
  escrever(nome, resposta);
}

QByteArray Simulador::responder(const RequisicaoLida& r) {
  const QString comp = r.requisicao.componente;
  const QString m = r.requisicao.metodo;
  if (comp == QLatin1String("MF-e")) return mfe(r);
  if (comp == QLatin1String("NFCe")) return nfce(r);
  if (comp == QLatin1String("VFP-e")) {
    if (r.valor(QStringLiteral("chaveAcessoValidador")).trimmed().isEmpty())
      return recusa(r, QStringLiteral("Chave de acesso do validador não informada"));
    const Pos pos = lerPos(estado_);
    if (!pos.chaveValidador.isEmpty() && r.valor(QStringLiteral("chaveAcessoValidador")) != pos.chaveValidador)
      return recusa(r, QStringLiteral("Chave de acesso do validador inválida"));
    if (m == QLatin1String("EnviarPagamento")) return enviarPagamento(r);
    if (m == QLatin1String("VerificarStatusValidador")) return verificarStatus(r);
    if (m == QLatin1String("RespostaFiscal")) return respostaFiscal(r);
    // The status message of the settings window's test button: acknowledged, nothing kept.
    if (m == QLatin1String("EnviarStatusPagamento"))
      return ap(r, {{QStringLiteral("Mensagem"), QStringLiteral("Status do pagamento recebido")}});
  }
  return recusa(r, QStringLiteral("Método desconhecido: ") + comp + u'/' + m);
}

QByteArray Simulador::mfe(const RequisicaoLida& r) {
  const QString m = r.requisicao.metodo;
  auto txt = [&](const char* n) { return r.valor(QString::fromLatin1(n)).toUtf8(); };
  auto num = [&](const char* n) { return r.valor(QString::fromLatin1(n)).trimmed().toInt(); };
  const int s = num("numeroSessao");
  const QByteArray c = txt("codigoDeAtivacao");
  const char* linha = nullptr;
  if (m == QLatin1String("AtivarSAT"))
    linha = AtivarSAT(s, num("subComando"), c.constData(), txt("CNPJ").constData(), num("cUF"));
  else if (m == QLatin1String("ComunicarCertificadoICPBRASIL"))
    linha = ComunicarCertificadoICPBRASIL(s, c.constData(), txt("certificado").constData());
  else if (m == QLatin1String("EnviarDadosVenda"))
    linha = EnviarDadosVenda(s, c.constData(), txt("dadosVenda").constData());
  else if (m == QLatin1String("CancelarUltimaVenda"))
    linha = CancelarUltimaVenda(s, c.constData(), txt("chave").constData(), txt("dadosCancelamento").constData());
  else if (m == QLatin1String("ConsultarSAT"))
    linha = ConsultarSAT(s);
  else if (m == QLatin1String("TesteFimAFim"))
    linha = TesteFimAFim(s, c.constData(), txt("dadosVenda").constData());
  else if (m == QLatin1String("ConsultarStatusOperacional"))
    linha = ConsultarStatusOperacional(s, c.constData());
  else if (m == QLatin1String("ConsultarNumeroSessao"))
    linha = ConsultarNumeroSessao(s, c.constData(), num("cNumeroDeSessao"));
  else if (m == QLatin1String("ConsultarUltimaSessaoFiscal"))
    linha = ConsultarUltimaSessaoFiscal(s, c.constData());
  else if (m == QLatin1String("ConfigurarInterfaceDeRede"))
    linha = ConfigurarInterfaceDeRede(s, c.constData(), txt("dadosConfiguracao").constData());
  else if (m == QLatin1String("AssociarAssinatura"))
    linha = AssociarAssinatura(s, c.constData(), txt("CNPJvalue").constData(), txt("assinaturaCNPJs").constData());
  else if (m == QLatin1String("AtualizarSoftwareSAT"))
    linha = AtualizarSoftwareSAT(s, c.constData());
  else if (m == QLatin1String("ExtrairLogs"))
    linha = ExtrairLogs(s, c.constData());
  else if (m == QLatin1String("BloquearSAT"))
    linha = BloquearSAT(s, c.constData());
  else if (m == QLatin1String("DesbloquearSAT"))
    linha = DesbloquearSAT(s, c.constData());
  else if (m == QLatin1String("TrocarCodigoDeAtivacao"))
    linha = TrocarCodigoDeAtivacao(s, c.constData(), num("opcao"), txt("novoCodigo").constData(),
                                   txt("confNovoCodigo").constData());
  else
    return recusa(r, QStringLiteral("Método desconhecido: MF-e/") + m);
  const QString texto = QString::fromUtf8(linha ? linha : "");
  if (texto.isEmpty()) return {};  // the unit did not answer (its own fault switch "mudo")
  return ap(r, {{QStringLiteral("retorno"), texto}});
}

QByteArray Simulador::enviarPagamento(const RequisicaoLida& r) {
  const Pos pos = lerPos(estado_);
  if (pos.resultado == QLatin1String("erro")) return recusa(r, QStringLiteral("POS não responde"));
  if (r.valor(QStringLiteral("ChaveRequisicao")).trimmed().isEmpty())
    return recusa(r, QStringLiteral("Chave de requisição não informada"));
  if (r.valor(QStringLiteral("SerialPos")).trimmed().isEmpty())
    return recusa(r, QStringLiteral("Serial do POS não informado"));
  const std::optional<qint64> venda = centavos(r.valor(QStringLiteral("IcmsBase")));
  if (!venda || *venda <= 0) return recusa(r, QStringLiteral("Valor da venda inválido"));
  qint64 aprovado = *venda;
  if (pos.valor == QLatin1String("menor"))
    aprovado = *venda / 2;
  else if (pos.valor == QLatin1String("maior"))
    aprovado = *venda + 1000;
  else if (const auto v = centavos(pos.valor))
    aprovado = *v;

  QJsonObject e = lerEstado();
  const int id = qMax(1001, e.value(QStringLiteral("proximoId")).toInt());
  QJsonObject pagamentos = e.value(QStringLiteral("pagamentos")).toObject();
  QJsonObject p;
  p[QStringLiteral("serial")] = r.valor(QStringLiteral("SerialPos"));
  p[QStringLiteral("venda")] = valor(*venda);
  p[QStringLiteral("valor")] = valor(aprovado);
  p[QStringLiteral("criado")] = double(agoraMs());
  p[QStringLiteral("aprovarEm")] = double(agoraMs() + qint64(pos.aprovarApos) * 1000);
  p[QStringLiteral("resultado")] = pos.resultado;
  p[QStringLiteral("autorizacao")] = digitos(6);
  p[QStringLiteral("bin")] = QStringLiteral("4") + digitos(5);
  p[QStringLiteral("bandeira")] = pos.bandeira;
  p[QStringLiteral("instituicao")] = pos.instituicao;
  p[QStringLiteral("parcelas")] = pos.parcelas;
  pagamentos[QString::number(id)] = p;
  e[QStringLiteral("pagamentos")] = pagamentos;
  e[QStringLiteral("proximoId")] = id + 1;
  if (!gravarEstado(e)) return recusa(r, QStringLiteral("Falha ao gravar o estado do Integrador"));
  return ap(r, {{QStringLiteral("IdPagamento"), QString::number(id)},
                {QStringLiteral("Mensagem"), QStringLiteral("Pagamento enviado ao POS")},
                {QStringLiteral("StatusPagamento"), QStringLiteral("EnviadoPOS")}});
}

QByteArray Simulador::verificarStatus(const RequisicaoLida& r) {
  const QJsonObject e = lerEstado();
  const QJsonObject p = e.value(QStringLiteral("pagamentos")).toObject().value(r.valor(QStringLiteral("idFila")).trimmed()).toObject();
  if (p.isEmpty())
    return ap(r, {{QStringLiteral("Mensagem"), QStringLiteral("Pagamento não encontrado")},
                  {QStringLiteral("StatusPagamento"), QStringLiteral("NaoEncontrado")}});
  const QString resultado = p.value(QStringLiteral("resultado")).toString();
  if (resultado == QLatin1String("recusar"))
    return ap(r, {{QStringLiteral("Mensagem"), QStringLiteral("Transação negada")},
                  {QStringLiteral("StatusPagamento"), QStringLiteral("Recusado")}});
  if (resultado == QLatin1String("nunca") || qint64(p.value(QStringLiteral("aprovarEm")).toDouble()) > agoraMs())
    return ap(r, {{QStringLiteral("Mensagem"), QStringLiteral("Aguardando o POS")},
                  {QStringLiteral("StatusPagamento"), QStringLiteral("AguardandoPOS")}});
  auto t = [&](const char* n) { return p.value(QString::fromLatin1(n)).toString(); };
  return ap(r, {{QStringLiteral("CodigoAutorizacao"), t("autorizacao")},
                {QStringLiteral("Bin"), t("bin")},
                {QStringLiteral("DonoCartao"), QStringLiteral("CLIENTE DEMONSTRACAO")},
                {QStringLiteral("DataExpiracao"), QStringLiteral("12/30")},
                {QStringLiteral("InstituicaoFinanceira"), t("instituicao")},
                {QStringLiteral("Parcelas"), t("parcelas")},
                {QStringLiteral("ValorPagamento"), t("valor")},
                {QStringLiteral("Tipo"), t("bandeira")},
                {QStringLiteral("StatusPagamento"), QStringLiteral("Aprovado")}});
}

QByteArray Simulador::respostaFiscal(const RequisicaoLida& r) {
  QJsonObject e = lerEstado();
  QJsonObject pagamentos = e.value(QStringLiteral("pagamentos")).toObject();
  const QString id = r.valor(QStringLiteral("idFila")).trimmed();
  QJsonObject p = pagamentos.value(id).toObject();
  if (p.isEmpty()) return recusa(r, QStringLiteral("Pagamento não encontrado: ") + id);
  if (r.valor(QStringLiteral("ChaveAcesso")).trimmed().isEmpty())
    return recusa(r, QStringLiteral("Chave de acesso do documento não informada"));
  // One fiscal response per payment: a repeated one answers the id already given.
  int resposta = p.value(QStringLiteral("respostaFiscal")).toInt();
  if (resposta <= 0) {
    resposta = qMax(1, e.value(QStringLiteral("proximaResposta")).toInt());
    e[QStringLiteral("proximaResposta")] = resposta + 1;
    p[QStringLiteral("respostaFiscal")] = resposta;
    p[QStringLiteral("chaveAcesso")] = r.valor(QStringLiteral("ChaveAcesso"));
    p[QStringLiteral("numeroDocumento")] = r.valor(QStringLiteral("NumeroDocumento"));
    pagamentos[id] = p;
    e[QStringLiteral("pagamentos")] = pagamentos;
    if (!gravarEstado(e)) return recusa(r, QStringLiteral("Falha ao gravar o estado do Integrador"));
  }
  return ap(r, {{QStringLiteral("IdRespostaFiscal"), QString::number(resposta)}});
}

void Simulador::escrever(const QString& nome, const QByteArray& conteudo) {
  if (conteudo.isEmpty()) return;
  // Whole or nothing: a temporary name the terminal does not read, then the rename.
  QSaveFile f(QDir(saida_).filePath(nome));
  if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit())
    log(QStringLiteral("falha ao gravar a resposta ") + nome + QStringLiteral(": ") + f.errorString());
}

void Simulador::log(const QString& linha) {
  QFile f(estado_ + QStringLiteral("/integrador-sim.log"));
  if (f.open(QIODevice::Append))
    f.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + linha + u'\n').toUtf8());
}

QJsonObject Simulador::lerEstado() const {
  QFile f(estado_ + QStringLiteral("/pagamentos.json"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

bool Simulador::gravarEstado(const QJsonObject& e) {
  QSaveFile f(estado_ + QStringLiteral("/pagamentos.json"));
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QJsonDocument(e).toJson());
  return f.commit();
}

bool ajustarPos(const QString& estado, const QStringList& pares, QString* erro) {
  static const QStringList chaves = {QStringLiteral("Resultado"), QStringLiteral("AprovarApos"),
                                     QStringLiteral("Valor"),     QStringLiteral("Bandeira"),
                                     QStringLiteral("Instituicao"), QStringLiteral("Parcelas"),
                                     QStringLiteral("ChaveValidador")};
  QDir().mkpath(estado);
  QSettings s(estado + QStringLiteral("/pos.ini"), QSettings::IniFormat);
  s.beginGroup(QStringLiteral("POS"));
  for (const QString& par : pares) {
    const qsizetype i = par.indexOf(u'=');
    const QString chave = i > 0 ? par.left(i).trimmed() : QString();
    if (!chaves.contains(chave)) {
      *erro = QStringLiteral("chave desconhecida: ") + par + QStringLiteral(" (aceitas: ") + chaves.join(u' ') + u')';
      return false;
    }
    s.setValue(chave, par.mid(i + 1).trimmed());
  }
  s.endGroup();
  s.sync();
  return s.status() == QSettings::NoError;
}

bool ajustarFalha(const QString& estado, const QString& linha, QString* erro) {
  QDir().mkpath(estado);
  QSaveFile f(estado + QStringLiteral("/falha"));
  if (!f.open(QIODevice::WriteOnly)) {
    *erro = f.errorString();
    return false;
  }
  f.write(linha.toUtf8() + '\n');
  return f.commit();
}

}  // namespace integradorsim
