#include "Emulador.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <libxml/parser.h>

#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "Cripto.h"
#include "Venda.h"

namespace satemu {
namespace {

// The sessions whose answers the unit keeps for ConsultarNumeroSessao.
constexpr int kSessoesGuardadas = 100;
// The largest sale data the unit accepts (06005 above it).
constexpr qsizetype kTamanhoMaximo = 1500 * 1024;

const char kIniPadrao[] = R"(; Settings of the SAT emulator (read at every command).
[SAT]
; Activation code of a fresh unit (TrocarCodigoDeAtivacao changes the one in force).
CodigoAtivacao=12345678
CodigoEmergencia=87654321
NumeroSerie=900004019
; 1 = a fresh unit starts activated.
IniciarAtivado=1
; tpAmb of the documents: 1 production, 2 tests.
Ambiente=2
; Accepted versaoDadosEnt values, separated by spaces.
VersoesLeiaute=0.07 0.08
; Seconds added to the machine clock (e.g. 1860 to exceed the 30-minute cancellation limit).
AjusteRelogioSegundos=0

[Contribuinte]
CNPJ=11222333000181
IE=061234567
RazaoSocial=MERCADINHO VENTARA LTDA
NomeFantasia=MERCADINHO VENTARA
Logradouro=AV. BEZERRA DE MENEZES
Numero=1500
Complemento=LOJA 01
Bairro=SAO GERARDO
Municipio=FORTALEZA
CEP=60325002
cUF=23
; cRegTrib: 1 Simples Nacional, 3 regime normal.
RegimeTributario=1

[SoftwareHouse]
; Software house pair accepted without an association (the developer kit's test values).
CNPJTeste=16716114000172
AssinaturaTeste=SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT
)";

// ---------------------------------------------------------------- settings

class Ini {
 public:
  explicit Ini(const QByteArray& texto) {
    for (const QByteArray& bruta : texto.split('\n')) {
      const QString linha = QString::fromUtf8(bruta).trimmed();
      if (linha.isEmpty() || linha.startsWith(u';') || linha.startsWith(u'#') || linha.startsWith(u'['))
        continue;
      const qsizetype i = linha.indexOf(u'=');
      if (i <= 0) continue;
      const QString chave = linha.left(i).trimmed().toLower();
      if (!valores_.contains(chave)) valores_.insert(chave, linha.mid(i + 1).trimmed());
    }
  }
  QString texto(const char* chave, const QString& padrao) const {
    return valores_.value(QString::fromLatin1(chave).toLower(), padrao);
  }
  int inteiro(const char* chave, int padrao) const {
    bool ok = false;
    const int v = texto(chave, QString()).toInt(&ok);
    return ok ? v : padrao;
  }

