# Material for the click benches made by other programs (sourced by bench/click.sh and
# bench/click-fixture.sh): speech from espeak-ng, made at its own 22,050 Hz and resampled to
# 44,100 Hz by sox, so that nothing lies above 11 kHz, mono, peak -6 dBFS.

kNewsText="The old recordings were kept in a cold room for many years. When the tapes were finally \
played again, the engineers heard a steady rumble, a few sharp clicks and the slow voice of a man \
reading the evening news. He spoke about the weather, about the harvest in the northern valleys and \
about a bridge that had been closed for repairs. Nobody remembered who had made the recording, or why \
it had been stored so carefully, but everyone agreed that it should be restored and copied before the \
tape could fall apart."
kWeatherText="Good evening. Here is the news for the western counties. Heavy rain fell during the \
night and several roads near the river are still under water. The council has asked drivers to stay at \
home unless their journey is necessary. In the city, the market will open as usual on Saturday \
morning, and the library will stay closed until the roof has been repaired. Tomorrow will be cooler, \
with wind from the north and bright spells in the afternoon."
kWorkshopText="Welcome back to the morning programme. Today we visit a small workshop where old \
instruments are repaired by hand. The owner has worked there for forty years, and she still tunes \
every string by ear before an instrument leaves the bench."

# SpeechMaterial <voice> <words per minute> <text> <out.wav> [espeak-ng options...]
SpeechMaterial() {
  local voice=$1 speed=$2 text=$3 out=$4
  shift 4
  local raw
  raw=$(mktemp --suffix .wav)
  espeak-ng -v "$voice" -s "$speed" "$@" -w "$raw" "$text"
  sox -D "$raw" -b 16 "$out" rate -v 44100 norm -6 2>/dev/null
  rm -f "$raw"
}
