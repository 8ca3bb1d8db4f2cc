#!/usr/bin/env bash
# The README's recipes for many pictures and many machines, run as written: GNU parallel on
# this machine, GNU parallel over ssh to an sshd started here for the test, and the Slurm
# job-array script with its variables set by hand. Every output is compared with what the
# single-picture form writes for the same picture.
#   recipes_test.sh parallel|ssh|slurm TINTOREL_BATCH SOURCE_DIR
# Exits 77 (skipped) with a message where the recipe's tools can't run here.
set -euo pipefail
mode=$1 batch=$2 source=$3
work=$(mktemp -d)
sshd_pid=
cleanup() {
  if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

command -v parallel >/dev/null || [ "$mode" = slurm ] || skip "GNU parallel is not installed (scripts/install-deps)"
mkdir -p "$work/bin"
ln -s "$batch" "$work/bin/tintorel-batch"
export PATH="$work/bin:$PATH"
cd "$work"

# N small pictures, bitmaps and PNGs of several sizes, in folders and under names with spaces.
make_pictures() {
  # A 2 x 2 bitmap of four colours, which resampling and noise turn into the rest.
  printf 'BMF\0\0\0\0\0\0\0006\0\0\0(\0\0\0\2\0\0\0\2\0\0\0\1\0\30\0\0\0\0\0\20\0\0\0' > base.bmp
  printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >> base.bmp
  printf '\377\0\0\0\377\0\0\0\0\0\377\377\377\377\0\0' | dd of=base.bmp bs=1 seek=54 conv=notrunc status=none
  local i folder ext
  for (( i = 0; i < $1; i++ )); do
    folder="photos/set $(( i % 4 ))"
    mkdir -p "$folder"
    ext=bmp; (( i % 3 == 0 )) && ext=png
    tintorel-batch --seed "$i" --format "$ext" base.bmp "$folder/p$i.$ext" \
      "resample=$(( 8 + i % 13 ))x$(( 5 + i % 7 ))" noise=70 || fail "making picture $i"
  done
}

# Each picture's single-picture result under expected/, as the recipes write it under out/.
compare_outputs() {
  local count=0 name want
  while IFS= read -r -d '' name; do
    want="expected/${name%.*}.bmp"
    mkdir -p "$(dirname "$want")"
    tintorel-batch "$name" "$want" "$@" || fail "the single-picture form on $name"
    cmp -s "$want" "out/${name%.*}.bmp" || fail "out/${name%.*}.bmp differs from the single-picture form"
    count=$(( count + 1 ))
  done < <(find photos -type f -print0)
  local written
  written=$(find out -type f | wc -l)
  [ "$written" -eq "$count" ] || fail "$written outputs for $count pictures"
  echo "$count outputs match the single-picture form"
}

case $mode in
parallel)
  make_pictures 200
  # The README's recipe: many pictures per call, as many calls as cores.
  find photos -type f -print0 | parallel -0 -X --will-cite tintorel-batch --into out soften sharpen -- {} \
    2> log || { cat log; fail "the recipe failed"; }
  compare_outputs soften sharpen
  ;;
ssh)
  command -v sshd >/dev/null || [ -x /usr/sbin/sshd ] || skip "sshd is not installed (openssh-server)"
  command -v rsync >/dev/null || skip "rsync is not installed"
  sshd=$(command -v sshd || echo /usr/sbin/sshd)
  mkdir -m 700 ssh
  ssh-keygen -q -t ed25519 -N '' -f ssh/host_key
  ssh-keygen -q -t ed25519 -N '' -f ssh/client_key
  cp ssh/client_key.pub ssh/authorized_keys
  # sshd, run as root, wants its privilege separation folder, which the package's service makes.
  if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then mkdir -p -m 755 /run/sshd || true; fi
  user=$(id -un)
  ssh_command="ssh -i $work/ssh/client_key -o IdentitiesOnly=yes -o BatchMode=yes -o StrictHostKeyChecking=no"
  ssh_command+=" -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
  for attempt in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 40000 ))
    cat > ssh/sshd_config <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized_keys
PidFile $work/ssh/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
AllowUsers $user
CONFIG
    "$sshd" -D -e -f "$work/ssh/sshd_config" 2> ssh/log &
    sshd_pid=$!
    for (( i = 0; i < 50; i++ )); do
      if $ssh_command -p "$port" "$user@127.0.0.1" true 2>/dev/null; then break 2; fi
      kill -0 "$sshd_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
    sshd_pid=
  done
  [ -n "$sshd_pid" ] || skip "no sshd could be started on 127.0.0.1: $(tail -n 1 ssh/log)"
  make_pictures 20
  # The README's recipe: each picture sent, processed and its result returned; --env PATH only
  # because this tintorel-batch is not installed where the remote shell looks.
  find photos -type f -print0 |
    parallel -0 --will-cite -M -S "2/$ssh_command -p $port $user@127.0.0.1" --env PATH --workdir ... \
      --trc 'out/{.}.bmp' 'mkdir -p out/{//} && tintorel-batch {} out/{.}.bmp soften sharpen' \
      2> log || { cat log; fail "the recipe failed"; }
  compare_outputs soften sharpen
  ;;
slurm)
  make_pictures 30
  find photos -type f -print0 > pictures.list
  # Three tasks numbered from 1, as --array=1-3 gives them.
  for task in 1 2 3; do
    SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_COUNT=3 SLURM_ARRAY_TASK_MIN=1 SLURM_CPUS_PER_TASK=2 \
      bash "$source/scripts/tintorel-batch-array.sh" pictures.list out soften sharpen 2> "task$task.log" ||
      { cat "task$task.log"; fail "task $task failed"; }
    grep -q "^tintorel-batch: 10 written, 0 failed$" "task$task.log" || { cat "task$task.log"; fail "task $task's share"; }
  done
  compare_outputs soften sharpen
  # Outside a job array the script says so instead of running over everything.
  if bash "$source/scripts/tintorel-batch-array.sh" pictures.list out2 soften 2>/dev/null; then fail "ran outside an array"; fi
  ;;
*) fail "unknown mode $mode" ;;
esac
