/*
 * Cancels a listed sale's fiscal document: a CF-e through the SAT device (model 59) or an NFC-e
 * through the state's cancellation event (model 60). Each attempt is guarded by an INI record on
 * disk. It is written as "Enviado" before the request. It becomes "Aceito" once the answer is
 * saved atomically to a file. It is removed only after the sale row is marked cancelled. While any
 * record exists, no new cancellation starts. At start-up, recuperar reads the record and finishes
 * or discards the attempt, from the saved answer, from the SAT session query or with a warning to
 * the operator. listar supplies today's recent, uncancelled sales to choose from.
 */
#include "fiscal/posvenda/CancelamentoVenda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/cfe/LeitorCFe.h"
#include "fiscal/cfe/SatDevice.h"
#include "fiscal/nfce/CanceladorNFCe.h"
#include "fiscal/nfce/DanfeNFCe.h"
#include "store/firebird/Firebird.h"

namespace ventara {

namespace {

// Turns the UTF-8 literals of the messages into QString.
QString s(const char* t) { return QString::fromUtf8(t); }

// The INI section that holds the whole record.
const QString kSecao = QStringLiteral("Cancelamento");

// The state of a cancellation under way, as the record keeps it.
struct Registro {
  QString venda, modelo, chaveVenda;
  int sessao = 0;
  QString estado;  // "Enviado": asked; "Aceito": the answer is saved in `arquivo`
  QString arquivo, chaveCancelamento;
  QDate data;
  QTime hora;
};

// Throws when the file cannot be saved. Before the request this aborts the cancellation before
// anything is sent.
void gravarRegistro(const Paths& paths, const Registro& r) {
  QDir().mkpath(paths.dataDir());
  IniFile ini(arquivoCancelamentoEmCurso(paths));
  ini.setText(QString());
  ini.writeString(kSecao, QStringLiteral("Venda"), r.venda);
  ini.writeString(kSecao, QStringLiteral("Modelo"), r.modelo);
  ini.writeString(kSecao, QStringLiteral("ChaveVenda"), r.chaveVenda);
  ini.writeInteger(kSecao, QStringLiteral("Sessao"), r.sessao);
  ini.writeString(kSecao, QStringLiteral("Estado"), r.estado);
  ini.writeString(kSecao, QStringLiteral("Arquivo"), r.arquivo);
  ini.writeString(kSecao, QStringLiteral("ChaveCancelamento"), r.chaveCancelamento);
  ini.writeString(kSecao, QStringLiteral("Data"), r.data.toString(Qt::ISODate));
  ini.writeString(kSecao, QStringLiteral("Hora"), r.hora.toString(QStringLiteral("HH:mm:ss")));
  if (!ini.save())
    throw std::runtime_error("Não foi possível gravar " + arquivoCancelamentoEmCurso(paths).toStdString());
}

// Returns nullopt only when the file is absent. Missing keys come back as empty text, session 0
// and an invalid date or time, which recuperar handles.
std::optional<Registro> lerRegistro(const Paths& paths) {
  const QString arquivo = arquivoCancelamentoEmCurso(paths);
  if (!QFileInfo::exists(arquivo)) return std::nullopt;
  IniFile ini(arquivo);
  Registro r;
  r.venda = ini.readString(kSecao, QStringLiteral("Venda"), {}).trimmed();
  r.modelo = ini.readString(kSecao, QStringLiteral("Modelo"), {}).trimmed();
  r.chaveVenda = ini.readString(kSecao, QStringLiteral("ChaveVenda"), {}).trimmed();
  r.sessao = ini.readInteger(kSecao, QStringLiteral("Sessao"), 0);
  r.estado = ini.readString(kSecao, QStringLiteral("Estado"), {}).trimmed();
  r.arquivo = ini.readString(kSecao, QStringLiteral("Arquivo"), {}).trimmed();
  r.chaveCancelamento = ini.readString(kSecao, QStringLiteral("ChaveCancelamento"), {}).trimmed();
  r.data = QDate::fromString(ini.readString(kSecao, QStringLiteral("Data"), {}), Qt::ISODate);
  r.hora = QTime::fromString(ini.readString(kSecao, QStringLiteral("Hora"), {}), QStringLiteral("HH:mm:ss"));
  return r;
}

void removerRegistro(const Paths& paths) { QFile::remove(arquivoCancelamentoEmCurso(paths)); }

// Written whole or not at all, and on disk before the answer is acted upon.
bool salvar(const QString& arquivo, const QByteArray& dados) {
  // QSaveFile writes to a temporary file and replaces the target only on commit. A short write is
  // cancelled, so the target is left as it was and false is returned, not an exception.
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  QSaveFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(dados) != dados.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

QByteArray lerArquivo(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Reads one byte past the limit, so that a file over the limit can be told apart from one
  // exactly at it. It returns empty when the file cannot be opened.
  return f.read(kTamanhoMaximoCFe + 1);
}

// The identification the application gave the sale (ide/CNPJ, ide/signAC,
// ide/numeroCaixa) and the buyer's number, from the stored CF-e.
struct DadosPedido {
  QString cnpjSwH, signAC, numeroCaixa, destTag, destNumero;
};

DadosPedido lerDadosPedido(const QByteArray& xml) {
  DadosPedido d;
  QXmlStreamReader r(xml);
  QStringList pilha;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      // `pilha` holds the open element names, and a match is made on the last two of them. So
      // CFe/infCFe/ide/CNPJ matches "ide/CNPJ", while emit/CNPJ matches nothing.
      pilha << r.name().toString();
      const QString caminho = pilha.mid(qMax(0, pilha.size() - 2)).join(u'/');
      if (caminho == u"ide/CNPJ") d.cnpjSwH = r.readElementText().trimmed();
      else if (caminho == u"ide/signAC") d.signAC = r.readElementText().trimmed();
      else if (caminho == u"ide/numeroCaixa") d.numeroCaixa = r.readElementText().trimmed();
      else if (caminho == u"dest/CNPJ" || caminho == u"dest/CPF") {
        d.destTag = pilha.last();
        d.destNumero = r.readElementText().trimmed();
      } else {
        // An element that is not read keeps its name on the stack until its own end element pops
        // it.
        continue;
      }
      pilha.removeLast();  // readElementText consumed the end element
    } else if (r.isEndElement() && !pilha.isEmpty()) {
      pilha.removeLast();
    }
  }
  return d;
}

// The cancellation request of the ER SAT data-entry layout: chCanc, the
// application's identification and the buyer's number; the device fills the rest.
QByteArray montarPedido(const QString& chCanc, const DadosPedido& d) {
  QByteArray xml;
  QXmlStreamWriter w(&xml);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("CFeCanc"));
  w.writeStartElement(QStringLiteral("infCFe"));
  w.writeAttribute(QStringLiteral("chCanc"), chCanc);
  w.writeStartElement(QStringLiteral("ide"));
  w.writeTextElement(QStringLiteral("CNPJ"), d.cnpjSwH);
  w.writeTextElement(QStringLiteral("signAC"), d.signAC);
  w.writeTextElement(QStringLiteral("numeroCaixa"), d.numeroCaixa);
  w.writeEndElement();
  w.writeEmptyElement(QStringLiteral("emit"));
  if (d.destNumero.isEmpty()) {
    w.writeEmptyElement(QStringLiteral("dest"));
  } else {
    w.writeStartElement(QStringLiteral("dest"));
    // The child keeps the tag found in the sale (CNPJ or CPF), so the buyer's kind of number is
    // carried over.
    w.writeTextElement(d.destTag, d.destNumero);
    w.writeEndElement();
  }
  w.writeEmptyElement(QStringLiteral("total"));
  w.writeEmptyElement(QStringLiteral("infAdic"));
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return xml;
}

