# shellcheck shell=bash
# A local service in the background of the sourcing shell: started with its output in a log
# file, ready once it writes its "listening on ..." line, stopped with the shell's own kill and
# wait. Sourced by scripts/demo-catalog.sh and scripts/push-service.sh.
#
#   background_service_start PID_VAR NAME LOG COMMAND [ARGUMENTS...]
#       Starts COMMAND, its standard output and error into LOG, and waits (at most 10 s) for
#       its line "listening on ..."; the process id goes into the variable PID_VAR. When it
#       ends or does not listen in time it is stopped, PID_VAR is emptied, NAME and the reason
#       go to standard error, and the status is 1.
#   background_service_stop PID_VAR
#       Stops the service whose id PID_VAR holds (nothing when it is empty) and empties it.

background_service_start() {
  local pid_var=$1 name=$2 log=$3
  shift 3
  "$@" > "$log" 2>&1 &
  printf -v "$pid_var" '%s' "$!"
  local _
  for _ in $(seq 1 200); do
    if grep -q '^listening on ' "$log"; then
      echo "$name: $(grep -m1 '^listening on ' "$log") (log: $log)" >&2
      return 0
    fi
    if ! kill -0 "${!pid_var}" 2>/dev/null; then
      echo "$name did not start: $(cat "$log")" >&2
      wait "${!pid_var}" 2>/dev/null || true
      printf -v "$pid_var" '%s' ""
      return 1
    fi
    sleep 0.05
  done
  echo "$name did not start listening in time (log: $log)" >&2
  background_service_stop "$pid_var"
  return 1
}

background_service_stop() {
  local pid_var=$1
  local pid=${!pid_var}
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf -v "$pid_var" '%s' ""
  fi
}