 private:
  QMap<QString, QString> valores_;
};

// ---------------------------------------------------------------- files


QString pastaDoEstado() {
  const QString env = qEnvironmentVariable("SATEMU_HOME");
  if (!env.isEmpty()) return env;
  return QDir::homePath() + QStringLiteral("/.local/share/satemu");
}

// ---------------------------------------------------------------- the command frame

struct Resposta {
  int codigo = 0;
  QString mensagem;
  QString cccc = QStringLiteral("0000");
  QStringList extras;
  std::optional<QString> literal;  // an answer given as stored (ConsultarNumeroSessao)
};

struct Contexto {
  QString home;
  Ini ini{QByteArray()};
  QJsonObject estado;
  QDateTime agora;
  Parametros parametros() const;
  std::shared_ptr<Chaves> chaves() const {
    QString erro;
    auto c = Chaves::daPasta(home, ini.texto("NumeroSerie", "900004019"), &erro);
    if (!c) throw std::runtime_error(erro.toStdString());
    return c;
  }
};

Parametros Contexto::parametros() const {
  Parametros p;
  p.cnpj = ini.texto("CNPJ", "11222333000181");
  p.ie = ini.texto("IE", "061234567");
  p.xNome = ini.texto("RazaoSocial", "MERCADINHO VENTARA LTDA");
  p.xFant = ini.texto("NomeFantasia", QString());
  p.xLgr = ini.texto("Logradouro", "RUA");
  p.nro = ini.texto("Numero", "SN");
  p.xCpl = ini.texto("Complemento", QString());
  p.xBairro = ini.texto("Bairro", "CENTRO");
  p.xMun = ini.texto("Municipio", "FORTALEZA");
  p.cep = ini.texto("CEP", "60000000");
  p.cUF = ini.texto("cUF", "23");
  p.cRegTrib = ini.texto("RegimeTributario", "1");
  p.numeroSerie = ini.texto("NumeroSerie", "900004019");
  p.tpAmb = ini.texto("Ambiente", "2");
  p.versoes = ini.texto("VersoesLeiaute", "0.07 0.08").split(u' ', Qt::SkipEmptyParts);
  p.cnpjSwHTeste = ini.texto("CNPJTeste", "16716114000172");
  p.assinaturaTeste = ini.texto("AssinaturaTeste", "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
  p.cnpjSwHVinculado = estado.value("swhVinculado").toString();
  p.assinaturaVinculada = estado.value("assinaturaVinculada").toString();
  return p;
}

struct Pedido {
  const char* comando;
  int familia;           // 6 -> answer codes 06xxx
  bool comCCCC = false;  // answers carry the CCCC field
  bool exigeCodigo = true;
  int sessao = 0;
  QString codigo;
};

QString mensagemPadrao(int codigo) {
  switch (codigo % 1000) {
    case 1: return QStringLiteral("Código de ativação inválido.");
    case 2: return QStringLiteral("SAT ainda não ativado.");
    case 98: return QStringLiteral("SAT em processamento. Tente novamente.");
    case 99:
      if (codigo == 6099) return QStringLiteral("Erro desconhecido na emissão.");
      if (codigo == 7099) return QStringLiteral("Erro desconhecido no cancelamento.");
      if (codigo == 4099) return QStringLiteral("Erro desconhecido na ativação.");
      return QStringLiteral("Erro desconhecido.");
  }
  return QString();
}

Resposta padrao(int codigo, const QString& mensagem = QString()) {
  Resposta r;
  r.codigo = codigo;
  r.mensagem = mensagem.isEmpty() ? mensagemPadrao(codigo) : mensagem;
  return r;
}

QString semSeparador(QString s) {
  s.replace(u'|', u'/');
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  return s;
}

QString formatar(const Pedido& p, const Resposta& r) {
  QStringList campos{QString::number(p.sessao), QString::number(r.codigo).rightJustified(5, u'0')};
  if (p.comCCCC) campos << r.cccc;
  campos << semSeparador(r.mensagem) << QString() << QString();
  for (const QString& e : r.extras) campos << semSeparador(e);
  if (p.familia == 4 && r.extras.isEmpty()) campos << QString();  // AtivarSAT always has its CSR field
  return campos.join(u'|');
}

// The fault switch: a file "falha" holding one line "<kind> [MS] [N] [Command]".
struct Falha {
  enum Tipo { Nenhuma, Processando, Desconhecido, Atraso, Mudo, Cortada } tipo = Nenhuma;
  int atrasoMs = 0;
};

Falha consumirFalha(const QString& home, const char* comando) {
  const QString caminho = home + QStringLiteral("/falha");
  if (!QFile::exists(caminho)) return {};
  QStringList partes = QString::fromUtf8(lerArquivo(caminho)).trimmed().split(
      QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (partes.isEmpty()) return {};
  Falha f;
  const QString tipo = partes.takeFirst().toLower();
  if (tipo == QLatin1String("6098")) f.tipo = Falha::Processando;
  else if (tipo == QLatin1String("6099")) f.tipo = Falha::Desconhecido;
  else if (tipo == QLatin1String("mudo")) f.tipo = Falha::Mudo;
  else if (tipo == QLatin1String("cortada")) f.tipo = Falha::Cortada;
  else if (tipo == QLatin1String("timeout")) {
    f.tipo = Falha::Atraso;
    f.atrasoMs = partes.isEmpty() ? 0 : partes.takeFirst().toInt();
  } else {
    return {};
  }
  int vezes = 1;
  bool ok = false;
  if (!partes.isEmpty()) {
    const int n = partes.first().toInt(&ok);
    if (ok) {
      vezes = n;
      partes.removeFirst();
    }
  }
  if (!partes.isEmpty() && partes.first().compare(QLatin1String(comando), Qt::CaseInsensitive) != 0)
    return {};  // meant for another command
  if (vezes <= 1) {
    QFile::remove(caminho);
  } else {
    QStringList linha{tipo};
    if (f.tipo == Falha::Atraso) linha << QString::number(f.atrasoMs);
    linha << QString::number(vezes - 1) << partes;
    gravarArquivo(caminho, linha.join(u' ').toUtf8() + '\n');
  }
  return f;
}

void registrarLog(const Contexto& c, const Pedido& p, int codigo) {
  QFile f(c.home + QStringLiteral("/satemu.log"));
  if (!f.open(QIODevice::Append)) return;
  f.write(QStringLiteral("%1|%2|%3|%4\n")
              .arg(c.agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
              .arg(p.sessao)
              .arg(QLatin1String(p.comando))
              .arg(codigo, 5, 10, QLatin1Char('0'))
              .toUtf8());
}

// Each answer in "sessoes/<n>.txt"; the state keeps their order to drop the oldest.
bool guardarSessao(const QString& home, QJsonObject& estado, int sessao, const QString& resposta, bool duravel) {
  QDir(home).mkpath(QStringLiteral("sessoes"));
  const QString pasta = home + QStringLiteral("/sessoes/");
  if (!gravarArquivo(pasta + QString::number(sessao) + QStringLiteral(".txt"), resposta.toUtf8(), duravel))
    return false;
  QJsonArray lista = estado.value("sessoes").toArray();
  for (qsizetype i = lista.size() - 1; i >= 0; --i)
    if (lista.at(i).toInt() == sessao) lista.removeAt(i);
  lista.append(sessao);
  while (lista.size() > kSessoesGuardadas) {
    QFile::remove(pasta + QString::number(lista.first().toInt()) + QStringLiteral(".txt"));
    lista.removeFirst();
  }
  estado.insert("sessoes", lista);
  return true;
}

std::mutex gTrava;

std::string atender(Pedido p, const std::function<Resposta(Contexto&)>& executar) {
  int atrasoMs = 0;
  std::string linha;
  {
    std::lock_guard<std::mutex> trava(gTrava);
    Contexto c;
    c.home = pastaDoEstado();
    QDir().mkpath(c.home);
    const QString arqIni = c.home + QStringLiteral("/satemu.ini");
    if (!QFile::exists(arqIni)) gravarArquivo(arqIni, kIniPadrao);
    c.ini = Ini(QFile::exists(arqIni) ? lerArquivo(arqIni) : QByteArray(kIniPadrao));
    c.agora = QDateTime::currentDateTime().addSecs(c.ini.inteiro("AjusteRelogioSegundos", 0));
    const QString arqEstado = c.home + QStringLiteral("/estado.json");
    c.estado = QJsonDocument::fromJson(lerArquivo(arqEstado)).object();
    if (c.estado.isEmpty()) {
      c.estado.insert("ativado", c.ini.inteiro("IniciarAtivado", 1) != 0);
      c.estado.insert("codigoAtivacao", c.ini.texto("CodigoAtivacao", "12345678"));
      c.estado.insert("bloqueio", 0);
      c.estado.insert("ultimoNumero", 0);
      c.estado.insert("criadoEm", c.agora.toString(Qt::ISODate));
    }

    const Falha falha = consumirFalha(c.home, p.comando);
    Resposta r;
    if (falha.tipo == Falha::Mudo) {
      registrarLog(c, p, 0);
      return std::string();  // nothing executed, nothing answered
    }
    atrasoMs = falha.tipo == Falha::Atraso ? falha.atrasoMs : 0;
    const bool ativado = c.estado.value("ativado").toBool();
    if (falha.tipo == Falha::Processando) {
      r = padrao(p.familia * 1000 + 98);
    } else if (falha.tipo == Falha::Desconhecido) {
      r = padrao(p.familia * 1000 + 99);
    } else if (p.sessao < 1 || p.sessao > 999999) {
      r = padrao(p.familia * 1000 + 99, QStringLiteral("Número de sessão inválido."));
    } else if (p.familia != 4 && p.familia != 8 && !ativado) {
      r = padrao(p.familia * 1000 + ((p.familia == 6 || p.familia == 9 || p.familia == 11) ? 2 : 99),
                 QStringLiteral("SAT ainda não ativado."));
    } else if (p.exigeCodigo && p.codigo != c.estado.value("codigoAtivacao").toString()) {
      r = padrao(p.familia * 1000 + 1);
    } else {
      try {
        r = executar(c);
      } catch (const std::exception& e) {
        r = padrao(p.familia * 1000 + 99, mensagemPadrao(p.familia * 1000 + 99) + u' ' +
                                              QString::fromUtf8(e.what()));
      }
    }
    QString texto = r.literal ? *r.literal : formatar(p, r);
    // Like a unit, nothing is answered before the state (numbers, sessions, last sale)
    // is on disk: a unit that cannot record answers an error and hands out nothing.
    const QJsonObject antes = c.estado;
    const bool sessaoValida = p.sessao >= 1 && p.sessao <= 999999;
    if (sessaoValida && (p.familia == 6 || p.familia == 7)) c.estado.insert("ultimaSessaoFiscal", p.sessao);
    // Queries (08 ConsultarSAT, 09 test, 10 status, 11 and 19 session queries, 14, 15, 05)
    // change nothing the unit must keep: their files are written atomically, without flushing.
    static const QList<int> mudamEstado{4, 6, 7, 12, 13, 16, 17, 18};
    const bool duravel = mudamEstado.contains(p.familia);
    bool gravado = !sessaoValida || guardarSessao(c.home, c.estado, p.sessao, texto, duravel);
    gravado = gravado && gravarArquivo(arqEstado, QJsonDocument(c.estado).toJson(QJsonDocument::Compact), duravel);
    if (!gravado) {
      c.estado = antes;
      r = padrao(p.familia * 1000 + 99, mensagemPadrao(p.familia * 1000 + 99) +
                                            QStringLiteral(" Falha ao gravar a memória do equipamento."));
      texto = formatar(p, r);
    }
    registrarLog(c, p, r.codigo);
    // A line lost half-way: the command is done and recorded, half its answer arrives.
    if (falha.tipo == Falha::Cortada) texto = texto.left(texto.size() / 2);
    linha = texto.toStdString();
  }
  // A slow unit: the command is done and recorded, the answer comes late.
  if (atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(atrasoMs));
  return linha;
}

QString txt(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

Pedido pedido(const char* comando, int familia, int sessao, const char* codigo, bool comCCCC = false) {
  return Pedido{comando, familia, comCCCC, true, sessao, txt(codigo)};
}

QString base64(const QByteArray& b) { return QString::fromLatin1(b.toBase64()); }

int bloqueio(const Contexto& c) { return c.estado.value("bloqueio").toInt(); }

}  // namespace

// ---------------------------------------------------------------- commands

std::string enviarDadosVenda(int sessao, const char* codigo, const char* dados) {
  return atender(pedido("EnviarDadosVenda", 6, sessao, codigo, true), [&](Contexto& c) {
    if (bloqueio(c) == 2) return padrao(6006, QStringLiteral("SAT bloqueado pelo contribuinte."));
    if (bloqueio(c) == 1) return padrao(6007, QStringLiteral("SAT bloqueado pela SEFAZ."));
    const QByteArray xml(dados ? dados : "");
    if (xml.size() > kTamanhoMaximo)
      return padrao(6005, QStringLiteral("Tamanho do CF-e-SAT superior a 1.500KB."));
    const int numero = c.estado.value("ultimoNumero").toInt() % 999999 + 1;
    Emitido e;
    try {
      e = emitirVenda(xml, c.parametros(), numero, c.agora, *c.chaves());
    } catch (const Rejeicao& rej) {
      if (rej.vinculacao) return padrao(6004, QStringLiteral("Vinculação do AC não confere."));
      Resposta r = padrao(6010, rej.mensagem);
      r.cccc = rej.cccc;
      return r;
    }
    QDir(c.home).mkpath(QStringLiteral("cfe"));
    const QString arquivo = QStringLiteral("cfe/AD") + e.chave + QStringLiteral(".xml");
    if (!gravarArquivo(c.home + u'/' + arquivo, e.xml)) throw std::runtime_error("falha ao gravar o CF-e");
    c.estado.insert("ultimoNumero", numero);
    c.estado.insert("ultimaVenda", QJsonObject{{"chave", e.chave},
                                                {"arquivo", arquivo},
                                                {"emitidoEm", c.agora.toString(Qt::ISODate)},
                                                {"cancelada", false}});
    if (c.estado.value("primeiroCFe").toString().isEmpty()) c.estado.insert("primeiroCFe", e.chave);
    c.estado.insert("ultimoCFe", e.chave);
    c.estado.insert("dhUltimoCFe", e.timeStamp);
    Resposta r = padrao(6000, QStringLiteral("Emitido com sucesso + conteúdo notas."));
    r.extras = {base64(e.xml), e.timeStamp, QStringLiteral("CFe") + e.chave, e.vCFe, e.cpfCnpj, e.assinaturaQr};
    return r;
  });
}

std::string cancelarUltimaVenda(int sessao, const char* codigo, const char* chave, const char* dados) {
  return atender(pedido("CancelarUltimaVenda", 7, sessao, codigo, true), [&](Contexto& c) {
    if (bloqueio(c) == 2) return padrao(7003, QStringLiteral("SAT bloqueado pelo contribuinte."));
    if (bloqueio(c) == 1) return padrao(7004, QStringLiteral("SAT bloqueado pela SEFAZ."));
    const QJsonObject ultima = c.estado.value("ultimaVenda").toObject();
    const QString chaveCmd = txt(chave).trimmed();
    if (ultima.isEmpty() || ultima.value("cancelada").toBool() ||
        chaveCmd != QStringLiteral("CFe") + ultima.value("chave").toString())
      return padrao(7002, QStringLiteral("Cupom inválido."));
    const QDateTime emitido = QDateTime::fromString(ultima.value("emitidoEm").toString(), Qt::ISODate);
    if (emitido.secsTo(c.agora) > 30 * 60) {
      Resposta r = padrao(7007, QStringLiteral("Rejeição: Cancelamento fora do prazo de 30 minutos"));
      r.cccc = QStringLiteral("1031");
      return r;
    }
    const QByteArray original = lerArquivo(c.home + u'/' + ultima.value("arquivo").toString());
    if (original.isEmpty()) throw std::runtime_error("CF-e a cancelar não encontrado na memória");
    const int numero = c.estado.value("ultimoNumero").toInt() % 999999 + 1;
    Emitido e;
    try {
      e = emitirCancelamento(QByteArray(dados ? dados : ""), chaveCmd, original, c.parametros(), numero,
                             c.agora, *c.chaves());
    } catch (const Rejeicao& rej) {
      Resposta r = padrao(7007, rej.vinculacao ? QStringLiteral("Rejeição: Vinculação do AC não confere")
                                               : rej.mensagem);
      r.cccc = rej.vinculacao ? QStringLiteral("1004") : rej.cccc;
      return r;
    }
    QDir(c.home).mkpath(QStringLiteral("cfe"));
    const QString arquivo = QStringLiteral("cfe/ADC") + e.chave + QStringLiteral(".xml");
    if (!gravarArquivo(c.home + u'/' + arquivo, e.xml)) throw std::runtime_error("falha ao gravar o CF-e");
    QJsonObject u = ultima;
    u.insert("cancelada", true);
    u.insert("cancelamento", arquivo);
    c.estado.insert("ultimaVenda", u);
    c.estado.insert("ultimoNumero", numero);
    c.estado.insert("ultimoCFe", e.chave);
    c.estado.insert("dhUltimoCFe", e.timeStamp);
    Resposta r = padrao(7000, QStringLiteral("Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado."));
    r.extras = {base64(e.xml), e.timeStamp, QStringLiteral("CFe") + e.chave, e.vCFe, e.cpfCnpj, e.assinaturaQr};
    return r;
  });
}

std::string consultarSAT(int sessao) {
  Pedido p = pedido("ConsultarSAT", 8, sessao, nullptr);
  p.exigeCodigo = false;  // the only command without the activation code
  return atender(p, [](Contexto&) { return padrao(8000, QStringLiteral("SAT em operação.")); });
}

std::string testeFimAFim(int sessao, const char* codigo, const char* dados) {
  return atender(pedido("TesteFimAFim", 9, sessao, codigo), [&](Contexto& c) {
    const int numero = c.estado.value("ultimoNumero").toInt() % 999999 + 1;
    Emitido e;
    try {
      e = emitirVenda(QByteArray(dados ? dados : ""), c.parametros(), numero, c.agora, *c.chaves());
    } catch (const Rejeicao& rej) {
      return padrao(9099, rej.vinculacao ? QStringLiteral("Vinculação do AC não confere.") : rej.mensagem);
    }
    Resposta r = padrao(9000, QStringLiteral("Emitido com sucesso."));
    r.extras = {base64(e.xml), e.timeStamp, e.nCFe, QStringLiteral("CFe") + e.chave};
    return r;
  });
}

std::string consultarStatusOperacional(int sessao, const char* codigo) {
  return atender(pedido("ConsultarStatusOperacional", 10, sessao, codigo), [&](Contexto& c) {
    const auto chaves = c.chaves();
    const QJsonObject rede = c.estado.value("rede").toObject();
    qint64 usado = 0;
    for (QDirIterator it(c.home + QStringLiteral("/cfe"), QDir::Files); it.hasNext();) {
      it.next();
      usado += it.fileInfo().size();
    }
    const QString ultimo = c.estado.value("ultimoCFe").toString();
    const QString dhUltimo = c.estado.value("dhUltimoCFe").toString();
    const QString criado = QDateTime::fromString(c.estado.value("criadoEm").toString(), Qt::ISODate)
                               .toString(QStringLiteral("yyyyMMddHHmmss"));
    Resposta r = padrao(10000, QStringLiteral("Resposta com Sucesso."));
    r.extras = {c.ini.texto("NumeroSerie", "900004019"),
                rede.value("tipoLan").toString(QStringLiteral("DHCP")),
                rede.value("lanIP").toString(QStringLiteral("192.168.1.200")),
                QStringLiteral("02:53:41:54:00:01"),
                rede.value("lanMask").toString(QStringLiteral("255.255.255.0")),
                rede.value("lanGW").toString(QStringLiteral("192.168.1.1")),
                rede.value("lanDNS1").toString(QStringLiteral("8.8.8.8")),
                rede.value("lanDNS2").toString(QStringLiteral("8.8.4.4")),
                QStringLiteral("CONECTADO"),
                QStringLiteral("ALTO"),
                QStringLiteral("4194304 KB"),
                QStringLiteral("%1 KB").arg((usado + 1023) / 1024),
                c.agora.toString(QStringLiteral("yyyyMMddHHmmss")),
                QStringLiteral("01.00.00"),
                QStringLiteral("00.07"),
                ultimo,
                c.estado.value("primeiroCFe").toString(),
                ultimo,
                dhUltimo,
                dhUltimo.isEmpty() ? criado : dhUltimo,
                chaves->emissao().toString(QStringLiteral("yyyyMMdd")),
                chaves->vencimento().toString(QStringLiteral("yyyyMMdd")),
                QString::number(bloqueio(c))};
    return r;
  });
}

std::string consultarNumeroSessao(int sessao, const char* codigo, int consultada) {
  return atender(pedido("ConsultarNumeroSessao", 11, sessao, codigo), [&](Contexto& c) {
    const QJsonArray lista = c.estado.value("sessoes").toArray();
    if (lista.contains(QJsonValue(consultada))) {
      QFile f(c.home + QStringLiteral("/sessoes/") + QString::number(consultada) + QStringLiteral(".txt"));
      if (f.open(QIODevice::ReadOnly)) {
        Resposta r;
        r.codigo = 11000;
        r.literal = QString::fromUtf8(f.readAll());
        return r;
      }
    }
    return padrao(11003, QStringLiteral("Sessão não existe."));
  });
}

std::string consultarUltimaSessaoFiscal(int sessao, const char* codigo) {
  return atender(pedido("ConsultarUltimaSessaoFiscal", 19, sessao, codigo), [&](Contexto& c) {
    const int ultima = c.estado.value("ultimaSessaoFiscal").toInt();
    if (ultima > 0 && c.estado.value("sessoes").toArray().contains(QJsonValue(ultima))) {
      QFile f(c.home + QStringLiteral("/sessoes/") + QString::number(ultima) + QStringLiteral(".txt"));
      if (f.open(QIODevice::ReadOnly)) {
        Resposta r;
        r.codigo = 19000;
        r.literal = QString::fromUtf8(f.readAll());
        return r;
      }
    }
    return padrao(19003, QStringLiteral("Não existe sessão fiscal."));
  });
}

std::string configurarInterfaceDeRede(int sessao, const char* codigo, const char* dados) {
  return atender(pedido("ConfigurarInterfaceDeRede", 12, sessao, codigo), [&](Contexto& c) {
    const QByteArray xml(dados ? dados : "");
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "rede.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    QJsonObject rede;
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (raiz && xmlStrEqual(raiz->name, BAD_CAST "config") && !doc->intSubset) {
      for (xmlNodePtr n = raiz->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        xmlChar* t = xmlNodeGetContent(n);
        rede.insert(QString::fromUtf8(reinterpret_cast<const char*>(n->name)),
                    QString::fromUtf8(reinterpret_cast<const char*>(t)).trimmed());
        xmlFree(t);
      }
    }
    xmlFreeDoc(doc);
    const QString inter = rede.value("tipoInter").toString(), lan = rede.value("tipoLan").toString();
    const bool ok = (inter == QLatin1String("ETHE") || inter == QLatin1String("WIFI")) &&
                    (lan == QLatin1String("DHCP") || lan == QLatin1String("PPPoE") ||
                     (lan == QLatin1String("IPFIX") && !rede.value("lanIP").toString().isEmpty() &&
                      !rede.value("lanMask").toString().isEmpty()));
    if (!ok) return padrao(12002, QStringLiteral("Dados fora do padrão a ser informado."));
    c.estado.insert("rede", rede);
    return padrao(12000, QStringLiteral("Rede Configurada com Sucesso."));
  });
}

std::string associarAssinatura(int sessao, const char* codigo, const char* cnpjValue, const char* assinatura) {
  return atender(pedido("AssociarAssinatura", 13, sessao, codigo), [&](Contexto& c) {
    static const QRegularExpression re28(QStringLiteral("^\\d{28}$"));
    static const QRegularExpression re64(QStringLiteral("^[A-Za-z0-9+/]{342}[A-Za-z0-9+/=]{2}$"));
    const QString cnpjs = txt(cnpjValue).trimmed(), sig = txt(assinatura).trimmed();
    if (!re28.match(cnpjs).hasMatch() || !re64.match(sig).hasMatch())
      return padrao(13003, QStringLiteral("Assinatura fora do padrão informado."));
    if (cnpjs.mid(14) != c.parametros().cnpj)
      return padrao(13004, QStringLiteral("CNPJ do contribuinte difere do informado."));
    c.estado.insert("swhVinculado", cnpjs.left(14));
    c.estado.insert("assinaturaVinculada", sig);
    return padrao(13000, QStringLiteral("Assinatura do AC Registrada."));
  });
}

std::string atualizarSoftwareSAT(int sessao, const char* codigo) {
  return atender(pedido("AtualizarSoftwareSAT", 14, sessao, codigo),
                 [](Contexto&) { return padrao(14000, QStringLiteral("Software Atualizado com Sucesso.")); });
}

std::string extrairLogs(int sessao, const char* codigo) {
  return atender(pedido("ExtrairLogs", 15, sessao, codigo), [](Contexto& c) {
    Resposta r = padrao(15000, QStringLiteral("Transferência completa."));
    r.extras = {base64(lerArquivo(c.home + QStringLiteral("/satemu.log")))};
    return r;
  });
}

std::string bloquearSAT(int sessao, const char* codigo) {
  return atender(pedido("BloquearSAT", 16, sessao, codigo), [](Contexto& c) {
    if (bloqueio(c) != 0) return padrao(16002, QStringLiteral("Equipamento SAT já está bloqueado."));
    c.estado.insert("bloqueio", 2);
    return padrao(16000, QStringLiteral("Equipamento SAT bloqueado com sucesso."));
  });
}

std::string desbloquearSAT(int sessao, const char* codigo) {
  return atender(pedido("DesbloquearSAT", 17, sessao, codigo), [](Contexto& c) {
    if (bloqueio(c) == 0) return padrao(17002, QStringLiteral("Equipamento SAT não está bloqueado."));
    c.estado.insert("bloqueio", 0);
    return padrao(17000, QStringLiteral("Equipamento SAT desbloqueado com sucesso."));
  });
}

std::string trocarCodigoDeAtivacao(int sessao, const char* codigo, int opcao, const char* novo,
                                   const char* confirmacao) {
  Pedido p = pedido("TrocarCodigoDeAtivacao", 18, sessao, codigo);
  p.exigeCodigo = false;  // checked here: option 2 takes the emergency code
  return atender(p, [&](Contexto& c) {
    const QString dado = txt(codigo);
    if (opcao == 2) {
      if (dado != c.ini.texto("CodigoEmergencia", "87654321"))
        return padrao(18002, QStringLiteral("Código de ativação de emergência incorreto."));
    } else if (opcao != 1 || dado != c.estado.value("codigoAtivacao").toString()) {
      return padrao(18001);
    }
    const QString n = txt(novo);
    if (n != txt(confirmacao) || n.size() < 8 || n.size() > 32)
      return padrao(18003, QStringLiteral("Novo código e confirmação não conferem ou fora do padrão."));
    c.estado.insert("codigoAtivacao", n);
    return padrao(18000, QStringLiteral("Código de ativação alterado com sucesso."));
  });
}

std::string ativarSAT(int sessao, int subComando, const char* codigo, const char* cnpj, int cUF) {
  Pedido p = pedido("AtivarSAT", 4, sessao, codigo);
  p.exigeCodigo = false;  // the code given becomes the unit's code
  return atender(p, [&](Contexto& c) {
    if (c.estado.value("ativado").toBool()) return padrao(4003, QStringLiteral("SAT já ativado."));
    const QString n = txt(codigo);
    if (subComando < 1 || subComando > 3 || n.size() < 8 || n.size() > 32)
      return padrao(4099, QStringLiteral("Erro desconhecido na ativação. Parâmetros inválidos."));
    if (txt(cnpj) != c.parametros().cnpj || QString::number(cUF) != c.parametros().cUF)
      return padrao(4002, QStringLiteral("SEFAZ não reconhece este SAT (CNPJ inválido)."));
    c.estado.insert("ativado", true);
    c.estado.insert("codigoAtivacao", n);
    Resposta r = padrao(4000, QStringLiteral("Ativado corretamente."));
    // The CSR field: the request of the unit's key, as base64 DER (the PEM body on one line).
    QByteArray csr = c.chaves()->csr(c.parametros().cnpj, c.parametros().numeroSerie);
    csr.replace("-----BEGIN CERTIFICATE REQUEST-----", "").replace("-----END CERTIFICATE REQUEST-----", "");
    csr.replace("\n", "").replace("\r", "");
    r.extras = {QString::fromLatin1(csr)};
    return r;
  });
}

std::string comunicarCertificado(int sessao, const char* codigo, const char* certificado) {
  return atender(pedido("ComunicarCertificadoICPBRASIL", 5, sessao, codigo), [&](Contexto&) {
    if (txt(certificado).trimmed().isEmpty()) return padrao(5002, QStringLiteral("Certificado inválido."));
    return padrao(5000, QStringLiteral("Certificado transmitido com sucesso."));
  });
}

}  // namespace satemu
