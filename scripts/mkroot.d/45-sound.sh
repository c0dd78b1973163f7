#!/usr/bin/env bash
# The sound codec and the voice prompts of the simulated unit:
#   sim/codec      the codec's mixer elements, one a line,
#                  "NAME: CONTROL=VALUE[ MIN..MAX]" (platform/sim_codec.h),
#                  all at 0; the mixer functions set them
#   sim/sound.log  what the fake aplay played ("play", "end", "stop" lines)
#   a wav file at every path of the sound table: a short generated tone (no
#   product sound ships). The names below are the table's; a test keeps them
#   equal.
set -euo pipefail
: "${ROOT:?}"

mkdir -p "$ROOT/sim"
cat > "$ROOT/sim/codec" <<'CODEC'
Line: playback-switch=0
LADC input Mixer LINEINL: playback-switch=0
AIF1 AD0L Mixer ADCL: playback-switch=0
LADC input Mixer MIC1 boost: playback-switch=0
lineout volume: playback-volume=0 0..63
ADC volume: capture-volume=0 0..255
ADC input gain control: capture-volume=0 0..15
AIF1 ADC timeslot 0 volume: capture-volume=0 0..255
MIC1 boost AMP gain control: capture-volume=0 0..7
CODEC
rm -f "$ROOT/sim/codec.lock"
: > "$ROOT/sim/sound.log"
rm -f "$ROOT/sim/aplay_fast"

# 0.2 s of a 500 Hz square wave: PCM, 8 kHz, mono, 16 bit (1600 samples,
# 3200 data bytes), written to every path at once by one tee.
period=""
for _ in 1 2 3 4 5 6 7 8; do period+='\x00\x20'; done
for _ in 1 2 3 4 5 6 7 8; do period+='\x00\xe0'; done
header='RIFF\xa4\x0c\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x80\x0c\x00\x00'
tone() {
  printf '%b' "$header"
  local i
  for ((i = 0; i < 100; i++)); do printf '%b' "$period"; done
}

# The sound names by id, 0 to 125.
names=(start_system turn_off system_reset init_system start_drive start_park stop_record park_event no_sd
  not_support sd_error need_format need_format2 sd_format primary_error secondary_error format_alarm upgrade
  fcws ldws stop_go high_temp battary_cut gps_connect gps_disconnect rear_connect rear_disconnect
  reset_for_park reset_for_drive lcd_protect sd_reverse voice_on voice_off system_error front_error
  rear_error sd_format_request sd_format_complete speaker_on speaker_off wifi_on wifi_off upgrade_fail
  upgrade_ok upgrade_progress sd_format_fail factory factory_kor ring shutter power_off_ring alive error
  touch touch WAV_BCSND 1KHz start_record start_manual end_manual during_manual no_rear popup rtc_check
  gps_activate adas_stop check_rear no_rear safe_drive start_record setting_change wifi_app_connect
  wifi_app_disconnect play_mode wifi_app_timeout wifi_init with_rear spk_0 spk_1 spk_2 spk_3 spk_4
  clock_01 clock_02 clock_03 clock_04 clock_05 clock_06 clock_07 clock_08 clock_09 clock_10 clock_11
  clock_12 hour_02 hour_04 hour_06 co2_connect co2_disconnect co2_1 co2_2 network_connect_success
  network_connect_fail network_send_start network_send_success network_send_fail start_system touch popup
  upgrade complete_reboot system_reset park_motion park_timelapse motion_event timelapse_event
  sd_folder_full on_autopark off_autopark traffic rcws fcws_effect rcws_effect fvsa_effect ldws_effect
  pd_effect)
[ ${#names[@]} -eq 126 ] || { echo "45-sound.sh: ${#names[@]} sound names, not 126" >&2; exit 1; }

wav=$ROOT/mnt/blackbox/res/orbelin_wifi_no_lcd/wav
upgrade=$ROOT/mnt/blackbox/upgrade
paths=()
for lang in eng chi jap kor; do
  mkdir -p "$wav/$lang" "$upgrade/$lang"
  for id in "${!names[@]}"; do
    if [ "$id" -ge 106 ] && [ "$id" -le 111 ]; then
      path=$upgrade/$lang/${names[$id]}.wav
    elif [ "$lang" = kor ] && { [ "$id" -eq 117 ] || [ "$id" -eq 118 ]; }; then
      path=$wav/${names[$id]}.wav
    elif [ "$id" -ge 121 ] && [ "$lang" != kor ]; then
      continue   # only the Korean block has ids 121 to 125
    else
      path=$wav/$lang/${names[$id]}.wav
    fi
    paths+=("$path")
  done
done
tone | tee "${paths[@]}" > /dev/null
