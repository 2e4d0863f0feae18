/*
 * Issues the NFC-e of a closing sale and records it. FecharVenda marks the sale inside a savepoint
 * of the caller's transaction, loads its NFCeVenda and calls EmitirNFCe. It repeats the call with
 * a skipped number while the state answers with a duplicate. On success it writes the key and the
 * authorised XML to the sale; otherwise it rolls back to the savepoint. EmitirNFCe numbers,
 * builds, validates, signs and saves the note, writes a pending record before sending, and asks
 * the state by key when no answer came. That record is what verificarPendenciaNFCe reports at the
 * next closing.
 */
#include "fiscal/nfce/EmissaoNFCe.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <exception>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "fiscal/nfce/AssinaturaNFCe.h"
#include "fiscal/nfce/ValidacaoNFCe.h"
#include "store/firebird/Firebird.h"

namespace ventara::nfce {

namespace {

// One name opens and rolls back the savepoint, so a failed closing undoes only what this closing
// wrote in the caller's transaction.
const QString kSavepoint = QStringLiteral("NFCE_VENDA");

bool mantido(QChar c) {
  // Kept characters are ASCII letters and digits, this punctuation and the listed lowercase
  // accented letters. Everything else, uppercase accented letters included, is dropped.
  static const QString extras = QStringLiteral(" !#$%()*,./:<>?@[\\]áâãçéêíóôõú");
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || extras.contains(c);
}

bool salvar(const QString& arquivo, const QByteArray& dados) {
  // The folder is created first because notes go under a month subfolder that may not exist yet.
  // QSaveFile replaces the file only after a full write and commit.
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  QSaveFile f(arquivo);
  return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size() && f.commit();
}

// The authorised note as it is kept: nfeProc with the note and its protocol.
QByteArray nfeProc(const QByteArray& nfe, const QByteArray& prot) {
  QByteArray n = nfe.trimmed();
  // The note's own declaration is removed so the wrapper's is the only one: "<?xml …?><NFe…"
  // becomes "<NFe…".
  if (n.startsWith("<?xml")) n = n.mid(n.indexOf("?>") + 2).trimmed();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
         n + prot + "</nfeProc>";
}

}  // namespace

QString arquivoPendenciaNFCe(const QString& pastaDados) {
  return QDir(pastaDados).filePath(QStringLiteral("NFCePendente.ini"));
}

std::optional<PendenciaNFCe> verificarPendenciaNFCe(const QString& arquivo) {
  // No file, or a file without a key, means nothing is pending.
  if (arquivo.isEmpty() || !QFile::exists(arquivo)) return std::nullopt;
  const IniFile ini(arquivo);
  const QString s = QStringLiteral("Pendente");
  PendenciaNFCe p;
  p.codVenda = ini.readString(s, QStringLiteral("Venda"), {});
  p.chave = ini.readString(s, QStringLiteral("Chave"), {});
  p.numero = ini.readString(s, QStringLiteral("Numero"), {});
  p.arquivoXml = ini.readString(s, QStringLiteral("Arquivo"), {});
  if (p.chave.isEmpty()) return std::nullopt;
  QFile f(p.arquivoXml);
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray x = f.readAll();
    // Counted as authorised only when the saved XML holds both a protNFe and cStat 100; an
    // unreadable file leaves it false.
    p.autorizada = x.contains("<protNFe") && x.contains("<cStat>100</cStat>");
  }
  return p;
}

void removerPendenciaNFCe(const QString& arquivo) {
  if (!arquivo.isEmpty()) QFile::remove(arquivo);
}

QStringList PendenciaNFCe::aviso() const {
  // An authorised note without its sale has to be cancelled; an unanswered one has to be looked up
  // by key first.
  if (autorizada)
    return {QStringLiteral("NFC-e %1 autorizada sem a venda %2 gravada").arg(numero, codVenda),
            QStringLiteral("Chave: ") + chave,
            QStringLiteral("Cancele a nota na SEFAZ; o XML está em ") + arquivoXml};
  return {QStringLiteral("NFC-e %1 enviada sem resposta da SEFAZ (venda %2)").arg(numero, codVenda),
          QStringLiteral("Chave: ") + chave,
          QStringLiteral("Consulte a chave na SEFAZ e cancele a nota se ela estiver autorizada")};
}

QString limparErroNFCe(const QString& texto) {
  // Whitespace runs collapse first, so "Rejeição:\n  Duplicidade" becomes "Rejeição: Duplicidade"
  // and then keeps every character.
  const QString s = texto.simplified();
  QString r;
  for (QChar c : s)
    if (mantido(c)) r += c;
  return r;
}

