#!/usr/bin/env bash
# Writes a private test CA and server certificates into DIR, for the HTTPS deployment test:
#   ca.pem                    the CA the client is told to trust
#   good.pem good.key         127.0.0.1, signed by that CA, valid now
#   otherhost.pem .key        signed by that CA, but for another host (elsewhere.invalid, 127.0.0.2)
#   expired.pem .key          127.0.0.1, signed by that CA, valid only in 2020
#   stranger.pem .key         127.0.0.1, valid now, signed by a CA nobody trusts
# Nothing here is a secret: the keys are made fresh for each run and thrown away with DIR.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"

make_ca() { # name
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 \
    -subj "/CN=Lumetta test CA $1" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

# A leaf for SAN, signed by CA, with the validity that the remaining openssl ca flags give.
sign() { # name ca san dates...
  local name=$1 ca=$2 san=$3; shift 3
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$name" 2>/dev/null
  mkdir -p "db-$ca"
  : > "db-$ca/index.txt"
  [ -f "db-$ca/serial" ] || echo 1000 > "db-$ca/serial"
  cat > "$name.cnf" <<CONF
[ca]
default_ca = test
[test]
dir = db-$ca
database = db-$ca/index.txt
serial = db-$ca/serial
new_certs_dir = db-$ca
certificate = $ca.pem
private_key = $ca.key
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
x509_extensions = leaf
[any]
commonName = supplied
[leaf]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = $san
CONF
  openssl ca -batch -notext -config "$name.cnf" -in "$name.csr" -out "$name.pem" "$@" 2>/dev/null
}

make_ca ca
make_ca strangerca
sign good ca "IP:127.0.0.1" -days 2
sign otherhost ca "DNS:elsewhere.invalid,IP:127.0.0.2" -days 2
sign expired ca "IP:127.0.0.1" -startdate 20200101000000Z -enddate 20200102000000Z
sign stranger strangerca "IP:127.0.0.1" -days 2
