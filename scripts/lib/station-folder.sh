# Sourced by the demo, walkthrough and screenshot scripts.
# The station's programs: build/bin, or the folder named by ROLLCHECK_BIN_DIR.
bin=${ROLLCHECK_BIN_DIR:-build/bin}
# make_station_folder DIR: a private system folder for the station in DIR with
# a fresh demo plant database (plant.db), the configuration file naming it,
# and private copies of the ODBC and FreeTDS files the station registers its
# data source in (the machine's own files are left alone). Exports the
# variables that point the station there.
#
# With ROLLCHECK_PLANT=freetds the station reaches the same plant.db as the
# plant reaches its SQL Server: through FreeTDS to the tests' own TDS server
# (rollcheck-tds-server, started here; it ends with the script). Its record
# of every request is DIR/requests.jsonl. The server speaks as a SQL Server
# with a certificate of the tests' own authority and encrypts the whole
# session, the station verifying it as at the plant; ROLLCHECK_TDS_VERSION
# (7.0 .. 7.4, default 7.4) picks the era of SQL Server it speaks as; SQL
# Server 7.0 knows no encryption, and the station is told to speak 7.0 in
# the clear.
make_station_folder() {
    local dir=$1
    rm -rf "$dir"
    mkdir -p "$dir/run"
    chmod 700 "$dir" "$dir/run"
    "$bin"/rollcheck-demo-db "$dir/plant.db" >/dev/null
    if [ "${ROLLCHECK_PLANT:-}" = freetds ]; then
        local certificates
        certificates=$(cd "$bin/../tds-certificates" && pwd) || {
            echo "the tests' certificates are not built" >&2
            return 1
        }
        local version=${ROLLCHECK_TDS_VERSION:-7.4} stance=(--encryption session
            --certificate "$certificates/server.pem" --key "$certificates/server.key")
        local settings="[database]\nca_file = $certificates/ca.pem\n"
        if [ "$version" = 7.0 ]; then
            stance=(--encryption none)
            settings='[database]\nencryption = off\nca_file =\ntds_version = 7.0\n'
        fi
        coproc TDS_SERVER { exec "$bin"/rollcheck-tds-server --plant "$dir/plant.db" --password demo \
            --database TALVIX --record "$dir/requests.jsonl" --tds-version "$version" "${stance[@]}"; }
        local listening port
        read -r listening port <&"${TDS_SERVER[0]}" || true
        [ "$listening" = listening ] || { echo "the TDS server did not start" >&2; return 1; }
        printf 'demo\n' | "$bin"/rollcheck-config write --dir "$dir" --server "127.0.0.1,$port" \
            --login station --database TALVIX >/dev/null
        printf '%b' "$settings" >"$dir/rollcheck.ini"
    else
        printf 'demo\n' | "$bin"/rollcheck-config write --dir "$dir" --server sqlite \
            --login station --database plant.db >/dev/null
    fi
    cp /etc/odbcinst.ini "$dir/odbcinst.ini" 2>/dev/null || : >"$dir/odbcinst.ini"
    : >"$dir/odbc.ini"
    printf '[global]\n\ttds version = auto\n' >"$dir/freetds.conf"
    export STATION_SYSTEM_DIR=$dir ODBCSYSINI=$dir FREETDSCONF=$dir/freetds.conf XDG_RUNTIME_DIR=$dir/run
}

# wait_until TRIES COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails after TRIES tries.
wait_until() {
    local tries=$1
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# has_line FILE PATTERN: whether FILE (there yet or not) holds a line matching PATTERN.
has_line() { grep -q -- "$2" "$1" 2>/dev/null; }

# wait_for_line FILE PATTERN [TRIES]: waits (0.1 s steps) until FILE holds a
# line matching PATTERN; fails after TRIES steps (default 100).
wait_for_line() { wait_until "${3:-100}" has_line "$1" "$2"; }

# screen_place LAYOUT_FILE NAME: where control NAME stands on this X screen.
# LAYOUT_FILE is rollcheck-layout's output (places in the 1024 x 768 layout);
# on a panel of another size the station scales the layout by one factor to
# fill the screen, the aspect kept, and centres it.
screen_place() {
    local size
    size=$(xdotool getdisplaygeometry) || return 1
    awk -v n="$2" -v size="$size" '
        BEGIN { split(size, s, " "); f = s[1] / 1024; if (s[2] / 768 < f) f = s[2] / 768
                ox = (s[1] - 1024 * f) / 2; oy = (s[2] - 768 * f) / 2 }
        $1 == n { printf "%d %d\n", ox + $2 * f, oy + $3 * f }' "$1"
}
