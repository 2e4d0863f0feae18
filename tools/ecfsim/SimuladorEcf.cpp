#include "SimuladorEcf.h"

#include "devices/ProtocoloEcf.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTextStream>

namespace ventara::ecfsim {

namespace {

struct Recusa {
  QString mensagem;
};

QString reais(Decimal v) { return v.toString(2).replace(u'.', u','); }
QString num(qint64 v, int largura) { return QStringLiteral("%1").arg(v, largura, 10, QChar(u'0')); }
// The Ato COTEPE 17/04 files are plain ASCII: accents are dropped.
QString ascii(const QString& t) {
  QString r;
  for (QChar c : t.normalized(QString::NormalizationForm_D))
    if (c.unicode() < 0x80) r += c;
  return r;
}
QString alfa(const QString& t, int largura) { return ascii(t).left(largura).leftJustified(largura, u' '); }
// Money in cents, zero-padded.
QString centavos(Decimal v, int largura) { return num(v.raw() / (Decimal::kOne / 100), largura); }

QString escapar(const QString& t) {
  QString r = t;
  return r.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n")).replace(u';', QStringLiteral("\\s"));
}
QString desescapar(const QString& t) {
  QString r;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == u'\\' && i + 1 < t.size()) {
      const QChar n = t[++i];
      r += n == u'n' ? QChar(u'\n') : n == u's' ? QChar(u';') : n;
    } else {
      r += t[i];
    }
  }
  return r;
}

QStringList lerLinhas(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList r;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (!l.trimmed().isEmpty()) r << QString::fromUtf8(l);
  return r;
}

void acrescentar(const QString& caminho, const QString& texto) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) throw Recusa{QStringLiteral("Falha ao gravar a MFD")};
  f.write(texto.toUtf8());
}

int inteiro(const QString& t) {
  bool ok = false;
  const int v = t.trimmed().toInt(&ok);
  if (!ok) throw Recusa{QStringLiteral("Parâmetro inválido: ") + t};
  return v;
}

QDate dataCampo(const QString& t) {
  const QDate d = ecf::data(t);
  if (!d.isValid()) throw Recusa{QStringLiteral("Data inválida: ") + t};
  return d;
}

}  // namespace

std::optional<Falha> falhaDeNome(const QString& nome) {
  const QString n = nome.trimmed().toLower();
  if (n == QLatin1String("nenhuma")) return Falha::Nenhuma;
  if (n == QLatin1String("ocupada")) return Falha::Ocupada;
  if (n == QLatin1String("requerz")) return Falha::RequerZ;
  if (n == QLatin1String("mudo")) return Falha::Mudo;
  if (n == QLatin1String("erro")) return Falha::Erro;
  return std::nullopt;
}

SimuladorEcf::SimuladorEcf(QString pasta) : pasta_(std::move(pasta)) {
  QDir().mkpath(pasta_);
  carregar();
}

QString SimuladorEcf::caminho(const char* nome) const { return QDir(pasta_).filePath(QString::fromLatin1(nome)); }

void SimuladorEcf::carregar() {
  QSettings s(caminho("estado.ini"), QSettings::IniFormat);
  estado_ = estadoEcfDeCodigo(s.value(QStringLiteral("ECF/Estado"), int(EstadoEcf::Livre)).toInt());
  gt_ = Decimal::parse(s.value(QStringLiteral("ECF/GT"), QStringLiteral("0")).toString()).value_or(Decimal());
  coo_ = s.value(QStringLiteral("ECF/COO"), 0).toInt();
  crz_ = s.value(QStringLiteral("ECF/CRZ"), 0).toInt();
  cro_ = s.value(QStringLiteral("ECF/CRO"), 1).toInt();
  serie_ = s.value(QStringLiteral("ECF/Serie"), serie_).toString();
}