QString arquivoCFeCancelamento(const Paths& paths, const QString& chave) {
  // For a CF-e, the cancellation file is named after the cancellation key, ADC<chave>.xml, in the
  // sales folder.
  return QDir(paths.vendasDir()).filePath(QStringLiteral("ADC") + chave + QStringLiteral(".xml"));
}

QString arquivoEventoNFCe(const Paths& paths, const QString& chaveNota) {
  // For an NFC-e, the event file is named after the note's own key, because the event's protocol
  // is not a key.
  return QDir(paths.vendasDir()).filePath(QStringLiteral("CANC") + chaveNota + QStringLiteral("-procEventoNFe.xml"));
}

}  // namespace

// The single record path; its existence alone is what blocks cancelar and triggers
// recuperarCancelamento.
QString arquivoCancelamentoEmCurso(const Paths& paths) {
  return QDir(paths.dataDir()).filePath(QStringLiteral("CancelamentoEmCurso.ini"));
}

int lerPrazoCancelamentoNFCe(const Paths& paths) {
  IniFile ini(paths.fiscalIni());
  bool ok = false;
  const int n = ini.readString(QStringLiteral("NFCE"), QStringLiteral("PrazoCancelamento"), {}).trimmed().toInt(&ok);
  // Accepts 1 to 10080 minutes (seven days). A missing, non-numeric or out-of-range value gives
  // kPrazoCancelamentoMinutos; for example, "30" gives 30 and "0" gives the default.
  return ok && n >= 1 && n <= 7 * 24 * 60 ? n : kPrazoCancelamentoMinutos;
}

