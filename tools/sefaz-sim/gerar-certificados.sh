#!/usr/bin/env bash
# Makes the certificates of a training set-up of the tax web-service simulator:
#   ca.pem/ca.key            the test certification authority
#   servidor.pem/servidor.key the simulator's TLS certificate (localhost, 127.0.0.1)
#   cliente.pem/cliente.key  the shop's A1 certificate, and cliente.pfx protected by
#                            the password in $NFCE_SENHA_PFX (default "teste1234")
# Usage: gerar-certificados.sh FOLDER [DAYS]   (DAYS of the client certificate, default 365)
# Every certificate is valid from two days back, so a test or a training that
# sets its clock to an earlier hour of today still finds them valid.
set -euo pipefail
dir=${1:?folder}
dias=${2:-365}
mkdir -p "$dir"
cd "$dir"
export NFCE_SENHA_PFX=${NFCE_SENHA_PFX:-teste1234}
q() { openssl "$@" >/dev/null 2>&1; }
inicio=$(date -u -d '2 days ago' +%Y%m%d%H%M%SZ)
fim() { date -u -d "$1 days" +%Y%m%d%H%M%SZ; }
mkdir -p emitidos; : > index.txt; echo 1000 > serial
cat > ac.cnf <<CNF
[ ca ]
default_ca = ac
[ ac ]
database = index.txt
new_certs_dir = emitidos
serial = serial
default_md = sha256
policy = livre
unique_subject = no
[ livre ]
countryName = optional
organizationName = optional
commonName = supplied
[ v3_ac ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
CNF
assinar() { q ca -batch -notext -preserveDN -config ac.cnf -startdate "$inicio" -enddate "$(fim "$1")" "${@:2}"; }
q req -new -newkey rsa:2048 -nodes -keyout ca.key -out ca.csr -subj "/C=BR/O=Ventara Teste/CN=AC Ventara Teste"
assinar 3650 -selfsign -keyfile ca.key -in ca.csr -out ca.pem -extensions v3_ac
cat > servidor.ext <<EXT
subjectAltName=DNS:localhost,IP:127.0.0.1
extendedKeyUsage=serverAuth
EXT
q req -newkey rsa:2048 -nodes -keyout servidor.key -out servidor.csr -subj "/C=BR/O=Ventara Teste/CN=localhost"
assinar 3650 -cert ca.pem -keyfile ca.key -in servidor.csr -out servidor.pem -extfile servidor.ext
cat > cliente.ext <<EXT
extendedKeyUsage=clientAuth
keyUsage=digitalSignature,nonRepudiation,keyEncipherment
EXT
q req -newkey rsa:2048 -nodes -keyout cliente.key -out cliente.csr \
  -subj "/C=BR/O=ICP-Brasil/CN=MERCADINHO VENTARA LTDA:11222333000181"
assinar "$dias" -cert ca.pem -keyfile ca.key -in cliente.csr -out cliente.pem -extfile cliente.ext
q pkcs12 -export -inkey cliente.key -in cliente.pem -certfile ca.pem -out cliente.pfx -passout env:NFCE_SENHA_PFX
rm -rf ./*.csr ./*.ext ac.cnf index.txt* serial* emitidos
echo "certificados em $dir"
