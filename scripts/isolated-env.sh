# Sourced by try.sh's session and the whole-program checks: a private HOME
# and XDG folders whose settings point the ergometer link at 127.0.0.1:$2,
# and a private temporary folder, which also gives the single-instance
# guard a key of its own beside a real instance of the program: its key
# files, whose inodes key its System V segment and semaphore, lie there.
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

# The System V key Qt gives the object of the key file $1: ftok($1, 'Q').
zav_ipc_key() {
  local device inode
  read -r device inode < <(stat -c '%d %i' "$1") || return 1
  echo $(((0x51 << 24) | ((device & 0xff) << 16) | (inode & 0xffff)))
}

# Removes the single-instance segment and semaphore that the program $2,
# run in the environment at $1 and ended, left there: killed, it could not
# remove them, and their key files go with the environment, so no later
# start would find them. Only objects keyed by the environment's own key
# files that this very program made or used last, and nobody uses now, go:
# a real instance beside it or another session keeps its own.
zav_remove_ipc_left_by() {
  local root=$1 pid=$2 file key id
  ! kill -0 "$pid" 2>/dev/null || return 0
  for file in "$root"/tmp/qipc_sharedmemory_*; do
    [ -e "$file" ] && key=$(zav_ipc_key "$file") || continue
    # /proc/sysvipc/shm: key shmid perms size cpid lpid nattch ...
    for id in $(awk -v key="$key" -v pid="$pid" \
                  '$1 == key && $5 == pid && $7 == 0 { print $2 }' /proc/sysvipc/shm); do
      ipcrm -m "$id" || true
    done
  done
  for file in "$root"/tmp/qipc_systemsem_*; do
    [ -e "$file" ] && key=$(zav_ipc_key "$file") || continue
    for id in $(awk -v key="$key" '$1 == key { print $2 }' /proc/sysvipc/sem); do
      # The last operation was the program's, and nobody waits on it.
      ipcs -s -i "$id" | awk -v pid="$pid" \
        'NF == 5 && $1 == "0" && $3 == 0 && $4 == 0 && $5 == pid { found = 1 } END { exit !found }' \
        && ipcrm -s "$id" || true
    done
  done
}