QString selectVendasListadas() {
  // Ends with a space so that a where clause can be appended. The left join keeps sales that have
  // no customer.
  return QStringLiteral(
      "select V.COD, V.DATA, V.HORA, V.VALORBRUTO, V.DESCONTO, V.VALORLIQUIDO, V.MODELO, V.XML_PATH, V.CHAVE_DOC, "
      "C.NOME from TBVENDAS V left join TBCLIENTES C on C.COD = V.CLIENTE ");
}

VendaListada lerVendaListada(const fb::Row& r) {
  VendaListada v;
  v.cod = r.text(QStringLiteral("COD")).trimmed();
  v.data = r.date(QStringLiteral("DATA"));
  v.hora = r.time(QStringLiteral("HORA"));
  v.cliente = r.text(QStringLiteral("NOME")).trimmed();
  v.valorBruto = r.decimal(QStringLiteral("VALORBRUTO"));
  v.desconto = r.decimal(QStringLiteral("DESCONTO"));
  v.valorLiquido = r.decimal(QStringLiteral("VALORLIQUIDO"));
  v.modelo = r.text(QStringLiteral("MODELO")).trimmed();
  v.xmlPath = r.text(QStringLiteral("XML_PATH")).trimmed();
  v.chaveDoc = r.text(QStringLiteral("CHAVE_DOC")).trimmed();
  return v;
}

CancelamentoVenda::CancelamentoVenda(AmbienteCancelamento ambiente) : a_(std::move(ambiente)) {}

std::vector<VendaListada> CancelamentoVenda::listar() const {
  // The list uses kPrazoCancelamentoMinutos, not the configured NFC-e period, which cancelarNFCe
  // checks on its own. With 30 minutes, at 14:00 the limit is 13:30 and, because the comparison is
  // strict, a sale at exactly 13:30:00 is left out. At 00:10 the limit is 00:00.
  const QTime agora = a_.clock.now().time();
  // Just after midnight the window does not reach back into yesterday's times of day.
  const QTime limite = agora.msecsSinceStartOfDay() >= kPrazoCancelamentoMinutos * 60 * 1000
                           ? agora.addSecs(-kPrazoCancelamentoMinutos * 60)
                           : QTime(0, 0, 0);
  fb::Transaction tx(a_.db);
  fb::Statement q(tx, selectVendasListadas() +
                          QStringLiteral("where V.DATA = :HOJE and V.CANCELADA = 'N' and V.HORA > :LIMITE "
                                         "order by V.DATA desc, V.HORA desc"));
  q.set(QStringLiteral("HOJE"), a_.clock.today()).set(QStringLiteral("LIMITE"), limite);
  std::vector<VendaListada> r;
  for (const fb::Row& row : q.all()) r.push_back(lerVendaListada(row));
  tx.commit();
  return r;
}

// An empty result means the text is accepted. The length is counted after trimming, and the same
// trimmed text is what is sent.
QString CancelamentoVenda::validarJustificativa(const QString& justificativa) {
  const qsizetype n = justificativa.trimmed().size();
  if (n < kJustificativaMinima || n > kJustificativaMaxima)
    return s("A justificativa do cancelamento deve ter de 15 a 255 caracteres (informados: %1)").arg(n);
  return {};
}

// Keeps `msg` for the caller to show and returns `r`.
CancelamentoVenda::Resultado CancelamentoVenda::recusar(const QString& msg, Resultado r) {
  mensagem_ = msg;
  return r;
}