FecharVendaNFCe::FecharVendaNFCe(AmbienteNFCe ambiente) : a_(std::move(ambiente)) {
  // The default draw returns 0..max inclusive, hence bounded(max + 1); a draw given in the
  // environment is kept.
  if (!a_.sorteio) a_.sorteio = [](int max) { return int(QRandomGenerator::global()->bounded(max + 1)); };
}

void FecharVendaNFCe::linhasRetorno(const QString& titulo) {
  ProgressoCFe& p = a_.progresso;
  const RetornoSefaz& r = retorno_;
  p.adicionar(QString());
  p.adicionar(titulo);
  p.adicionar(QStringLiteral("Ambiente : ") + r.tpAmb);
  p.adicionar(QStringLiteral("Versao   : ") + r.verAplic);
  p.adicionar(QStringLiteral("Status   : ") + r.cStat);
  p.adicionar(QStringLiteral("UF       : ") + r.cUF);
  p.adicionar(QStringLiteral("Mensagens: ") + r.xMotivo);
  p.adicionar(QStringLiteral("         : ") + r.cMsg);
  p.adicionar(QStringLiteral("         : ") + r.xMsg);
  p.adicionar(QStringLiteral("Recibo   : ") + r.nRec);
  p.adicionar(QStringLiteral("Protocolo: ") + r.nProt);
}

bool FecharVendaNFCe::EmitirNFCe(NFCeVenda& venda) {
  // The batch number is a draw from 0 to 99.
  const int lote = a_.sorteio(99);
  mensagem_ = QStringLiteral("OK");
  retorno_ = {};
  xmlAutorizado_.clear();
  arquivo_.clear();
  chave_.clear();
  ProgressoCFe& p = a_.progresso;

  try {
    // A numbering failure stops the emission before anything is built, with the exception's
    // message.
    venda.nNF = a_.numeracao.ProximoNumeroNFCe().toInt();
  } catch (const std::exception& e) {
    mensagem_ = QString::fromUtf8(e.what());
    return false;
  }
  // cNF is drawn from 1 to 999999, so it is never 0.
  venda.cNF = 1 + a_.sorteio(999998);
  venda.dhEmi = a_.clock.now();
  venda.config.verProc = a_.verProc;

  const NFCeMontada m = MontarNFCe(venda);
  if (!m.ok) {
    a_.dialogs.aviso(m.erroLinha1, m.erroLinha2);
    mensagem_ = m.erroLinha1;
    return false;
  }
  p.adicionar(QStringLiteral("Gerada"));
  chave_ = m.chave;

  // Validated before it is signed: a note the schema refuses never leaves.
  const ResultadoValidacao v = validarNFCe(m.xml);
  if (!v) {
    mensagem_ = QStringLiteral("Nota invalida: ") + v.erro;
    p.adicionar(QStringLiteral("Nota invalida: ") + v.erro);
    return false;
  }

  QByteArray assinada;
  try {
    // Without a certificate, the reason kept when it was loaded is reported, or a generic one when
    // there is none.
    if (!a_.certificado) throw std::runtime_error(a_.erroCertificado.isEmpty() ? "Certificado digital não carregado"
                                                                                : a_.erroCertificado.toStdString());
    assinada = a_.certificado->assinar(m.xml, a_.clock.now().toUTC());
  } catch (const std::exception& e) {
    mensagem_ = QString::fromUtf8(e.what());
    return false;
  }
  p.adicionar(QStringLiteral("Assinada"));

  // The file goes under a folder named by the current year and month, as <key>-nfe.xml.
  arquivo_ = QDir(a_.pastaXml).filePath(a_.clock.now().toString(QStringLiteral("yyyyMM")) + u'/' + m.chave +
                                        QStringLiteral("-nfe.xml"));
  // Saving before sending means the signed note exists on disk whatever the state answers.
  if (!salvar(arquivo_, assinada)) {
    mensagem_ = QStringLiteral("Erro ao Gravar o XML");
    p.adicionar(QStringLiteral("Erro ao Gravar o XML"));
    a_.waiter.Aguardar(2000);
    return false;
  }
  p.adicionar(QStringLiteral("Gravou XML"));
  p.adicionar(QStringLiteral("Enviando..."));

  // The record is written before sending, so a terminal stopped while waiting leaves it for the
  // next closing. A record that cannot be saved stops the note from going out.
  if (!a_.arquivoPendencia.isEmpty()) {
    IniFile ini(a_.arquivoPendencia);
    const QString s = QStringLiteral("Pendente");
    ini.writeString(s, QStringLiteral("Venda"), venda.codVenda);
    ini.writeString(s, QStringLiteral("Chave"), m.chave);
    ini.writeString(s, QStringLiteral("Numero"), QString::number(venda.nNF));
    ini.writeString(s, QStringLiteral("Arquivo"), arquivo_);
    if (!ini.save()) {
      mensagem_ = QStringLiteral("Erro ao gravar o registro da NFCE em andamento");
      return false;
    }
  }
  bool enviado = false;
  try {
    // enviado separates a received answer from a failed exchange; a rejection is still an answer.
    retorno_ = a_.transporte.autorizar(assinada, lote);
    enviado = true;
  } catch (const std::exception& e) {
    mensagem_ = QString::fromUtf8(e.what());
  }
  if (!enviado) {
    // No answer: the note may have reached the state all the same. Asked by its key, an
    // authorised note is the fact the sale is recorded with; otherwise the record stays.
    try {
      const RetornoSefaz c = a_.transporte.consultar(m.chave);
      // The consultation's protocol must contain this key, so an answer about another note is not
      // taken as this one's authorisation.
      if (c.autorizada() && c.protNFe.contains(m.chave.toLatin1())) {
        retorno_ = c;
        enviado = true;
        mensagem_ = QStringLiteral("OK");
        p.adicionar(QStringLiteral("Consultada: autorizada"));
      }
    } catch (const std::exception&) {
      // Unreachable as well: the operator is told with the key at the next closing or start.
    }
  }
  if (enviado && retorno_.autorizada()) {
    linhasRetorno(QStringLiteral("Envio NFCe"));
    p.adicionar(QStringLiteral("Imprimindo cupom..."));
    // The stored note is nfeProc: the signed NFe followed by the state's protocol.
    xmlAutorizado_ = nfeProc(assinada, retorno_.protNFe);
    salvar(arquivo_, xmlAutorizado_);  // the signed note stays when the protocol cannot be added
    return true;
  }
  // Answered with a rejection: nothing was issued. Without an answer the record stays.
  if (enviado) removerPendenciaNFCe(a_.arquivoPendencia);
  // The reason is prefixed with "Rejeição: " unless it already starts with "Rejei", in any case.
  if (enviado)
    mensagem_ = retorno_.xMotivo.startsWith(QStringLiteral("Rejei"), Qt::CaseInsensitive)
                    ? retorno_.xMotivo
                    : QStringLiteral("Rejeição: ") + retorno_.xMotivo;
  linhasRetorno(QStringLiteral("Falha no envio NFCe"));
  a_.waiter.Aguardar(2500);
  return false;
}

