# Shared by the throwaway servers of the tests. Source it from bash.

# stop_pid PID: asks the process to end, waits up to 5 s, then kills it.
stop_pid() {
  kill "$1" 2>/dev/null
  local i=0
  while kill -0 "$1" 2>/dev/null && [ $i -lt 100 ]; do
    sleep 0.05
    i=$((i + 1))
  done
  kill -0 "$1" 2>/dev/null && kill -9 "$1"
  wait "$1" 2>/dev/null
  return 0
}