// Progress callback for observers; does nothing when none is set.
void CancelamentoVenda::etapa(const char* nome) const {
  if (a_.etapa) a_.etapa(nome);
}

CancelamentoVenda::Resultado CancelamentoVenda::cancelar(const VendaListada& v, const QString& justificativa) {
  // Clears the previous attempt's outcome so that a refusal never shows an earlier document.
  mensagem_.clear();
  documento_.clear();
  // Any record, even an accepted one, blocks until a restart runs recuperar, so that only one
  // cancellation is ever in progress.
  if (std::optional<Registro> r = lerRegistro(a_.paths))
    return recusar(s("O cancelamento da venda ") + r->venda +
                       s(" ainda não foi concluído; reinicie o terminal antes de cancelar outra"),
                   Resultado::Invalida);
  // Read from the database rather than from the listed row, which may be stale.
  if (cancelada(v.cod)) return recusar(s("A venda ") + v.cod + s(" já está cancelada"), Resultado::Invalida);
  const QString modelo = v.modelo.trimmed();
  if (modelo == u"59") return cancelarCFe(v);
  if (modelo == u"60") return cancelarNFCe(v, justificativa);
  return recusar(s("A venda ") + v.cod + s(" não tem documento fiscal eletrônico a cancelar"), Resultado::Invalida);
}

bool CancelamentoVenda::cancelada(const QString& cod) {
  fb::Transaction tx(a_.db);
  fb::Statement q(tx, QStringLiteral("select CANCELADA from TBVENDAS where COD = :COD"));
  q.set(QStringLiteral("COD"), cod);
  const std::optional<fb::Row> r = q.first();
  const bool sim = r && r->text(QStringLiteral("CANCELADA")).trimmed() == u"S";
  tx.commit();
  return sim;
}

CancelamentoVenda::Resultado CancelamentoVenda::cancelarCFe(const VendaListada& v) {
  // Both the device and the session counter are needed: the record stores the session number so
  // the device can be asked later.
  if (!a_.sat || !a_.sessao) return recusar(s("Dispositivo SAT não configurado"), Resultado::Invalida);
  QString erro;
  if (v.xmlPath.isEmpty() || !QFileInfo::exists(v.xmlPath))
    return recusar(s("Não foi possível encontrar o XML do cupom: ") + v.xmlPath, Resultado::Invalida);
  const QByteArray original = lerArquivo(v.xmlPath);
  const std::optional<DocumentoCFe> cfe = lerDocumentoCFe(original, &erro);
  // A stored document that is itself a cancellation is refused, so that a cancellation is never
  // cancelled.
  if (!cfe || cfe->cancelamento)
    return recusar(s("O XML do cupom não pôde ser lido: ") + (erro.isEmpty() ? v.xmlPath : erro),
                   Resultado::Invalida);
  const QString chCanc = QStringLiteral("CFe") + cfe->chave;
  const QByteArray pedido = montarPedido(chCanc, lerDadosPedido(original));

  Registro reg;
  reg.venda = v.cod;
  reg.modelo = QStringLiteral("59");
  reg.chaveVenda = cfe->chave;
  reg.sessao = a_.sessao->GetNumeroSessao();
  reg.estado = QStringLiteral("Enviado");
  reg.data = a_.clock.today();
  reg.hora = a_.clock.now().time();
  // Saved before the device is called, so that an interruption during the call leaves a trace for
  // the start-up.
  gravarRegistro(a_.paths, reg);

  // An exception leaves the record: the device may have cancelled, the start-up asks it.
  const SatRetorno r = a_.sat->CancelarUltimaVenda(reg.sessao, a_.codigoAtivacao, chCanc, pedido);
  if (a_.log) registrarRetornoSat(*a_.log, a_.dialogs, QStringLiteral("CancelarUltimaVenda"), reg.sessao, r);
  if (r.tempoEsgotado || !r.valido) {
    // The device may still have cancelled it: the record stays, the next start asks the device.
    return recusar(s("O dispositivo não respondeu ao cancelamento (sessão ") + QString::number(reg.sessao) +
                       s("); reinicie o terminal para conferir"),
                   Resultado::NaoGravada);
  }
  // Any other code means nothing was cancelled, so the record is dropped. The message adds the
  // state's code and text when the device relays them.
  if (r.codigo != 7000 || r.documento.isEmpty()) {
    removerRegistro(a_.paths);
    QString msg = QString::number(r.codigo) + s(" - ") + r.mensagem;
    if (!r.mensagemSefaz.trimmed().isEmpty()) msg += s(" (") + r.codigoSefaz + s(" - ") + r.mensagemSefaz + u')';
    return recusar(msg);
  }
  // Accepted: a fact from here on.
  a_.sessao->setSessaoVenda(0);
  a_.sessao->SalvarSessaoVenda();
  documento_ = r.documento;
  const CamposCFe campos = lerCamposCFe(r.documento);
  // Prefers the 44-character key read from the answer; otherwise it uses the device's query key
  // without its first three characters.
  const QString chave = campos.chave.size() == 44 ? campos.chave : r.chaveConsulta().mid(3);
  reg.arquivo = arquivoCFeCancelamento(a_.paths, chave);
  reg.chaveCancelamento = chave;
  reg.estado = QStringLiteral("Aceito");
  // The record moves to "Aceito" only once the file is on disk. If saving fails, it stays
  // "Enviado", and recuperar asks the device for the session's answer instead.
  if (salvar(reg.arquivo, r.documento)) gravarRegistro(a_.paths, reg);
  etapa(kEtapaCancelamentoAceito);
  // On failure the "Aceito" record stays, so the start-up marks the sale from the saved file.
  if (!gravarComTentativas(v.cod, reg.arquivo, r.documento, chave, reg.data, reg.hora))
    return recusar(s("O cancelamento do CF-e foi aceito, mas a venda ") + v.cod +
                       s(" ainda não pôde ser marcada como cancelada; ela será marcada ao reiniciar"),
                   Resultado::NaoGravada);
  removerRegistro(a_.paths);
  etapa(kEtapaCancelamentoGravado);
  // Printing happens only after the sale is marked and the record removed. A print failure is only
  // a warning and the result is still Cancelada.
  if (a_.imprimirExtrato) {
    QString erroImpressao;
    if (!a_.imprimirExtrato(r.documento, original, &erroImpressao))
      a_.dialogs.aviso(s("Erro ao imprimir o extrato do cancelamento"), erroImpressao);
  }
  return Resultado::Cancelada;
}

