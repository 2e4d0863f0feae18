#!/usr/bin/env bash
# Runs a test program on a virtual X server (Xvfb) with a window manager
# (openbox), where window activation and keyboard focus behave as on a shop's
# desktop; the offscreen platform hides faults of focus.
#   com-gerenciador.sh PROGRAM [ARGS...]
# Fails with the reason when Xvfb or openbox are missing or cannot start: a
# test that could not run is never reported as passed.
set -u

falha() {
  echo "com-gerenciador: $*" >&2
  exit 1
}

[ $# -ge 1 ] || falha "uso: com-gerenciador.sh PROGRAMA [ARGUMENTOS...]"
command -v Xvfb >/dev/null || falha "Xvfb não está instalado (pacote xvfb; scripts/setup o instala)"
command -v xvfb-run >/dev/null || falha "xvfb-run não está instalado (pacote xvfb)"
command -v xauth >/dev/null || falha "xauth não está instalado (pacote xauth)"
command -v openbox >/dev/null || falha "openbox não está instalado (pacote openbox)"

if [ -z "${COM_GERENCIADOR_DENTRO:-}" ]; then
  erros=$(mktemp)
  dentro=$(mktemp -u)
  trap 'rm -f "$erros" "$dentro"' EXIT
  COM_GERENCIADOR_DENTRO="$dentro" xvfb-run -a -e "$erros" -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
  codigo=$?
  if [ ! -e "$dentro" ]; then
    cat "$erros" >&2
    falha "o servidor X virtual (Xvfb) não iniciou (código $codigo)"
  fi
  exit $codigo
fi

# Inside the virtual server: the window manager first, and only then the program.
[ -n "${DISPLAY:-}" ] || falha "sem DISPLAY: o Xvfb não iniciou"
touch "$COM_GERENCIADOR_DENTRO"
pronto=$(mktemp -u)
openbox --sm-disable --startup "touch $pronto" >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; rm -f "$pronto"' EXIT
for _ in $(seq 1 100); do
  [ -e "$pronto" ] && break
  kill -0 $wm 2>/dev/null || falha "o openbox terminou ao iniciar em $DISPLAY"
  sleep 0.1
done
[ -e "$pronto" ] || falha "o openbox não ficou pronto em 10 s em $DISPLAY"

export QT_QPA_PLATFORM=xcb
"$@"
