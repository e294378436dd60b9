# Sourced by the install scripts: the screen gets a few lines per step, the output of the
# commands goes to the log file named by $log.

# Seconds between the lines that show a long step still going.
step_report_interval=30

# Runs a command as one step: its title on the screen, its output in the log. A step
# that takes a while shows every half minute how long it has run and the last line it
# wrote; each ends with its duration. On failure the step's last lines are printed, so
# that the cause is on the screen, with where to read the rest.
step() {
  local title="$1"
  shift
  echo "$title"
  local start=$SECONDS first_line status=0
  first_line=$(($(wc -l < "$log") + 1))
  "$@" >> "$log" 2>&1 &
  local pid=$!
  local next_report=$((start + step_report_interval))
  while kill -0 "$pid" 2> /dev/null; do
    sleep 1
    if [ $SECONDS -ge $next_report ] && kill -0 "$pid" 2> /dev/null; then
      local last_line
      last_line="$(tail -n 1 "$log" | tr -d '\r' | cut -c1-100)"
      echo "  ... $((SECONDS - start)) s so far${last_line:+: $last_line}"
      next_report=$((next_report + step_report_interval))
    fi
  done
  wait "$pid" || status=$?
  if [ $status -ne 0 ]; then
    {
      echo "Failed after $((SECONDS - start)) s (exit status $status): $title. Its last lines:"
      tail -n "+$first_line" "$log" | tail -n 20 | sed 's/^/  | /'
      echo "The whole output is in $log"
    } >&2
    exit 1
  fi
  echo "  done in $((SECONDS - start)) s"
}

# Sets missing to those of the named Debian packages that are not installed.
find_missing_packages() {
  missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
}

# Installs the named Debian packages that are missing, and nothing when none is. Only
# then is root needed: sudo when not run as root, and where there is none, the command
# to run as root is printed.
install_missing_packages() {
  find_missing_packages "$@"
  [ ${#missing[@]} -gt 0 ] || return 0

  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null || ! sudo -v; then
      echo "Installing the missing packages needs root. As root, run:" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  # Set through env, which sudo passes on, so that no package stops to ask a question.
  local apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
  step "Updating the package lists" "${apt_get[@]}" update
  step "Installing ${missing[*]}" "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
}
