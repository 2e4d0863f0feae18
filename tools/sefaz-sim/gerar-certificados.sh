#!/usr/bin/env bash
# Makes the certificates of a training set-up of the tax web-service simulator:
#   ca.pem/ca.key            the test certification authority
#   servidor.pem/servidor.key the simulator's TLS certificate (localhost, 127.0.0.1)
#   cliente.pem/cliente.key  the shop's A1 certificate, and cliente.pfx protected by
#                            the password in $NFCE_SENHA_PFX (default "teste1234")
# Usage: gerar-certificados.sh FOLDER [DAYS]   (DAYS of the client certificate, default 365)
set -euo pipefail
dir=${1:?folder}
dias=${2:-365}
mkdir -p "$dir"
cd "$dir"
export NFCE_SENHA_PFX=${NFCE_SENHA_PFX:-teste1234}
q() { openssl "$@" >/dev/null 2>&1; }
q req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/C=BR/O=Ventara Teste/CN=AC Ventara Teste"
cat > servidor.ext <<EXT
subjectAltName=DNS:localhost,IP:127.0.0.1
extendedKeyUsage=serverAuth
EXT
q req -newkey rsa:2048 -nodes -keyout servidor.key -out servidor.csr -subj "/C=BR/O=Ventara Teste/CN=localhost"
q x509 -req -in servidor.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out servidor.pem -days 3650 -extfile servidor.ext
cat > cliente.ext <<EXT
extendedKeyUsage=clientAuth
keyUsage=digitalSignature,nonRepudiation,keyEncipherment
EXT
q req -newkey rsa:2048 -nodes -keyout cliente.key -out cliente.csr \
  -subj "/C=BR/O=ICP-Brasil/CN=MERCADINHO VENTARA LTDA:11222333000181"
q x509 -req -in cliente.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out cliente.pem -days "$dias" -extfile cliente.ext
q pkcs12 -export -inkey cliente.key -in cliente.pem -certfile ca.pem -out cliente.pfx -passout env:NFCE_SENHA_PFX
rm -f ./*.csr ./*.ext ca.srl
echo "certificados em $dir"
