#include "payment/Operadores.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

namespace ventara {

namespace {

const QString kTituloConfigurar = QStringLiteral("Configurar");
const QString kNaoAutorizado = QStringLiteral("Não autorizado");
const QString kFaleComSuporte =
    QStringLiteral("Para alterar configurações do MFE, fale com o suporte");

constexpr int kIteracoesPadrao = 100000;
constexpr int kIteracoesMaximas = 10000000;  // a tampered setting must not freeze the terminal
constexpr int kBytesSal = 16;
constexpr int kBytesHash = 32;

fb::TxParams leitura() {
  fb::TxParams p;
  p.readOnly = true;
  return p;
}

QByteArray pbkdf2(const QByteArray& senha, const QByteArray& sal, int iteracoes) {
  QByteArray out(kBytesHash, '\0');
  if (PKCS5_PBKDF2_HMAC(senha.constData(), int(senha.size()),
                        reinterpret_cast<const unsigned char*>(sal.constData()), int(sal.size()),
                        iteracoes, EVP_sha256(), int(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    return {};
  return out;
}

ResultadoAutorizacao recusa(const QString& linha2 = {}) {
  ResultadoAutorizacao r;
  r.linha1 = kNaoAutorizado;
  r.linha2 = linha2;
  return r;
}

ResultadoAutorizacao concessao(const QString& supervisor) {
  ResultadoAutorizacao r;
  r.autorizado = true;
  r.supervisor = supervisor;
  return r;
}

}  // namespace

Operadores::Operadores(fb::Database& db, const Clock& clock, SegurancaConfig config)
    : db_(db), clock_(clock), config_(std::move(config)) {}

ResultadoLogin Operadores::login(const QString& nome, const QString& senha) {
  ResultadoLogin r;
  fb::Transaction tx(db_, leitura());
  fb::Statement st(tx, QStringLiteral(
                           "select NOME, SENHA, ACESSO, ECF from TBUSER where NOME = :NOME "
                           "order by COD"));
  st.set(QStringLiteral("NOME"), nome);
  st.execute();
  std::optional<fb::Row> usuario;
  while (st.fetch()) {
    // The database ignores trailing blanks when comparing; the name must match exactly.
    if (st.row().text(QStringLiteral("NOME")) == nome) {
      usuario = st.row();
      break;
    }
  }
  st.close();
  tx.commit();

  if (!usuario) {
    r.status = ResultadoLogin::Status::UsuarioNaoCadastrado;
    return r;
  }
  if (usuario->text(QStringLiteral("SENHA")) != senha) {
    r.status = ResultadoLogin::Status::SenhaIncorreta;
    return r;
  }
  r.status = ResultadoLogin::Status::Ok;
  r.operador.nome = usuario->text(QStringLiteral("NOME"));
  r.operador.nivel = int(usuario->integer(QStringLiteral("ACESSO")));
  r.operador.podeCancelar = usuario->text(QStringLiteral("ECF")) == u"S";
  return r;
}

std::optional<fb::Row> Operadores::usuarioPorSenha(const QString& senha) {
  fb::Transaction tx(db_, leitura());
  fb::Statement st(tx, QStringLiteral(
                           "select NOME, SENHA, LIMITE from TBUSER where SENHA = :SENHA "
                           "order by COD"));
  st.set(QStringLiteral("SENHA"), senha);
  st.execute();
  std::optional<fb::Row> achado;
  while (st.fetch()) {
    if (st.row().text(QStringLiteral("SENHA")) == senha) {
      achado = st.row();
      break;
    }
  }
  st.close();
  tx.commit();
  return achado;
}

ResultadoAutorizacao Operadores::autorizar(const QString& titulo, const QString& senha) {
  if (titulo == kTituloConfigurar) {
    if (confereSenhaServico(config_.senhaServicoHash, senha)) return concessao(QString());
    return recusa(kFaleComSuporte);
  }

  const QString codigo = codigoDiario(clock_.today(), config_.segredoCodigoDiario);
  if (!codigo.isEmpty() && senha == codigo) return concessao(QString());

  std::optional<fb::Row> usuario = usuarioPorSenha(senha.toUpper());
  if (!usuario && senha.toUpper() != senha) usuario = usuarioPorSenha(senha);
  if (!usuario) return recusa();
  if (usuario->text(QStringLiteral("LIMITE")) != u"S") return recusa();
  return concessao(usuario->text(QStringLiteral("NOME")));
}

QString Operadores::codigoDiario(const QDate& dia, const QString& segredo) {
  if (segredo.isEmpty() || !dia.isValid()) return {};
  const QByteArray chave = segredo.toUtf8();
  const QByteArray data = dia.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (!HMAC(EVP_sha256(), chave.constData(), int(chave.size()),
            reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), mac,
            &tamanho) ||
      tamanho < 20)
    return {};
  // Dynamic truncation as in HOTP (RFC 4226), reduced to 4 decimal digits.
  const unsigned offset = mac[tamanho - 1] & 0x0f;
  const uint32_t valor = (uint32_t(mac[offset] & 0x7f) << 24) | (uint32_t(mac[offset + 1]) << 16) |
                         (uint32_t(mac[offset + 2]) << 8) | uint32_t(mac[offset + 3]);
  return QStringLiteral("%1").arg(valor % 10000, 4, 10, QLatin1Char('0'));
}

QString Operadores::hashSenhaServico(const QString& senha) {
  QByteArray sal(kBytesSal, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), int(sal.size())) != 1) return {};
  const QByteArray hash = pbkdf2(senha.toUtf8(), sal, kIteracoesPadrao);
  if (hash.isEmpty()) return {};
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(kIteracoesPadrao)
      .arg(QString::fromLatin1(sal.toHex()), QString::fromLatin1(hash.toHex()));
}

bool Operadores::confereSenhaServico(const QString& hash, const QString& senha) {
  const QStringList partes = hash.trimmed().split(u'$');
  if (partes.size() != 4 || partes[0] != u"pbkdf2-sha256") return false;
  bool ok = false;
  const int iteracoes = partes[1].toInt(&ok);
  if (!ok || iteracoes < 1 || iteracoes > kIteracoesMaximas) return false;
  const QByteArray sal = QByteArray::fromHex(partes[2].toLatin1());
  const QByteArray esperado = QByteArray::fromHex(partes[3].toLatin1());
  if (sal.isEmpty() || esperado.size() != kBytesHash) return false;
  const QByteArray calculado = pbkdf2(senha.toUtf8(), sal, iteracoes);
  if (calculado.size() != esperado.size()) return false;
  return CRYPTO_memcmp(calculado.constData(), esperado.constData(), size_t(esperado.size())) == 0;
}

}  // namespace ventara
