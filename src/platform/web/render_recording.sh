#!/bin/sh
# Renders one MIDI file into a compressed recording for the browser, with the synthesizer and the
# soundfont the desktop game plays it with (FluidSynth, the General MIDI soundfont, the same gain).
# Usage: render_recording.sh IN.mid OUT.opus
# The output is the same for the same input: Opus at 48 kHz, 48 kbit/s, a fixed stream serial number.
set -eu
in=$1
out=$2
font=${VELLORIN_SOUNDFONT:-}
if [ -z "$font" ]; then
  for f in /usr/share/sounds/sf3/default-GM.sf3 /usr/share/sounds/sf2/default-GM.sf2; do
    if [ -r "$f" ]; then font=$f; break; fi
  done
fi
[ -n "$font" ] || { echo "render_recording: no General MIDI soundfont (install timgm6mb-soundfont)" >&2; exit 1; }
wav="$out.wav"
trap 'rm -f "$wav"' EXIT
fluidsynth -ni -q -F "$wav" -T wav -O s16 -r 48000 -g 0.9 "$font" "$in" </dev/null >/dev/null
opusenc --quiet --bitrate 48 --serial 1 --comment "TITLE=$(basename "$in" .mid)" "$wav" "$out.tmp"
mv "$out.tmp" "$out"
