#!/usr/bin/env bash
# velk-batch --shard K/N under the schedulers that the README's "Batch use" shows, with the
# README's own command lines:
#   slurm     a single-node Slurm cluster of the test's own (munged, slurmctld, slurmd under
#             WORK), the README's sbatch job array over a tree of folders of every kind, then
#             a second job array cancelled with scancel while it waits in its folders;
#   parallel  the README's GNU parallel line, with local jobs in place of its ssh logins.
# Each folder is solved exactly once over the shards, and left as velk started in it leaves
# it. Where Slurm or GNU parallel cannot run here, the test prints "skipped: " and why.
# Usage: scheduler_test.sh slurm|parallel VELK VELK_BATCH README EXAMPLES WORK
set -euo pipefail
mode=$1 velk=$2 batch=$3 readme=$4 examples=$5 work=$6
shards=4
started=$SECONDS

skip() {
  echo "skipped: $*"
  exit 0
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
note() { echo "-- $* ($((SECONDS - started)) s)"; }

# The whole test's time, within CTest's timeout (300 s) with room left to stop the daemons.
budget=230
# Sets limit to the seconds a wait of at most $1 may take within the budget; the test fails
# once the budget is spent.
bound() {
  local left=$((started + budget - SECONDS))
  [ "$left" -gt 0 ] || fail "the test's $budget s ran out"
  limit=$(($1 < left ? $1 : left))
}

# Waits until the command succeeds, at most $1 seconds; false if it never did.
wait_for() {
  bound "$1"
  shift
  local until=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.5
  done
}

# The README's line that starts with $1, the only one; the recipe the test runs.
recipe() {
  local lines
  lines=$(grep -E "^$1" "$readme" || true)
  [ -n "$lines" ] || fail "the README has no line that starts with '$1'"
  [ "$(printf '%s\n' "$lines" | wc -l)" -eq 1 ] || fail "the README has more than one '$1' line"
  printf '%s\n' "$lines"
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The recipes name their folder unquoted, as /data: the trees go where such a name reaches.
if [[ $work =~ ^[A-Za-z0-9/._+-]+$ ]]; then
  trees=$work
else
  trees=$(mktemp -d /tmp/velk-scheduler-test.XXXXXX)
fi
# What the test made outside WORK goes at its end, whatever the end.
outside() {
  [ "$trees" = "$work" ] || rm -rf "$trees"
}
trap outside EXIT
PATH="$(dirname "$batch"):$PATH"
export PATH

# --- The tree: folders of every kind, names a list line can hold ---------------------------
older=$'older result\r\n'
# The names of the folders a list names that velk cannot start in, one a line.
unstartable="a file, not a folder
missing
missing/below"

make_tree() { # ROOT
  local root=$1/runs name example i
  mkdir -p "$root"
  i=0
  for name in plain "with space" "-dash" "quote\" and 'apostrophe'" "dollar \$HOME *" \
    $'\xc3\xa9t\xc3\xa9' "$(printf 'l%.0s' {1..120})"; do
    for example in "$examples"/*/; do
      example=$(basename "$example")
      mkdir -p "$root/$name $example"
      cp "$examples/$example/velk.in" "$root/$name $example/velk.in"
      # Every other one beside an older result, which a solve replaces.
      if [ $((i++ % 2)) -eq 0 ]; then
        printf '%s' "$older" > "$root/$name $example/velk.out"
      fi
    done
  done
  mkdir -p "$root/deep/$(printf 'd%.0s' {1..60})/x"
  cp "$examples/chain/velk.in" "$root/deep/$(printf 'd%.0s' {1..60})/x/velk.in"
  local tag
  for tag in "" " beside an older result"; do
    mkdir -p "$root/invalid number$tag" "$root/hexadecimal beyond 32 bits$tag" \
      "$root/counts beyond the tables$tag" "$root/node beyond the tables$tag" \
      "$root/negative count$tag" "$root/no input$tag" "$root/input is a folder$tag/velk.in"
    printf '1 1 1\n5\n1 x\n' > "$root/invalid number$tag/velk.in"
    printf '%s' "\$100000000" > "$root/hexadecimal beyond 32 bits$tag/velk.in"
    printf '100 100 100' > "$root/counts beyond the tables$tag/velk.in"
    printf '1 1 1\n5\n1 203\n1 3\n' > "$root/node beyond the tables$tag/velk.in"
    printf -- '-1 0 0' > "$root/negative count$tag/velk.in"
    if [ -n "$tag" ]; then
      for name in "invalid number" "hexadecimal beyond 32 bits" "counts beyond the tables" \
        "node beyond the tables" "negative count" "no input" "input is a folder"; do
        printf '%s' "$older" > "$root/$name$tag/velk.out"
      done
    fi
  done
  mkdir -p "$root/result is a folder/velk.out" "$root/result on a full disk"
  cp "$examples/chain/velk.in" "$root/result is a folder/velk.in"
  cp "$examples/chain/velk.in" "$root/result on a full disk/velk.in"
  ln -s /dev/full "$root/result on a full disk/velk.out"
  printf 'x' > "$root/a file, not a folder"
}

# What a tree holds, byte for byte: each path's kind and link, each file's digest.
snapshot() { # ROOT
  (cd "$1" && find . -printf '%p %y %l\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}

# The list, as the README's find line writes it (the folders that hold a velk.in), with the
# folders that hold none and the names that velk cannot start in after it.
make_list() { # ROOT
  local find_line
  find_line=$(recipe 'cd /data && find ')
  (eval "${find_line//\/data/$1}")
  printf '%s\n' "no input" "no input beside an older result" "$unstartable" |
    sed 's|^|runs/|' >> "$1/list"
}

# velk started in each folder of a copy of the tree: what its status and report line are,
# and what velk-batch must print for the folder.
solve_by_velk() { # ROOT -> $work/velk-lines, $work/velk-failures, $work/velk-solved
  local root=$1 name status
  : > "$work/velk-lines"
  : > "$work/velk-failures"
  local solved=0
  while IFS= read -r name; do
    [ -d "$root/$name" ] || continue
    status=0
    (cd "$root/$name" && exec "$velk") > "$work/velk-said" 2>&1 < /dev/null || status=$?
    if [ "$status" -eq 0 ]; then
      [ ! -s "$work/velk-said" ] || fail "velk printed for a solved folder $name"
      solved=$((solved + 1))
    else
      [ "$(tail -c 2 "$work/velk-said" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        fail "velk's report line in $name does not end with CR LF"
      { printf '%s\t' "$name" && head -c -2 "$work/velk-said" && echo; } >> "$work/velk-lines"
      echo "$status" >> "$work/velk-failures"
    fi
  done < "$root/list"
  echo "$solved" > "$work/velk-solved"
  [ "$solved" -ge 50 ] || fail "velk solved only $solved folders of the tree"
  [ "$(sort -u "$work/velk-failures" | wc -l)" -ge 5 ] ||
    fail "fewer than five kinds of failure among the folders: $(sort -u "$work/velk-failures")"
}

# The sum of a summary's row over every summary in the files, 0 where none has the row.
summed() { # ROW FILE...
  local row=$1
  shift
  cat "$@" | awk -v row="$row" '
    substr($0, 1, length(row)) == row && substr($0, length(row) + 1) ~ /^ +[0-9]+$/ {
      sum += $NF }
    END { print sum + 0 }'
}

# The shard of a name by the rule of velk-batch(1): the 64-bit FNV-1a hash of its bytes,
# modulo N, plus 1. Shell arithmetic wraps as the hash does; its offset basis is written as
# a signed number, and N, a power of two, divides 2^64, so that the low bits are the modulo.
shard_of() { # NAME
  local hash=-3750763034362895579 byte
  for byte in $(printf '%s' "$1" | od -An -v -tu1); do
    hash=$(((hash ^ byte) * 1099511628211))
  done
  echo $(((hash & (shards - 1)) + 1))
}
# How many folders of the list each shard holds, a line a shard.
shard_sizes() { # LIST
  local name
  LC_ALL=C sort -u "$1" | while IFS= read -r name; do shard_of "$name"; done | sort -n | uniq -c |
    awk '{ print $1 }'
}

# The shards, run over ROOT with their standard output and error in OUT and ERR, solved
# each folder exactly once and as velk did in REFERENCE.
check_split() { # ROOT REFERENCE OUT ERR...
  local root=$1 reference=$2 out=$3
  shift 3
  local listed
  listed=$(LC_ALL=C sort -u "$root/list" | wc -l)
  diff <(snapshot "$reference/runs") <(snapshot "$root/runs") > "$work/differences" ||
    fail "the folders are not as velk leaves them:
$(head -40 "$work/differences")"
  [ "$(summed folders "$@")" -eq "$listed" ] ||
    fail "the shards took $(summed folders "$@") folders of $listed: $(cat "$@")"
  [ "$(summed solved "$@")" -eq "$(cat "$work/velk-solved")" ] ||
    fail "the shards solved $(summed solved "$@") folders, velk $(cat "$work/velk-solved")"
  # velk's failures, and 3 for each name that is no folder.
  { cat "$work/velk-failures" && printf '%s\n' "$unstartable" | sed 's/.*/3/'; } |
    sort -n | uniq -c > "$work/failures"
  local number count
  while read -r count number; do
    [ "$(summed "  failure $number" "$@")" -eq "$count" ] ||
      fail "the shards failed $(summed "  failure $number" "$@") folders with $number, velk $count"
  done < "$work/failures"
  [ "$(summed failed "$@")" -eq "$(awk '{ n += $1 } END { print n }' "$work/failures")" ] ||
    fail "the shards failed $(summed failed "$@") folders"
  [ "$(summed "not started" "$@")" -eq 0 ] || fail "a shard left folders unstarted"
  # Each failure line once over all shards: velk's own, and failure 3 for each name that
  # velk cannot start in (its place is velk-batch's own).
  LC_ALL=C sort "$out" > "$work/lines"
  local name
  while IFS= read -r name; do
    [ "$(grep -cxE "runs/$name"$'\tRuntime error 003 at 0000:[0-9A-F]{4}\\.' "$work/lines")" -eq 1 ] ||
      fail "not one failure 3 for runs/$name: $(cat "$work/lines")"
    grep -vE "^runs/$name"$'\t' "$work/lines" > "$work/lines-left" || true
    mv "$work/lines-left" "$work/lines"
  done <<< "$unstartable"
  diff <(LC_ALL=C sort "$work/velk-lines") "$work/lines" > "$work/differences" ||
    fail "the failure lines are not velk's:
$(cat "$work/differences")"
  return 0
}

prepare() { # ROOT: the tree, its list, a copy solved by velk
  make_tree "$1"
  make_list "$1"
  make_tree "$work/by-velk"
  cp "$1/list" "$work/by-velk/list"
  [ "$(snapshot "$1/runs")" = "$(snapshot "$work/by-velk/runs")" ] ||
    fail "the two trees differ before anything ran"
  solve_by_velk "$work/by-velk"
}

# --- GNU parallel ----------------------------------------------------------------------------
if [ "$mode" = parallel ]; then
  command -v parallel > /dev/null || skip "GNU parallel is not installed (Debian: parallel)"
  line=$(recipe 'parallel .*--sshlogin')
  # Local jobs, one a shard, in place of the ssh logins.
  local_line=$(printf '%s\n' "$line" | sed -E 's/-j 1 --sshlogin [^ ]+/-j '"$shards"'/')
  [ "$local_line" != "$line" ] || fail "the README's parallel line has no '-j 1 --sshlogin': $line"
  tree=$trees/parallel
  note "the tree and velk in each folder of a copy"
  prepare "$tree"
  note "$local_line"
  export PARALLEL_HOME=$work/parallel-home
  status=0
  bound 120
  (cd "$tree" && timeout "$limit" bash -c "${local_line//\/data/$tree}") \
    > "$work/parallel.out" 2> "$work/parallel.err" < /dev/null || status=$?
  # GNU parallel's status is the number of its jobs that failed: the shards with a failure.
  failing=$(awk '/^failed +[1-9][0-9]*$/ { n++ } END { print n + 0 }' "$work/parallel.err")
  if [ "$failing" -lt 1 ] || [ "$status" -ne "$failing" ]; then
    fail "parallel ended with $status, $failing shards with a failure:
$(cat "$work/parallel.err")"
  fi
  [ "$(grep -c '^folders ' "$work/parallel.err")" -eq "$shards" ] ||
    fail "not $shards summaries: $(cat "$work/parallel.err")"
  # parallel prints each job's output whole, in no fixed order: the sizes of the shards.
  [ "$(awk '$1 == "folders" { print $2 }' "$work/parallel.err" | sort -n)" = \
    "$(shard_sizes "$tree/list" | sort -n)" ] ||
    fail "the shards are not those of the folders' hashes: $(shard_sizes "$tree/list")"
  check_split "$tree" "$work/by-velk" "$work/parallel.out" "$work/parallel.err"
  rm -rf "$work"
  echo "every folder solved once over $shards shards, as velk leaves it ($((SECONDS - started)) s)"
  exit 0
fi

# --- Slurm -----------------------------------------------------------------------------------
[ "$mode" = slurm ] || fail "no such mode: $mode"
export PATH="$PATH:/usr/sbin:/sbin"
[ "$(id -u)" -eq 0 ] || skip "the test's Slurm cluster runs its daemons as root, and this is uid $(id -u)"
for program in munged munge unmunge slurmctld slurmd sbatch scancel squeue sinfo scontrol; do
  command -v "$program" > /dev/null ||
    skip "$program is not installed (Debian: munge, slurm-wlm)"
done
# A local socket's name holds at most 107 bytes.
cluster=$work/cluster
if [ ${#cluster} -gt 60 ]; then
  cluster=$(mktemp -d /tmp/velk-slurm.XXXXXX)
fi
mkdir -p "$cluster/munge" "$cluster/state" "$cluster/spool" "$cluster/log"
chmod 700 "$cluster/munge"

daemons=() # name:pid, in the order they started
stop_pid() { # PID: SIGTERM, then SIGKILL after 10 s
  local pid=$1 i
  kill "$pid" 2> /dev/null || return 0
  for i in $(seq 20); do
    kill -0 "$pid" 2> /dev/null || return 0
    sleep 0.5
  done
  echo "pid $pid did not end on SIGTERM: killed" >&2
  kill -KILL "$pid" 2> /dev/null || true
}
# Every process that works in the test's folders: the jobs' programs and their slurmstepd.
leftovers() {
  local link pid
  for link in /proc/[0-9]*/cwd; do
    pid=${link#/proc/}
    pid=${pid%/cwd}
    if [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ]; then
      continue
    fi
    case $(readlink "$link" 2> /dev/null) in
    "$work" | "$work"/* | "$trees" | "$trees"/* | "$cluster" | "$cluster"/*) echo "$pid" ;;
    esac
  done
}
cleanup() {
  local status=$? entry i
  set +e
  trap - EXIT
  local jobs=
  if [ ${#daemons[@]} -gt 1 ]; then # slurmctld started
    jobs=$(timeout 5 squeue -h -o %A 2> /dev/null)
  fi
  if [ -n "$jobs" ]; then
    # shellcheck disable=SC2086 # one word a job
    timeout 5 scancel --full --signal=KILL $jobs 2> /dev/null
    i=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$i" ] && [ -n "$(timeout 5 squeue -h -o %A 2> /dev/null)" ]; do
      sleep 0.5
    done
  fi
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    stop_pid "${daemons[i]#*:}"
  done
  for entry in $(leftovers); do
    echo "left running in the test's folders: $entry $(tr '\0' ' ' < "/proc/$entry/cmdline" 2> /dev/null)" >&2
    kill -KILL "$entry" 2> /dev/null
  done
  if [ "$status" -ne 0 ]; then
    for entry in "$cluster"/log/*; do
      echo "--- the end of $entry"
      tail -20 "$entry"
    done >&2
  fi
  if [ "${cluster#"$work"}" = "$cluster" ]; then
    rm -rf "$cluster"
  fi
  outside
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Ports that nothing listens on, as the system hands them out.
free_port() {
  if command -v python3 > /dev/null; then
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
  else # one derived from the build tree, in the dynamic range
    echo $((49152 + ($(printf '%s' "$work$1" | cksum | cut -d' ' -f1) % 16000)))
  fi
}
ctld_port=$(free_port ctld)
slurmd_port=$(free_port slurmd)
while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port slurmd-again); done

note "munged with a key of its own"
head -c 1024 /dev/urandom > "$cluster/munge/munge.key"
chmod 400 "$cluster/munge/munge.key"
socket=$cluster/munge/socket
(cd "$cluster" && exec munged -F -f --socket="$socket" --key-file="$cluster/munge/munge.key" \
  --pid-file="$cluster/munge/pid" --seed-file="$cluster/munge/seed" \
  --log-file="$cluster/log/munged.log") > "$cluster/log/munged.out" 2>&1 &
daemons+=("munged:$!")
munge_works() { munge -n -S "$socket" 2> /dev/null | unmunge -S "$socket" > /dev/null 2>&1; }
wait_for 20 munge_works || skip "munged did not come up within 20 s: $(tail -3 "$cluster/log/munged.out")"

host=$(hostname -s)
export SLURM_CONF=$cluster/slurm.conf
cat > "$SLURM_CONF" << CONF
# A cluster of one node for the test, all of it under $cluster.
ClusterName=velktest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/log/slurmctld.log
SlurmdLogFile=$cluster/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
# The node has the CPUs said below, one a task, whatever the machine's count: a machine of
# two cores runs the four tasks at once all the same.
SlurmdParameters=config_overrides
# A cancelled job's programs get SIGTERM, and SIGKILL only this many seconds later.
KillWait=30
MinJobAge=600
NodeName=$host NodeAddr=127.0.0.1 CPUs=$shards State=UNKNOWN
PartitionName=velk Nodes=$host Default=YES MaxTime=10 State=UP
CONF

note "slurmctld and slurmd on ports $ctld_port and $slurmd_port"
(cd "$cluster" && exec slurmctld -D -i) > "$cluster/log/slurmctld.out" 2>&1 &
daemons+=("slurmctld:$!")
(cd "$cluster" && exec slurmd -D -N "$host") > "$cluster/log/slurmd.out" 2>&1 &
daemons+=("slurmd:$!")
node_idle() { [ "$(timeout 5 sinfo -h -n "$host" -o %T 2> /dev/null)" = idle ]; }
daemon_ended() { # the name of a daemon that has ended, if one has
  local entry
  for entry in "${daemons[@]}"; do
    kill -0 "${entry#*:}" 2> /dev/null || echo "${entry%:*}"
  done
}
up_or_ended() { [ -n "$(daemon_ended)" ] || node_idle; }
wait_for 90 up_or_ended || true
ended=$(daemon_ended)
if [ -n "$ended" ] || ! node_idle; then
  echo "skipped: the Slurm node did not come up within 90 s${ended:+ (ended: $ended)}"
  tail -n 5 "$cluster/log/slurmctld.out" "$cluster/log/slurmd.out"
  exit 0
fi
note "the cluster is up"

# The README's job array, as it stands, over a tree of folders of every kind.
tree=$trees/slurm
note "the tree and velk in each folder of a copy"
prepare "$tree"
line=$(recipe 'sbatch ')
note "$line"
status=0
bound 150
(cd "$tree" && SBATCH_OUTPUT=$work/shard-%a.out SBATCH_ERROR=$work/shard-%a.err \
  SBATCH_TIMELIMIT=5 timeout "$limit" bash -c "${line//\/data/$tree}") > "$work/sbatch.out" 2>&1 ||
  status=$?
[ "$status" -ne 124 ] || fail "the job array did not end in time: $(cat "$work/sbatch.out")"
# sbatch --wait ends with the highest status of the tasks: 1, as some folder failed.
[ "$status" -eq 1 ] || fail "sbatch ended with $status: $(cat "$work/sbatch.out")"
# Each task took the folders of its own shard, by the folders' hashes.
mapfile -t sizes < <(shard_sizes "$tree/list")
[ ${#sizes[@]} -eq "$shards" ] || fail "the list does not fill $shards shards"
for ((k = 1; k <= shards; k++)); do
  [ "$(grep -c '^folders ' "$work/shard-$k.err")" -eq 1 ] ||
    fail "shard $k's output has no summary: $(cat "$work/shard-$k.err")"
  [ "$(summed folders "$work/shard-$k.err")" -eq "${sizes[k - 1]}" ] ||
    fail "shard $k took $(summed folders "$work/shard-$k.err") folders, its hashes ${sizes[k - 1]}"
  while IFS= read -r printed; do
    [ "$(shard_of "${printed%%$'\t'*}")" -eq "$k" ] ||
      fail "shard $k printed a line for a folder of another shard: $printed"
  done < "$work/shard-$k.out"
done
check_split "$tree" "$work/by-velk" <(cat "$work"/shard-*.out) "$work"/shard-*.err
note "every folder solved once over $shards shards, as velk leaves it"

# A second job array, cancelled while each task waits in a folder whose velk.in is a FIFO
# that nobody writes: the folders before those are solved, those after are not started.
stopped=$trees/stopped
mkdir -p "$stopped/runs"
printf '%s' "$older" > "$work/older"
: > "$stopped/list"
for part in before waiting after; do
  for i in $(seq -w 1 24); do
    folder=runs/$part-$i
    mkdir -p "$stopped/$folder"
    if [ "$part" = waiting ]; then
      mkfifo "$stopped/$folder/velk.in"
    else
      cp "$examples/chain/velk.in" "$stopped/$folder/velk.in"
    fi
    printf '%s' "$older" > "$stopped/$folder/velk.out"
    echo "$folder" >> "$stopped/list"
  done
done
job=$(cd "$stopped" && sbatch --parsable --array=1-$shards --time=5 \
  -o "$work/stopped-%a.out" -e "$work/stopped-%a.err" \
  --wrap "cd $stopped && exec velk-batch -j 2 --shard \$SLURM_ARRAY_TASK_ID/$shards < list")
job=${job%%;*}
before_solved() {
  local i
  for i in $(seq -w 1 24); do
    cmp -s "$stopped/runs/before-$i/velk.out" "$examples/chain/velk.out" || return 1
  done
}
wait_for 60 before_solved || fail "job $job did not solve the folders before the FIFOs in 60 s"
sleep 2 # each task's workers go on to the FIFOs and wait there
running=$(squeue -h -j "$job" -t R -o %i | wc -l)
[ "$running" -eq "$shards" ] || fail "$running of job $job's $shards tasks are running"
note "scancel $job"
scancel "$job"
job_over() { [ -z "$(timeout 5 squeue -h -j "$job" -o %i 2> /dev/null)" ]; }
wait_for 60 job_over || fail "job $job still runs 60 s after scancel"
note "job $job ended"

# Every task was cancelled, and velk-batch ended by itself with 255, before any SIGKILL.
states=$(scontrol show job "$job" | grep -oE 'JobState=[A-Z]+|ExitCode=[0-9:]+' | sort | uniq -c)
if [ "$(printf '%s\n' "$states" | awk '$2 == "JobState=CANCELLED" { print $1 }')" != "$shards" ] ||
  [ "$(printf '%s\n' "$states" | awk '$2 == "ExitCode=255:0" { print $1 }')" != "$shards" ]; then
  fail "job $job's tasks did not end cancelled, velk-batch with 255: $states"
fi
for ((k = 1; k <= shards; k++)); do
  err=$work/stopped-$k.err
  grep -q "CANCELLED" "$err" || fail "shard $k's output does not say it was cancelled: $(cat "$err")"
  grep -qE '^not started +[1-9][0-9]*$' "$err" ||
    fail "shard $k's summary names nothing left unsolved: $(cat "$err")"
  [ $(($(summed solved "$err") + $(summed failed "$err") + $(summed "not started" "$err"))) -eq \
    "$(summed folders "$err")" ] || fail "shard $k's summary does not add up: $(cat "$err")"
  [ "$(summed failed "$err")" -eq "$(summed "  failure 255" "$err")" ] ||
    fail "shard $k failed other than by the stop: $(cat "$err")"
  if grep -vxE 'runs/waiting-[0-9]+'$'\t''Interrupted \(255\)\.' "$work/stopped-$k.out"; then
    fail "shard $k printed a line for a folder the stop did not end"
  fi
done
[ "$(summed folders "$work"/stopped-*.err)" -eq 72 ] || fail "the shards did not take the 72 folders"
[ "$(summed solved "$work"/stopped-*.err)" -eq 24 ] || fail "the shards did not solve 24 folders"
interrupted=$(cat "$work"/stopped-*.out | wc -l)
if [ "$interrupted" -lt 1 ] ||
  [ "$interrupted" -ne "$(summed "  failure 255" "$work"/stopped-*.err)" ]; then
  fail "$interrupted folders named as interrupted, $(summed "  failure 255" "$work"/stopped-*.err) counted"
fi
# Every velk.out whole: the new result before the FIFOs, the older one from them on.
for part in before waiting after; do
  want=$work/older
  [ "$part" != before ] || want=$examples/chain/velk.out
  for i in $(seq -w 1 24); do
    [ -s "$stopped/runs/$part-$i/velk.out" ] || fail "runs/$part-$i/velk.out is empty"
    cmp -s "$stopped/runs/$part-$i/velk.out" "$want" ||
      fail "runs/$part-$i/velk.out is neither whole result: $(od -c "$stopped/runs/$part-$i/velk.out" | head)"
  done
done
note "job $job cancelled: every velk.out whole, what was left unsolved named"
rm -rf "$trees/slurm" "$stopped"
echo "the job arrays ran as the README says ($((SECONDS - started)) s)"
