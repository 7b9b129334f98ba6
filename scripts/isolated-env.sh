# Sourced by try.sh's session and the whole-program checks: a private HOME
# and XDG folders whose settings point the ergometer link at 127.0.0.1:$2,
# and a private temporary folder, which also gives the single-instance
# guard a key of its own beside a real instance of the program.
zav_isolated_env() {
  local root=$1 port=$2
  mkdir -p "$root/config/ZAV GmbH" "$root/data" "$root/cache" "$root/runtime" "$root/tmp"
  chmod 700 "$root/runtime" "$root/tmp"
  cat > "$root/config/ZAV GmbH/ZAV Ergometer Software.conf" <<CONF
[Network]
ip_adress=127.0.0.1
ip_port=$port
CONF
  export HOME="$root" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data"
  export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
}