CancelamentoVenda::Resultado CancelamentoVenda::cancelarNFCe(const VendaListada& v, const QString& justificativa) {
  if (!a_.nfce) return recusar(s("Cancelamento de NFC-e indisponível neste terminal"), Resultado::Invalida);
  const QString erroJust = validarJustificativa(justificativa);
  if (!erroJust.isEmpty()) return recusar(erroJust, Resultado::Invalida);
  const QDateTime agora = a_.clock.now();
  const QDateTime emissao(v.data, v.hora);
  // The period is counted from the sale's date and time. With 30 minutes and a sale at 10:00, a
  // request at 10:30:00 (1800 s) passes and one at 10:31 (1860 s) is refused. A sale with no date
  // is always refused.
  if (!v.data.isValid() || emissao.secsTo(agora) > qint64(a_.prazoNFCeMinutos) * 60)
    return recusar(s("Prazo de cancelamento da NFC-e esgotado (%1 minutos)").arg(a_.prazoNFCeMinutos),
                   Resultado::Invalida);
  // The note's key and protocol, from the stored note.
  QString erro;
  const QByteArray nota = lerArquivo(v.xmlPath);
  const std::optional<nfce::DanfeNFCe> lida =
      nota.isEmpty() ? std::nullopt : nfce::lerDanfeNFCe(nota, &erro);
  if (!lida) return recusar(s("Não foi possível encontrar o XML do cupom: ") + v.xmlPath, Resultado::Invalida);
  // Uses the key read from the note when it has 44 characters, and falls back to the key stored on
  // the sale.
  const QString chave = lida->chave.size() == 44 ? lida->chave : v.chaveDoc;
  if (lida->nProt.isEmpty())
    return recusar(s("A NFC-e da venda ") + v.cod + s(" não tem protocolo de autorização"), Resultado::Invalida);

  Registro reg;
  reg.venda = v.cod;
  reg.modelo = QStringLiteral("60");
  reg.chaveVenda = chave;
  reg.estado = QStringLiteral("Enviado");
  reg.data = agora.date();
  reg.hora = agora.time();
  // No session is kept for a note (it stays 0), so recuperar can only finish an NFC-e from its
  // saved event file.
  gravarRegistro(a_.paths, reg);

  PedidoCancelamentoNFCe pedido;
  pedido.chave = chave;
  pedido.protocolo = lida->nProt;
  pedido.justificativa = justificativa.trimmed();
  pedido.quando = agora;
  const RespostaCancelamentoNFCe resp = a_.nfce->cancelar(pedido);
  if (!resp.registrado) {
    removerRegistro(a_.paths);
    QString msg = resp.erro;
    // Shows "cStat - motivo", followed by the transport error if there is one; a bare error is
    // shown as it is.
    if (!resp.cStat.isEmpty()) msg = resp.cStat + s(" - ") + resp.motivo + (msg.isEmpty() ? QString() : s(" ") + msg);
    return recusar(msg.isEmpty() ? s("Cancelamento da NFC-e não registrado") : msg);
  }
  documento_ = resp.xml;
  reg.arquivo = arquivoEventoNFCe(a_.paths, chave);
  // For an NFC-e the protocol, not a key, is what gravar stores as the cancellation key, cut to 44
  // characters.
  reg.chaveCancelamento = resp.protocolo;
  reg.estado = QStringLiteral("Aceito");
  if (salvar(reg.arquivo, resp.xml)) gravarRegistro(a_.paths, reg);
  etapa(kEtapaCancelamentoAceito);
  if (!gravarComTentativas(v.cod, reg.arquivo, resp.xml, resp.protocolo, reg.data, reg.hora))
    return recusar(s("O cancelamento da NFC-e foi registrado, mas a venda ") + v.cod +
                       s(" ainda não pôde ser marcada como cancelada; ela será marcada ao reiniciar"),
                   Resultado::NaoGravada);
  removerRegistro(a_.paths);
  etapa(kEtapaCancelamentoGravado);
  return Resultado::Cancelada;
}