ResultadoFecharVenda FecharVendaNFCe::FecharVenda(fb::Transaction& tx, const QString& codVenda,
                                                  const std::vector<ItemVenda>& itens, const CFeContexto& contexto) {
  using S = ResultadoFecharVenda::Situacao;
  ResultadoFecharVenda r;
  // A record left by an earlier closing is shown to the operator. It is then renamed with its key,
  // so it is kept without being overwritten by this closing's record.
  if (std::optional<PendenciaNFCe> pend = verificarPendenciaNFCe(a_.arquivoPendencia)) {
    const QStringList l = pend->aviso();
    a_.dialogs.aviso(l.value(0), l.value(1), l.value(2));
    QFile::rename(a_.arquivoPendencia, a_.arquivoPendencia.chopped(4) + u'-' + pend->chave + QStringLiteral(".ini"));
  }
  // A failure of the rollback itself is ignored, so the caller still receives the closing's own
  // outcome.
  auto desfazer = [&] {
    try {
      tx.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
    } catch (const fb::Error&) {
    }
  };

  try {
    // The savepoint comes before the first write, so desfazer returns the sale to its state before
    // this closing.
    tx.executeImmediate(QStringLiteral("SAVEPOINT ") + kSavepoint);
    fb::Statement st(tx, QStringLiteral(
        "UPDATE TBVENDAS SET CUPON = 'MFE', DAV_ECF_MODELO = 'NFCE', DAV_ECF_MARCA = 'NFCE', DAV_ECF_COO = 'NFCE', "
        "ECF = 'NFCE', COO = :COO, CCF = 'nfce', DOC_TIPO = 'V', MD5 = 'NFEC' WHERE COD = :COD"));
    // COO is the current NFC-e number of the numbering.
    st.set(QStringLiteral("COO"), QString::number(a_.numeracao.numeroNFCe()));
    st.set(QStringLiteral("COD"), codVenda);
    st.execute();
  } catch (const fb::Error&) {
    desfazer();
    a_.dialogs.aviso(QStringLiteral("Erro"), QStringLiteral("Informe o código abaixo ao suporte"),
                     QStringLiteral("ERRO N°: 0003"));
    r.situacao = S::ErroGravacao;
    return r;
  }

  NFCeVenda venda;
  try {
    venda = carregarNFCeVenda(tx, codVenda, itens, a_.settings, contexto);
  } catch (const std::exception& e) {
    mensagem_ = QString::fromUtf8(e.what());
  }

  a_.progresso.mostrar();
  int tentativas = 0;
  bool autorizada = false;
  // Emission goes ahead when mensagem_ still reads "OK" or when the loaded sale carries this
  // sale's code.
  if (mensagem_ == u"OK" || venda.codVenda == codVenda) {
    for (;;) {
      a_.progresso.adicionar(QStringLiteral("Autorizando a NFCE, Aguarde..."));
      try {
        autorizada = EmitirNFCe(venda);
      } catch (const std::exception& e) {
        mensagem_ = QString::fromUtf8(e.what());
        autorizada = false;
      }
      if (autorizada) break;
      // Only a duplicate-number rejection repeats the emission, each time after skipping a number.
      // In all, the note is emitted at most kTentativas + 1 times.
      if (!mensagem_.toUpper().contains(QStringLiteral("DUPLICIDADE DE NF-E"))) break;
      try {
        a_.numeracao.SaltarNumeroNFCe();
      } catch (const std::exception& e) {
        mensagem_ = QString::fromUtf8(e.what());
        break;
      }
      a_.progresso.mostrar();
      ++tentativas;
      if (tentativas > kTentativas) break;
      a_.progresso.adicionar(QStringLiteral("Erro: Tentando novamente: %1 de %2 tentativas").arg(tentativas).arg(kTentativas));
    }
  }

  // Authorised notes are reported as issued even if the sale's update below fails, because the
  // state already holds them.
  if (autorizada) {
    a_.progresso.adicionar(QStringLiteral("Imprimindo cupom..."));
    r.situacao = S::Emitida;
    r.chave = chave_;
    r.nCFe = QString::number(venda.nNF);
    r.arquivoXml = arquivo_;
    r.xml = xmlAutorizado_;
    try {
      fb::Statement st(tx, QStringLiteral(
          "UPDATE TBVENDAS SET XML_PATH = :P, XML = :X, NUMDOC = :N, CHAVE_DOC = :C, MODELO = '60' WHERE COD = :COD"));
      st.set(QStringLiteral("P"), QFileInfo(arquivo_).fileName());
      st.set(QStringLiteral("X"), QString::fromUtf8(xmlAutorizado_));
      st.set(QStringLiteral("N"), r.nCFe);
      st.set(QStringLiteral("C"), chave_);
      st.set(QStringLiteral("COD"), codVenda);
      st.execute();
      a_.progresso.adicionar(QStringLiteral("XML da NFCE: ") + QFileInfo(arquivo_).fileName());
    } catch (const fb::Error&) {
      // The state authorised the note: the closing records the sale with it on its own.
      r.situacao = S::EmitidaSemGravar;
    }
    a_.progresso.fechar();
    return r;
  }

  // Any other outcome undoes the sale's changes back to the savepoint.
  desfazer();
  a_.progresso.fechar();
  r.situacao = S::Recusada;
  // Both warnings can appear: one with the cleaned local message, the other with the state's
  // reason.
  if (mensagem_ != u"OK")
    a_.dialogs.aviso(QStringLiteral("Erro na venda"), QStringLiteral("A venda foi cancelada e precisará ser realizada novamente"),
                     QStringLiteral("Informe ao suporte: Cód. do erro: ") + limparErroNFCe(mensagem_));
  if (!retorno_.xMotivo.trimmed().isEmpty())
    a_.dialogs.aviso(QStringLiteral("Erro na venda"), QStringLiteral("A venda foi cancelada e precisará ser realizada novamente"),
                     QStringLiteral("Informe ao suporte: Cód. do erro: ") + retorno_.xMotivo);
  return r;
}

}  // namespace ventara::nfce
