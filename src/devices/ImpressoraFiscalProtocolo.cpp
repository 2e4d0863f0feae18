#include "devices/ImpressoraFiscalProtocolo.h"

#include "common/Dialogs.h"
#include "common/Ini.h"
#include "devices/ProtocoloEcf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSerialPort>

namespace ventara {

// ---- serial line ----

namespace {
// How often a waiting caller hears from the line.
constexpr int kFatiaEsperaMs = 50;
}  // namespace

void EsperaEcfDialogs::aguardando(const QString& texto) {
  if (!texto.isEmpty()) {
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    // Renewed every second: the wait window closes by itself after a while.
    if (!aberta_ || texto != mostrado_ || agora - mostradoEm_ >= 1000) {
      dialogs_.waitShow(texto);
      mostrado_ = texto;
      mostradoEm_ = agora;
      aberta_ = true;
    }
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EsperaEcfDialogs::fim() {
  if (aberta_) dialogs_.waitClose();
  aberta_ = false;
  mostrado_.clear();
}

CanalEcfSerial::CanalEcfSerial(QString porta, int baud, int timeoutMs, MapaDePortas mapa,
                               std::unique_ptr<EsperaEcf> espera, TextosEsperaEcf textos)
    : porta_(std::move(porta)), baud_(baud), timeoutMs_(std::max(100, timeoutMs)), mapa_(std::move(mapa)),
      espera_(std::move(espera)), textos_(std::move(textos)), sp_(std::make_unique<QSerialPort>()) {}

CanalEcfSerial::~CanalEcfSerial() = default;

QByteArray CanalEcfSerial::trocar(const QByteArray& pedido) {
  // The window messages handled during a wait may ask the printer something
  // else (a timer): the line carries one exchange at a time.
  if (emUso_) throw ErroImpressoraFiscal(QStringLiteral("Impressora fiscal ocupada com outro comando"));
  struct EmUso {
    bool& f;
    explicit EmUso(bool& x) : f(x) { f = true; }
    ~EmUso() { f = false; }
  } emUso(emUso_);
  QSerialPort& sp = *sp_;
  if (!sp.isOpen()) {
    QString erro;
    if (!abrirPortaSerial(sp, porta_, baud_, &erro, mapa_))
      throw ErroImpressoraFiscal(QStringLiteral("Impressora fiscal sem comunicação (porta ") + porta_ +
                                 QStringLiteral("): ") + erro);
  }
  auto perdida = [&] {
    sp.close();
    return ErroImpressoraFiscal(QStringLiteral("Impressora fiscal sem comunicação (porta ") + porta_ +
                                QStringLiteral(")"));
  };
  // The wait shown while the printer has not answered; closed however this ends.
  struct Espera {
    EsperaEcf* e;
    bool mostrou = false;
    void passo(const QString& texto) {
      if (!e) return;
      mostrou = mostrou || !texto.isEmpty();
      e->aguardando(texto);
    }
    ~Espera() {
      if (e && mostrou) e->fim();
    }
  } espera{espera_.get()};
  QElapsedTimer desde;
  desde.start();
  bool trabalhando = false;

  // An answer that came too late for an earlier request is not this one.
  sp.clearError();
  sp.readAll();
  const QByteArray linha = pedido + '\n';
  if (sp.write(linha) != linha.size()) throw perdida();
  QDeadlineTimer prazo(timeoutMs_);
  while (sp.bytesToWrite() > 0)
    if (!sp.waitForBytesWritten(int(std::max<qint64>(1, prazo.remainingTime())))) throw perdida();

  QByteArray recebido;
  prazo.setRemainingTime(timeoutMs_);
  for (;;) {
    qsizetype fim;
    while ((fim = recebido.indexOf('\n')) >= 0) {
      const QByteArray resposta = recebido.left(fim);
      recebido.remove(0, fim + 1);
      if (resposta.trimmed() != "TRABALHANDO") return resposta;
      // The printer is busy with this command: it has not forgotten it.
      trabalhando = true;
    }
    const qint64 resta = prazo.remainingTime();
    if (resta <= 0)
      throw ErroImpressoraFiscal(QStringLiteral("A impressora fiscal não respondeu em %1 segundos")
                                     .arg((timeoutMs_ + 999) / 1000),
                                 true);
    // Bytes the event loop already took in while the wait was shown.
    if (sp.bytesAvailable() > 0 || sp.waitForReadyRead(int(espera.e ? std::min<qint64>(resta, kFatiaEsperaMs) : resta))) {
      recebido += sp.readAll();
      prazo.setRemainingTime(timeoutMs_);
    } else if (sp.error() != QSerialPort::NoError && sp.error() != QSerialPort::TimeoutError) {
      throw perdida();
    }
    if (!prazo.hasExpired())
      espera.passo(textoEsperaEcf(textos_, desde.elapsed(), prazo.remainingTime(), trabalhando));
  }
}

// ---- the driver ----

namespace {

QString formato(FormatoArquivoEcf f) {
  return f == FormatoArquivoEcf::AtoCotepe1704 ? QStringLiteral("C") : QStringLiteral("E");
}
QString sn(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

ImpressoraFiscalProtocolo::ImpressoraFiscalProtocolo(std::unique_ptr<CanalEcf> canal) : canal_(std::move(canal)) {}
ImpressoraFiscalProtocolo::~ImpressoraFiscalProtocolo() = default;

QStringList ImpressoraFiscalProtocolo::comando(const QStringList& campos) {
  QStringList r = ecf::lerLinha(canal_->trocar(ecf::montarLinha(campos)));
  const QString status = r.value(0);
  if (status == QLatin1String("OK")) {
    r.removeFirst();
    return r;
  }
  if (status == QLatin1String("ERRO"))
    throw ErroImpressoraFiscal(r.value(1).isEmpty() ? QStringLiteral("Erro da impressora fiscal") : r.value(1));
  throw ErroImpressoraFiscal(QStringLiteral("Resposta ilegível da impressora fiscal"));
}

EstadoEcf ImpressoraFiscalProtocolo::Estado() {
  try {
    bool ok = false;
    const int codigo = comando({QStringLiteral("ESTADO")}).value(0).toInt(&ok);
    return ok ? estadoEcfDeCodigo(codigo) : EstadoEcf::Desconhecido;
  } catch (const ErroImpressoraFiscal&) {
    return EstadoEcf::Desconhecido;
  }
}

void ImpressoraFiscalProtocolo::LeituraX() { comando({QStringLiteral("LX")}); }
void ImpressoraFiscalProtocolo::TestaPodeAbrirCupom() { comando({QStringLiteral("PODEABRIR")}); }

Decimal ImpressoraFiscalProtocolo::GrandeTotal() {
  const QString t = comando({QStringLiteral("GT")}).value(0);
  const std::optional<Decimal> v = Decimal::parse(t);
  if (!v) throw ErroImpressoraFiscal(QStringLiteral("Grande total ilegível: ") + t);
  return *v;
}

QDateTime ImpressoraFiscalProtocolo::DataHora() {
  try {
    const QDateTime d = ecf::dataHora(comando({QStringLiteral("DATAHORA")}).value(0));
    if (d.isValid()) return d;
  } catch (const ErroImpressoraFiscal&) {
  }
  return QDateTime::currentDateTime();
}

void ImpressoraFiscalProtocolo::LeituraMemoriaFiscal(const QDate& di, const QDate& df, bool simplificada) {
  comando({QStringLiteral("LMF"), QStringLiteral("D"), ecf::data(di), ecf::data(df), sn(simplificada),
           QStringLiteral("P")});
}

void ImpressoraFiscalProtocolo::LeituraMemoriaFiscal(int ini, int fim, bool simplificada) {
  comando({QStringLiteral("LMF"), QStringLiteral("Z"), QString::number(ini), QString::number(fim), sn(simplificada),
           QStringLiteral("P")});
}

void ImpressoraFiscalProtocolo::arquivo(const QStringList& campos, const QString& caminho) {
  const QStringList r = comando(campos);
  const QByteArray bytes = QByteArray::fromBase64(r.value(0).toLatin1());
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw ErroImpressoraFiscal(QStringLiteral("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(caminho));
}

void ImpressoraFiscalProtocolo::LeituraMemoriaFiscalArquivo(const QDate& di, const QDate& df, bool simplificada,
                                                             FormatoArquivoEcf f, const QString& caminho) {
  arquivo({QStringLiteral("LMF"), QStringLiteral("D"), ecf::data(di), ecf::data(df), sn(simplificada), formato(f)},
          caminho);
}

void ImpressoraFiscalProtocolo::LeituraMemoriaFiscalArquivo(int ini, int fim, bool simplificada, FormatoArquivoEcf f,
                                                             const QString& caminho) {
  arquivo({QStringLiteral("LMF"), QStringLiteral("Z"), QString::number(ini), QString::number(fim), sn(simplificada),
           formato(f)},
          caminho);
}

void ImpressoraFiscalProtocolo::Mfd(const QDate& di, const QDate& df, FormatoArquivoEcf f, const QString& caminho) {
  arquivo({QStringLiteral("MFD"), QStringLiteral("D"), ecf::data(di), ecf::data(df), formato(f)}, caminho);
}

void ImpressoraFiscalProtocolo::Mfd(int ini, int fim, FormatoArquivoEcf f, const QString& caminho) {
  arquivo({QStringLiteral("MFD"), QStringLiteral("C"), QString::number(ini), QString::number(fim), formato(f)},
          caminho);
}

void ImpressoraFiscalProtocolo::RelatorioMeiosPagamento(const QList<EntradaMeioPagamento>& entradas,
                                                        const QString& titulo, int indice) {
  QStringList c{QStringLiteral("RMP"), titulo, QString::number(indice), QString::number(entradas.size())};
  for (const EntradaMeioPagamento& e : entradas) c << e.forma << ecf::data(e.data) << ecf::valor(e.valor) << e.tipoDocumento;
  comando(c);
}

void ImpressoraFiscalProtocolo::RelatorioDavEmitidos(const QList<EntradaDavEmitido>& entradas, const QString& titulo,
                                                     int indice) {
  QStringList c{QStringLiteral("RDAV"), titulo, QString::number(indice), QString::number(entradas.size())};
  for (const EntradaDavEmitido& e : entradas)
    c << e.numero << QString::number(e.coo) << e.titulo << ecf::data(e.data) << ecf::valor(e.valor);
  comando(c);
}

void ImpressoraFiscalProtocolo::RelatorioGerencial(const QStringList& linhas, int indice) {
  QStringList c{QStringLiteral("RG"), QString::number(indice)};
  c << linhas;
  comando(c);
}

// ---- the settings ----

ConfiguracaoEcf ConfiguracaoEcf::deConfiguracao(const IniFile& ini) {
  const QString s = QString::fromLatin1(kSecaoEcf);
  ConfiguracaoEcf c;
  c.modelo = ini.readString(s, QStringLiteral("Modelo"), QString()).trimmed();
  c.porta = ini.readString(s, QStringLiteral("Porta"), QStringLiteral("COM1")).trimmed();
  c.baud = ini.readInteger(s, QStringLiteral("Baud"), 115200);
  c.timeoutSegundos = ini.readInteger(s, QStringLiteral("TimeOut"), 10);
  if (c.timeoutSegundos <= 0) c.timeoutSegundos = 10;
  c.textos.tempoInicioMsgSegundos = std::max(0, ini.readInteger(s, QStringLiteral("TempoInicioMsg"), 7));
  c.textos.msgAguarde = ini.readString(s, QStringLiteral("MsgAguarde"), c.textos.msgAguarde);
  c.textos.msgTrabalhando = ini.readString(s, QStringLiteral("MsgTrabalhando"), c.textos.msgTrabalhando);
  c.mapa = lerMapaDePortas(ini);
  return c;
}

std::unique_ptr<ImpressoraFiscal> criarImpressoraFiscal(const ConfiguracaoEcf& c, Dialogs* dialogs) {
  if (c.modelo.isEmpty()) return std::make_unique<ImpressoraFiscalAusente>();
  if (c.modelo.compare(QLatin1String(kModeloEcfSimulador), Qt::CaseInsensitive) == 0)
    return std::make_unique<ImpressoraFiscalProtocolo>(std::make_unique<CanalEcfSerial>(
        c.porta, c.baud, c.timeoutSegundos * 1000, c.mapa,
        dialogs ? std::make_unique<EsperaEcfDialogs>(*dialogs) : nullptr, c.textos));
  return std::make_unique<ImpressoraFiscalIndisponivel>(QStringLiteral("Modelo de impressora fiscal não suportado: ") +
                                                        c.modelo);
}

}  // namespace ventara