void CancelamentoVenda::gravar(const QString& cod, const QString& arquivo, const QByteArray& xml,
                               const QString& chave, const QDate& data, const QTime& hora) {
  // The update and the installment insert share one transaction and are committed together.
  fb::Transaction tx(a_.db);
  fb::Statement up(tx, QStringLiteral(
                           "update TBVENDAS set XML_C_PATH = :P, XML_CANCEL = :X, CHAVE_CANCEL = :C, "
                           "CANCELADA = 'S', DT_CANCELA = :D, HR_CANCELA = :H where COD = :COD"));
  up.set(QStringLiteral("P"), arquivo)
      .set(QStringLiteral("X"), QString::fromUtf8(xml))
      .set(QStringLiteral("C"), chave.left(44))
      .set(QStringLiteral("D"), data)
      .set(QStringLiteral("H"), QTime(hora.hour(), hora.minute(), hora.second()))
      .set(QStringLiteral("COD"), cod);
  up.execute();
  // The customer's installments of the sale: left for the back office to settle,
  // never looking payable at the register.
  fb::Statement parc(tx, QStringLiteral(
                             "insert into TBPARCELAS_VENDA_CANCELADA (PARCELA, VENDA, DATA, HORA) "
                             "select P.COD, P.NUMERODOC, :D, :H from TBCREDIARIO P where P.NUMERODOC = :COD "
                             "and not exists (select 1 from TBPARCELAS_VENDA_CANCELADA X where X.PARCELA = P.COD)"));
  parc.set(QStringLiteral("D"), data)
      .set(QStringLiteral("H"), QTime(hora.hour(), hora.minute(), hora.second()))
      .set(QStringLiteral("COD"), cod);
  parc.execute();
  tx.commit();
}

bool CancelamentoVenda::gravarComTentativas(const QString& cod, const QString& arquivo, const QByteArray& xml,
                                            const QString& chave, const QDate& data, const QTime& hora) {
  // Three immediate attempts with no pause between them; every std::exception is swallowed.
  for (int i = 0; i < 3; ++i) {
    try {
      gravar(cod, arquivo, xml, chave, data, hora);
      return true;
    } catch (const std::exception&) {
      // Tried again; the record keeps it for the start-up otherwise.
    }
  }
  return false;
}

