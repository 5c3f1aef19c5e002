# Runs inside dbus-run-session: the demo started with two files, then a
# second launch naming a third, then a close request to the first.
# Usage: second_launch.sh <demo> <record> <closer> <file a> <file b> <file c>
demo=$1 record=$2 closer=$3 a=$4 b=$5 c=$6
title='Velmora Colour Widgets'
VELMORA_DEMO_OPENED=$record "$demo" "$a" "$b" &
first=$!
for _ in $(seq 200); do
  id=$(xdotool search --name "$title" 2>/dev/null | head -n 1)
  [ -n "$id" ] && break
  sleep 0.1
done
VELMORA_DEMO_OPENED=$record.second "$demo" "$c"
echo "second $?"
for _ in $(seq 200); do
  grep -q '^open' "$record" 2>/dev/null && break
  sleep 0.1
done
python3 "$closer" "$id"
wait $first
echo "first $?"
