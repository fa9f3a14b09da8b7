#!/usr/bin/env bash
# Writes a made-up season of match files for the benchmarks.
# Usage: make-season.sh FOLDER FILES [dated|flat]
set -euo pipefail

root=$1
files=$2
layout=${3:-dated}

# Four modes, 3v3 and smaller, about seventy matches a day on 28 days a month, in the dated
# folder layout or all in FOLDER itself;
# every fiftieth file is a foreign one, as a save folder may hold.
mkdir -p "$root"
awk -v files="$files" -v root="$root" -v flat="$([ "$layout" = flat ] && echo 1 || echo 0)" 'BEGIN {
  split("Standard_Ranked Doubles_Ranked Duel_Ranked Rumble", modes, " ");
  split("3 2 1 3", sizes, " ");
  header = "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,Team Score,Win,MMR";
  srand(7); mmr = 1000;
  first = 2025 - int(files / 70 / 336); # the season is over before today, so none of it is the session
  for (i = 0; i < files; ++i) {
    day = int(i / 70); minute = (i % 70) * 12 + 480;
    year = first + int(day / 336); month = 1 + int(day % 336 / 28); dom = 1 + day % 28;
    date = sprintf("%04d-%02d-%02d", year, month, dom);
    stamp = sprintf("%04d%02d%02dT%02d%02d00", year, month, dom, int(minute / 60), minute % 60);
    m = 1 + i % 4; mode = modes[m]; size = sizes[m];
    win = rand() < 0.52; mmr += win ? 9.5 : -9.25;
    own = 1 + int(rand() * 4); other = win ? own - 1 : own + 1;
    folder = flat ? root : root "/" date "/" mode;
    if (!(folder in made)) { system("mkdir -p \"" folder "\""); made[folder] = 1; }
    path = sprintf("%s/%s_%s_%s_%d-%d.csv", folder, stamp, mode, win ? "WIN" : "LOSS", own, other);
    if (i % 50 == 49) { print "Date,Note\n" date ",practice" > path; close(path); continue; }
    print header > path;
    printf "%s,%s,0,Nova7,%d,2,1,3,5,1,%d,%d,%d,%g\n", stamp, mode, 200 + int(rand() * 500), win, own, win, mmr > path;
    for (p = 1; p < 2 * size; ++p) {
      team = p < size ? 0 : 1;
      name = (p % 3 == 0) ? sprintf("\"Mate, \"\"%d\"\"\"", i) : sprintf("Player%d", int(rand() * 100000));
      printf "%s,%s,%d,%s,%d,1,0,2,4,0,0,%d,%d,%g\n", stamp, mode, team, name, int(rand() * 600),
             team ? other : own, team ? 1 - win : win, 600 + int(rand() * 1200000) / 1000 > path;
    }
    close(path);
  }
}'
