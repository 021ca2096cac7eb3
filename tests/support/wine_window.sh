# Shell functions of the tests that start a Windows program under Wine and look at its window on
# the test command's X display (xwininfo). Sourced; `fail` must be defined.

# Waits until a window of the given title is mapped and viewable and prints its id; fails when
# the process PID ends first or after LIMIT seconds. Under load, and when Wine makes its prefix
# on the first start, that takes from a second to a minute or more.
wait_for_window() {
    title=$1 pid=$2 limit=$3
    start=$(date +%s)
    while :; do
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
        for id in $(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"$title\": .*/\1/p"); do
            if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
                echo "$id"
                return
            fi
        done
        [ $(($(date +%s) - start)) -lt "$limit" ] ||
            fail "no window titled \"$title\" was shown within $limit s"
        sleep 0.2
    done
}