void SimuladorEcf::salvar() const {
  QSettings s(caminho("estado.ini"), QSettings::IniFormat);
  s.setValue(QStringLiteral("ECF/Estado"), int(estado_));
  s.setValue(QStringLiteral("ECF/GT"), gt_.toString(2));
  s.setValue(QStringLiteral("ECF/COO"), coo_);
  s.setValue(QStringLiteral("ECF/CRZ"), crz_);
  s.setValue(QStringLiteral("ECF/CRO"), cro_);
  s.setValue(QStringLiteral("ECF/Serie"), serie_);
  s.sync();
}

void SimuladorEcf::setEstado(EstadoEcf e) {
  estado_ = e;
  salvar();
}

QString SimuladorEcf::impresso() const {
  QFile f(caminho("impresso.txt"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QList<SimuladorEcf::Reducao> SimuladorEcf::reducoes() const {
  QList<Reducao> r;
  for (const QString& l : lerLinhas(caminho("memoria-fiscal.txt"))) {
    const QStringList c = l.split(u';');
    if (c.size() < 4) continue;
    // The COO of the reduction's document (a fifth field; 0 in older folders).
    r.push_back({c[0].toInt(), ecf::data(c[1]), Decimal::parse(c[2]).value_or(Decimal()),
                 Decimal::parse(c[3]).value_or(Decimal()), c.value(4).toInt()});
  }
  return r;
}

QList<SimuladorEcf::Documento> SimuladorEcf::documentos() const {
  QList<Documento> r;
  for (const QString& l : lerLinhas(caminho("mfd.txt"))) {
    const QStringList c = l.split(u';');
    if (c.size() < 4) continue;
    r.push_back({c[0].toInt(), ecf::dataHora(c[1]), c[2], desescapar(c[3])});
  }
  return r;
}

QStringList SimuladorEcf::cabecalho(const QString& titulo) const {
  return {QStringLiteral("VENTARA COMERCIO LTDA"), QStringLiteral("ECF: ") + serie_ + QStringLiteral("  ") + modelo_,
          agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("  COO:") + num(coo_ + 1, 6),
          titulo};
}

void SimuladorEcf::imprimir(const QString& tipo, const QStringList& linhas) {
  ++coo_;
  const QDateTime q = agora();
  const QString texto = linhas.join(u'\n');
  acrescentar(caminho("mfd.txt"),
              num(coo_, 6) + u';' + ecf::dataHora(q) + u';' + tipo + u';' + escapar(texto) + u'\n');
  acrescentar(caminho("impresso.txt"), texto + QStringLiteral("\n----------------------------------------\n"));
  salvar();
}

void SimuladorEcf::reducaoZ(const QDateTime& quando, Decimal vendaBruta) {
  ++crz_;
  gt_ = gt_ + vendaBruta;
  QStringList linhas = cabecalho(QStringLiteral("REDUÇÃO Z"));
  linhas << QStringLiteral("CRZ: ") + num(crz_, 4) << QStringLiteral("VENDA BRUTA DIÁRIA: ") + reais(vendaBruta)
         << QStringLiteral("GRANDE TOTAL: ") + reais(gt_);
  ++coo_;
  acrescentar(caminho("memoria-fiscal.txt"), num(crz_, 4) + u';' + ecf::data(quando.date()) + u';' +
                                                 vendaBruta.toString(2) + u';' + gt_.toString(2) + u';' +
                                                 num(coo_, 6) + u'\n');
  acrescentar(caminho("mfd.txt"), num(coo_, 6) + u';' + ecf::dataHora(quando) + QStringLiteral(";RZ;") +
                                      escapar(linhas.join(u'\n')) + u'\n');
  if (estado_ == EstadoEcf::RequerZ) estado_ = EstadoEcf::Livre;
  salvar();
}

QStringList SimuladorEcf::leituraMf(const QList<Reducao>& rs, bool simplificada, const QString& faixa) const {
  QStringList l = cabecalho(simplificada ? QStringLiteral("LEITURA DA MEMÓRIA FISCAL SIMPLIFICADA")
                                         : QStringLiteral("LEITURA DA MEMÓRIA FISCAL"));
  l << faixa;
  Decimal total;
  for (const Reducao& r : rs) {
    total = total + r.vendaBruta;
    if (!simplificada)
      l << QStringLiteral("CRZ %1  %2  VB %3  GT %4")
               .arg(num(r.crz, 4), r.data.toString(QStringLiteral("dd/MM/yyyy")), reais(r.vendaBruta), reais(r.gt));
  }
  l << QStringLiteral("REDUÇÕES NO PERÍODO: %1").arg(rs.size()) << QStringLiteral("TOTAL DO PERÍODO: ") + reais(total)
    << QStringLiteral("GRANDE TOTAL: ") + reais(gt_);
  return l;
}

QString SimuladorEcf::registroE01(int crzInicial, int crzFinal, const QDate& di, const QDate& df) const {
  return QStringLiteral("E01") + alfa(serie_, 20) + u' ' + alfa(QStringLiteral("ECF-IF"), 7) +
         alfa(QStringLiteral("SIMULADOR"), 20) + alfa(modelo_, 20) + alfa(QStringLiteral("01.00.00"), 10) +
         QStringLiteral("20260101000000") + num(1, 3) + num(0, 14) + QStringLiteral("TDM") + num(crzInicial, 6) +
         num(crzFinal, 6) + (di.isValid() ? ecf::data(di) : num(0, 8)) + (df.isValid() ? ecf::data(df) : num(0, 8)) +
         alfa(QStringLiteral("01.00.00"), 8) + alfa(QStringLiteral("AC1704 01.00.00"), 15);
}

QByteArray SimuladorEcf::arquivoMf(const QList<Reducao>& rs, bool simplificada, bool cotepe,
                                   const QString& faixa) const {
  QStringList l;
  if (!cotepe) {
    l = leituraMf(rs, simplificada, faixa);
  } else {
    l << registroE01(rs.isEmpty() ? 0 : rs.first().crz, rs.isEmpty() ? 0 : rs.last().crz,
                     rs.isEmpty() ? QDate() : rs.first().data, rs.isEmpty() ? QDate() : rs.last().data);
    for (const Reducao& r : rs)
      l << QStringLiteral("E12") + alfa(serie_, 20) + u' ' + alfa(modelo_, 20) + num(1, 2) + num(r.crz, 6) +
               num(r.coo, 6) + num(cro_, 6) + ecf::data(r.data) + ecf::data(r.data) + QStringLiteral("235959") +
               centavos(r.vendaBruta, 14) + u'N';
  }
  return (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray SimuladorEcf::arquivoMfd(const QList<Documento>& ds, bool cotepe, const QString& faixa) const {
  QStringList l;
  if (!cotepe) {
    l = cabecalho(QStringLiteral("ESPELHO DA MFD"));
    l << faixa;
    for (const Documento& d : ds) {
      l << QStringLiteral("COO %1  %2  %3").arg(num(d.coo, 6), d.quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), d.tipo);
      l << d.texto.split(u'\n');
    }
  } else {
    // The Z reductions of the documents' days, then every other document.
    QList<Reducao> rs;
    for (const Reducao& r : reducoes())
      for (const Documento& d : ds)
        if (d.tipo == QLatin1String("RZ") && d.coo == r.coo) rs << r;
    l << registroE01(rs.isEmpty() ? 0 : rs.first().crz, rs.isEmpty() ? 0 : rs.last().crz,
                     ds.isEmpty() ? QDate() : ds.first().quando.date(), ds.isEmpty() ? QDate() : ds.last().quando.date());
    for (const Reducao& r : rs)
      l << QStringLiteral("E12") + alfa(serie_, 20) + u' ' + alfa(modelo_, 20) + num(1, 2) + num(r.crz, 6) +
               num(r.coo, 6) + num(cro_, 6) + ecf::data(r.data) + ecf::data(r.data) + QStringLiteral("235959") +
               centavos(r.vendaBruta, 14) + u'N';
    // E16, other documents of the printer: number, the management-report and
    // non-fiscal counters, the kind (2 letters) and when it ended.
    int grg = 0;
    for (const Documento& d : ds) {
      if (d.tipo == QLatin1String("RZ")) continue;  // its E12 above
      if (d.tipo == QLatin1String("RG")) ++grg;
      l << QStringLiteral("E16") + alfa(serie_, 20) + u' ' + alfa(modelo_, 20) + num(1, 2) + num(d.coo, 6) +
               num(0, 6) + num(d.tipo == QLatin1String("RG") ? grg : 0, 6) + num(0, 4) + alfa(d.tipo, 2) +
               ecf::data(d.quando.date()) + d.quando.toString(QStringLiteral("HHmmss"));
    }
  }
  return (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

std::optional<QByteArray> SimuladorEcf::responder(const QByteArray& pedido) {
  if (falha_ == Falha::Mudo) return std::nullopt;
  const QStringList c = ecf::lerLinha(pedido);
  QStringList r;
  try {
    if (falha_ == Falha::Erro) throw Recusa{QStringLiteral("Erro 99: falha mecânica da impressora")};
    if (falha_ == Falha::Ocupada && c.value(0) != QLatin1String("ESTADO"))
      throw Recusa{QStringLiteral("Impressora ocupada")};
    r = executar(c);
    r.prepend(QStringLiteral("OK"));
  } catch (const Recusa& e) {
    r = QStringList{QStringLiteral("ERRO"), e.mensagem};
  }
  return ecf::montarLinha(r);
}

QStringList SimuladorEcf::executar(const QStringList& c) {
  const QString cmd = c.value(0);
  const EstadoEcf estado = falha_ == Falha::RequerZ ? EstadoEcf::RequerZ : estado_;
  auto exigeLivre = [&] {
    if (estado != EstadoEcf::Livre)
      throw Recusa{QStringLiteral("Comando não permitido: ECF em estado ") + nomeEstadoEcf(estado)};
  };
  if (cmd == QLatin1String("ESTADO")) return {QString::number(int(estado))};
  if (cmd == QLatin1String("GT")) return {gt_.toString(2)};
  if (cmd == QLatin1String("DATAHORA")) return {ecf::dataHora(agora())};
  if (cmd == QLatin1String("PODEABRIR")) {
    exigeLivre();
    return {};
  }
  if (cmd == QLatin1String("LX")) {
    exigeLivre();
    QStringList l = cabecalho(QStringLiteral("LEITURA X"));
    l << QStringLiteral("CRZ: ") + num(crz_, 4) << QStringLiteral("CRO: ") + num(cro_, 4)
      << QStringLiteral("GRANDE TOTAL: ") + reais(gt_);
    imprimir(QStringLiteral("LX"), l);
    return {};
  }
  if (cmd == QLatin1String("LMF")) {
    const bool porData = c.value(1) == QLatin1String("D");
    const bool simplificada = c.value(4) == QLatin1String("1");
    const QString saida = c.value(5);
    QList<Reducao> rs;
    QString faixa;
    if (porData) {
      const QDate di = dataCampo(c.value(2)), df = dataCampo(c.value(3));
      if (di > df) throw Recusa{QStringLiteral("Data inicial posterior à final")};
      for (const Reducao& r : reducoes())
        if (r.data >= di && r.data <= df) rs << r;
      faixa = QStringLiteral("PERÍODO: ") + di.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" A ") +
              df.toString(QStringLiteral("dd/MM/yyyy"));
    } else {
      const int ini = inteiro(c.value(2)), fim = inteiro(c.value(3));
      if (ini > fim || ini < 0) throw Recusa{QStringLiteral("Faixa de CRZ inválida")};
      for (const Reducao& r : reducoes())
        if (r.crz >= ini && r.crz <= fim) rs << r;
      faixa = QStringLiteral("CRZ: %1 A %2").arg(num(ini, 4), num(fim, 4));
    }
    if (saida == QLatin1String("P")) {
      if (estado == EstadoEcf::Venda || estado == EstadoEcf::Pagamento || estado == EstadoEcf::Relatorio)
        throw Recusa{QStringLiteral("Comando não permitido: ECF em estado ") + nomeEstadoEcf(estado)};
      imprimir(QStringLiteral("MF"), leituraMf(rs, simplificada, faixa));
      return {};
    }
    return {QString::fromLatin1(arquivoMf(rs, simplificada, saida == QLatin1String("C"), faixa).toBase64())};
  }
  if (cmd == QLatin1String("MFD")) {
    const bool porData = c.value(1) == QLatin1String("D");
    QList<Documento> ds;
    QString faixa;
    if (porData) {
      const QDate di = dataCampo(c.value(2)), df = dataCampo(c.value(3));
      if (di > df) throw Recusa{QStringLiteral("Data inicial posterior à final")};
      for (const Documento& d : documentos())
        if (d.quando.date() >= di && d.quando.date() <= df) ds << d;
      faixa = QStringLiteral("PERÍODO: ") + di.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" A ") +
              df.toString(QStringLiteral("dd/MM/yyyy"));
    } else {
      const int ini = inteiro(c.value(2)), fim = inteiro(c.value(3));
      if (ini > fim || ini < 0) throw Recusa{QStringLiteral("Faixa de COO inválida")};
      for (const Documento& d : documentos())
        if (d.coo >= ini && d.coo <= fim) ds << d;
      faixa = QStringLiteral("COO: %1 A %2").arg(num(ini, 6), num(fim, 6));
    }
    return {QString::fromLatin1(arquivoMfd(ds, c.value(4) == QLatin1String("C"), faixa).toBase64())};
  }
  if (cmd == QLatin1String("RMP") || cmd == QLatin1String("RDAV") || cmd == QLatin1String("RG")) {
    exigeLivre();
    QStringList l;
    if (cmd == QLatin1String("RG")) {
      l = cabecalho(QStringLiteral("RELATÓRIO GERENCIAL ") + c.value(1));
      l << c.mid(2);
    } else {
      const bool meios = cmd == QLatin1String("RMP");
      const int largura = meios ? 4 : 5;
      const int n = inteiro(c.value(3));
      if (n < 0 || c.size() != 4 + n * largura) throw Recusa{QStringLiteral("Relatório mal formado")};
      l = cabecalho(meios ? QStringLiteral("MEIOS DE PAGAMENTO") : QStringLiteral("DAV EMITIDOS"));
      l << c.value(1);
      for (int i = 0; i < n; ++i) {
        const QStringList e = c.mid(4 + i * largura, largura);
        if (meios)
          l << QStringLiteral("%1 %2 %3 %4")
                   .arg(ecf::data(e[1]).toString(QStringLiteral("dd/MM/yyyy")), alfa(e[0], 15), alfa(e[3], 14),
                        reais(Decimal::parse(e[2]).value_or(Decimal())));
        else
          l << QStringLiteral("%1 COO %2 %3 %4 %5")
                   .arg(alfa(e[0], 13), num(e[1].toInt(), 6), alfa(e[2], 10),
                        ecf::data(e[3]).toString(QStringLiteral("dd/MM/yyyy")),
                        reais(Decimal::parse(e[4]).value_or(Decimal())));
      }
    }
    imprimir(QStringLiteral("RG"), l);
    return {};
  }
  throw Recusa{QStringLiteral("Comando desconhecido: ") + cmd};
}

}  // namespace ventara::ecfsim