QString CancelamentoVenda::recuperar() {
  std::optional<Registro> reg;
  try {
    reg = lerRegistro(a_.paths);
    if (!reg) return {};
    // Nothing left to do when the sale is already marked, for example when the database write
    // succeeded but the record removal did not happen.
    if (reg->venda.isEmpty() || cancelada(reg->venda)) {
      removerRegistro(a_.paths);
      return {};
    }
    QByteArray xml;
    if (reg->estado == u"Aceito") xml = lerArquivo(reg->arquivo);
    // Also reached with "Aceito" when the saved file cannot be read. The query uses a fresh
    // session number and names the recorded session as the one to look up.
    if (xml.isEmpty() && reg->modelo == u"59" && a_.sat && a_.sessao && reg->sessao > 0) {
      // The device keeps the answer of each session.
      const SatRetorno r = a_.sat->ConsultarNumeroSessao(a_.sessao->GetNumeroSessao(), a_.codigoAtivacao, reg->sessao);
      if (r.valido && r.codigo == 7000 && !r.documento.isEmpty()) {
        xml = r.documento;
        const CamposCFe campos = lerCamposCFe(xml);
        reg->chaveCancelamento = campos.chave.size() == 44 ? campos.chave : r.chaveConsulta().mid(3);
        reg->arquivo = arquivoCFeCancelamento(a_.paths, reg->chaveCancelamento);
        salvar(reg->arquivo, xml);
      } else if (r.valido && reg->estado != u"Aceito") {
        // The device answered for the session: no cancellation happened.
        removerRegistro(a_.paths);
        return {};
      }
    }
    if (xml.isEmpty()) {
      // With no answer kept for a note, the record is dropped after the warning and no status
      // query is made.
      if (reg->estado != u"Aceito" && reg->modelo == u"60") {
        // The state's answer was not kept: the operator checks the note.
        a_.dialogs.aviso(s("O cancelamento da NFC-e da venda ") + reg->venda + s(" pode ter sido registrado"),
                         s("Confira a situação da nota no portal da SEFAZ e cancele de novo se preciso"),
                         s("Chave: ") + reg->chaveVenda);
        removerRegistro(a_.paths);
        return {};
      }
      // The device cannot say now: asked again at the next start.
      a_.dialogs.aviso(s("O cancelamento da venda ") + reg->venda + s(" não pôde ser conferido"),
                       s("Confira no dispositivo a sessão ") + QString::number(reg->sessao),
                       s("Chave: ") + reg->chaveVenda);
      // The record is kept, so the device is asked again at the next start.
      return {};
    }
    // Falls back to the current moment when the record's date or time was missing or unreadable.
    const QDate data = reg->data.isValid() ? reg->data : a_.clock.today();
    const QTime hora = reg->hora.isValid() ? reg->hora : a_.clock.now().time();
    // A single attempt. If it throws, the catch below warns and the record is kept for the next
    // start.
    gravar(reg->venda, reg->arquivo, xml, reg->chaveCancelamento, data, hora);
    removerRegistro(a_.paths);
    a_.dialogs.aviso(s("O cancelamento da venda ") + reg->venda + s(" foi gravado ao reiniciar"),
                     s("Documento de cancelamento aceito antes da interrupção"),
                     s("Chave: ") + reg->chaveCancelamento);
    return reg->venda;
  } catch (const std::exception& e) {
    a_.dialogs.aviso(s("O cancelamento da venda ") + (reg ? reg->venda : QString()) + s(" não pôde ser gravado"),
                     QString::fromUtf8(e.what()), s("Ele será tentado de novo ao reiniciar"));
    return {};
  }
}

// Returns at once when there is no record. The environment built here has no NFC-e service, so
// recuperar works only from the SAT device and the saved files.
QString recuperarCancelamento(fb::Database& db, const Paths& paths, const Clock& clock, Dialogs& dialogs,
                              SatDevice* sat, SessaoCFe& sessao, const QString& codigoAtivacao) {
  if (!QFileInfo::exists(arquivoCancelamentoEmCurso(paths))) return {};
  AmbienteCancelamento a(db, paths, clock, dialogs);
  a.sat = sat;
  a.sessao = &sessao;
  a.codigoAtivacao = codigoAtivacao;
  return CancelamentoVenda(std::move(a)).recuperar();
}

}  // namespace ventara
