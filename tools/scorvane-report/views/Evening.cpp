/*
 * Builds the page a player keeps open during an evening of play, and the JSON that fills it.
 * renderEvening joins fixed pieces of HTML, style and script around a rating form; the page then
 * fetches its own data and asks again for tonight's whenever /events reports something. matchJson
 * turns one parsed match into an object, and tonightJson sets finished objects of that kind into
 * one answer without parsing them again. The functions keep nothing between calls. What ties them
 * together is names: the keys written here are the ones the script reads, and the ids in the
 * markup are the ones it looks up, so each pair has to change together.
 */
#include "Evening.h"

#include "MatchList.h"

#include "season/Report.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

namespace scorvane::report {
namespace {

using Json = nlohmann::ordered_json;

// Writes any JSON value as text on one line. Player names come out of match files and may hold
// bytes that are not well-formed UTF-8, for which the library's default is to throw. Passing them
// through here keeps one odd name from costing the whole answer.
std::string dumped(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Long names wrap rather than widen the page; tables too wide for a phone scroll in their own
// box. The page's own scroll anchoring is off: the script keeps what the player reads in
// place itself when tonight grows above it. The rating form is sized in whole pixels, so that
// what lies below it does not sit between two pixels, where whole-pixel scrolling moves it by
// one.
constexpr std::string_view kStyle =
    R"(html{overflow-anchor:none}
body{font-family:system-ui,sans-serif;margin:1rem auto;max-width:84rem;padding:0 1rem;color:#1d2330;background:#fafbfc;overflow-wrap:anywhere}
h1{font-size:1.5rem;margin:.2rem 0}h2{font-size:1.2rem;margin-top:1.6rem}
header{display:flex;flex-wrap:wrap;gap:.4rem 1.2rem;align-items:baseline}
.game-state{font-size:.9rem;color:#5c6370}.game-state.connected{color:#1f7a3a}
.overlay-address{display:flex;flex-wrap:wrap;gap:.4rem;align-items:baseline;font-size:.9rem;min-width:0}
.overlay-address code{background:#eef1f5;padding:.1rem .3rem;border-radius:.2rem}
button{font:inherit;font-size:.9rem;padding:.2rem .7rem;cursor:pointer}
.record{font-size:1.1rem;margin:.4rem 0}.record strong{font-size:1.4rem}
.table-scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;margin:.4rem 0;font-size:.88rem;font-variant-numeric:tabular-nums}
th,td{padding:.25rem .55rem;border-bottom:1px solid #dde1e7;text-align:right}
th:first-child,td:first-child{text-align:left}thead th{background:#eef1f5}
ol.matches{list-style:none;padding:0;margin:.4rem 0}
ol.matches>li{border-bottom:1px solid #dde1e7}
summary{cursor:pointer;padding:.35rem 0;display:flex;flex-wrap:wrap;gap:.2rem .8rem;align-items:baseline}
summary::-webkit-details-marker{display:none}
.time{color:#5c6370;font-variant-numeric:tabular-nums}
.result{font-weight:600}.result.win{color:#1f7a3a}.result.loss{color:#b3261e}.result.no_result{color:#5c6370}
.score{font-variant-numeric:tabular-nums;font-weight:600}
.figures{font-variant-numeric:tabular-nums}.mvp{background:#f3d35b;border-radius:.2rem;padding:0 .3rem;font-size:.8rem}
.mates{color:#5c6370}
.file{font-size:.8rem;color:#5c6370;margin:.3rem 0}
.rows{padding:0 0 .6rem}.rows h4{margin:.4rem 0 0;font-size:.9rem}
.note{color:#5c6370;font-size:.9rem}
.filters{display:flex;flex-wrap:wrap;gap:.5rem 1rem;align-items:baseline}
.filters input{font:inherit;font-size:.9rem;max-width:100%}
.rating-now:empty{display:none}
.rating-form{display:flex;flex-wrap:wrap;align-items:center;gap:6px 12px;margin:6px 0}
.rating-form label{display:flex;align-items:center;gap:6px}
.rating-form select,.rating-form input,.rating-form button{box-sizing:border-box;height:28px;font:inherit;font-size:.9rem}
.rating-form input{width:7rem}
.rating-answer{line-height:28px;font-size:.9rem;color:#5c6370}
)";

// The page down to tonight's record. The section "tonight" is left open here because the rating
// form belongs inside it; kBodyAfterForm closes it, so the two pieces only make sound HTML
// together and in this order. The texts for the game and the record are what is seen until the
// script has its first answers.
constexpr std::string_view kBody = R"(<header>
<h1>Scorvane</h1>
<p id="game" class="game-state">Waiting for the game</p>
<p class="overlay-address">Overlay for OBS: <code id="overlay-address"></code>
<button id="copy" type="button">Copy the overlay's address</button>
<span id="copy-state" class="note" role="status"></span></p>
</header>
<main>
<section id="tonight" aria-live="polite">
<h2>Tonight</h2>
<div id="record"><p class="note">No match yet tonight.</p></div>
)";

// Tonight's matches and every match, below the rating form.
constexpr std::string_view kBodyAfterForm = R"(<ol id="tonight-matches" class="matches"></ol>
</section>
<section id="every-match">
<h2>Every match</h2>
<form id="filters" class="filters">
<label>Game mode <input id="mode" name="mode" list="modes" autocomplete="off"></label>
<datalist id="modes"></datalist>
<label>Name <input id="name" name="name" autocomplete="off" placeholder="teammate or opponent"></label>
</form>
<p id="list-note" class="note" role="status"></p>
<ol id="match-list" class="matches"></ol>
<button id="older" type="button" hidden>Older matches</button>
</section>
<p><a href="/season">The season: every game mode, day, teammate and opponent</a></p>
</main>
)";

// Every text from a file is set with textContent: a name never becomes markup.
constexpr std::string_view kScript = R"(<script>
(function () {
  'use strict';
  function byId(id) { return document.getElementById(id); }
  function el(tag, kind, text) {
    var node = document.createElement(tag);
    if (kind) { node.className = kind; }
    if (text !== undefined && text !== null) { node.textContent = String(text); }
    return node;
  }
  var overlay = location.origin + '/overlay';
  byId('overlay-address').textContent = overlay;

  // The clipboard first; where it is refused, the address selected and copied as a user would.
  function copied(done) {
    var button = byId('copy');
    button.dataset.copied = done ? 'yes' : 'no';
    byId('copy-state').textContent = done ? 'Copied' : 'Select the address and copy it';
  }
  function copyBySelection() {
    var range = document.createRange();
    range.selectNodeContents(byId('overlay-address'));
    var selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    try { return document.execCommand('copy'); } catch (e) { return false; }
  }
  byId('copy').addEventListener('click', function () {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(overlay).then(function () { copied(true); },
        function () { copied(copyBySelection()); });
    } else {
      copied(copyBySelection());
    }
  });

  var modesSeen = {};
  function noteMode(mode) {
    if (typeof mode !== 'string' || modesSeen[mode]) { return; }
    modesSeen[mode] = true;
    var option = document.createElement('option');
    option.value = mode;
    byId('modes').appendChild(option);
  }

  var resultWords = { win: 'Won', loss: 'Lost', no_result: 'No result' };
  function ownRow(match) {
    if (match.own_team === null || match.own_team === undefined) { return null; }
    var team = match.teams.filter(function (t) { return t.team === match.own_team; })[0];
    return team || null;
  }
  function rowsTable(team) {
    var wrap = el('div', 'table-scroll');
    var table = el('table', 'team');
    var head = el('thead');
    var line = el('tr');
    ['Name', 'Score', 'Goals', 'Assists', 'Saves', 'Shots', 'Damage', 'MVP', 'Win', 'MMR']
      .forEach(function (title) { var th = el('th', null, title); th.scope = 'col'; line.appendChild(th); });
    head.appendChild(line);
    table.appendChild(head);
    var body = el('tbody');
    team.players.forEach(function (p) {
      var tr = el('tr');
      var name = el('th', 'name', p.name);
      name.scope = 'row';
      tr.appendChild(name);
      [p.score, p.goals, p.assists, p.saves, p.shots, p.damage, p.mvp ? 'MVP' : '', p.win, p.mmr]
        .forEach(function (value) { tr.appendChild(el('td', null, value)); });
      body.appendChild(tr);
    });
    table.appendChild(body);
    wrap.appendChild(table);
    return wrap;
  }
  function rows(match) {
    var box = el('div', 'rows');
    box.appendChild(el('p', 'file', match.file));
    match.teams.forEach(function (team) {
      var title = (team.team === 0 ? 'Blue' : team.team === 1 ? 'Orange' : 'Team ' + team.team) +
        ', ' + team.score + (team.team === match.own_team ? ' (your team)' : '');
      box.appendChild(el('h4', null, title));
      box.appendChild(rowsTable(team));
    });
    return box;
  }
  // One line per match; its rows are drawn when it is first opened.
  function matchItem(match, key) {
    noteMode(match.mode);
    var item = el('li', 'match');
    item.dataset.key = key;
    var details = el('details');
    var summary = el('summary');
    summary.appendChild(el('span', 'time', match.time));
    summary.appendChild(el('span', 'mode', match.mode));
    var own = ownRow(match);
    var other = match.teams.filter(function (t) { return own === null || t.team !== own.team; })[0];
    if (match.result) {
      summary.appendChild(el('span', 'result ' + match.result, resultWords[match.result] || match.result));
    }
    var scores = own ? [own.score, other ? other.score : '?'] :
      match.teams.map(function (t) { return t.score; });
    summary.appendChild(el('span', 'score', scores.join('\u2013')));
    if (own) {
      var me = own.players.filter(function (p) { return p.name === match.player; })[0];
      if (me) {
        summary.appendChild(el('span', 'figures', me.goals + ' G, ' + me.assists + ' A, ' +
          me.saves + ' Sv, ' + me.shots + ' Sh'));
        if (me.mvp) { summary.appendChild(el('span', 'mvp', 'MVP')); }
      }
      var mates = own.players.filter(function (p) { return p !== me; }).map(function (p) { return p.name; });
      if (mates.length) { summary.appendChild(el('span', 'mates', 'with ' + mates.join(', '))); }
    }
    details.appendChild(summary);
    details.addEventListener('toggle', function () {
      if (details.open && !details.querySelector('.rows')) { details.appendChild(rows(match)); }
    });
    item.appendChild(details);
    return item;
  }
  function withPlayer(match, player) {
    match.player = player;
    return match;
  }

  // What the player reads stays where it is: the first thing on screen is found before the
  // change and the page scrolled by as much as it moved.
  function keepInPlace(change) {
    var candidates = document.querySelectorAll('header, #record, #tonight-matches > li, #every-match, #every-match li');
    var anchor = null, top = 0;
    for (var i = 0; i < candidates.length; ++i) {
      var box = candidates[i].getBoundingClientRect();
      if (box.bottom > 0) { anchor = candidates[i]; top = box.top; break; }
    }
    change();
    if (anchor && anchor.isConnected) {
      var moved = anchor.getBoundingClientRect().top - top;
      if (moved !== 0) { window.scrollBy(0, moved); }
    }
  }

  function streakText(streak) {
    return streak > 0 ? 'W' + streak : streak < 0 ? 'L' + (-streak) : '';
  }
  function signed(value) {
    if (value === null || value === undefined) { return ''; }
    return (value > 0 ? '+' : value < 0 ? '\u2212' : '\u00b1') + Math.abs(value);
  }
  // A figure from the ratings the player typed says so: no one takes it for the game's.
  function typed(mode, figure) {
    return figure !== '' && mode.mmr_source === 'typed checkpoints' ? figure + ' typed' : figure;
  }
  function record(latest) {
    var box = el('div');
    var session = latest && latest.session;
    if (!session || !session.matches) {
      box.appendChild(el('p', 'note', 'No match yet tonight.'));
      return box;
    }
    var line = el('p', 'record');
    line.appendChild(el('strong', 'wins', session.wins));
    line.appendChild(document.createTextNode(session.wins === 1 ? ' win, ' : ' wins, '));
    line.appendChild(el('strong', 'losses', session.losses));
    line.appendChild(document.createTextNode(session.losses === 1 ? ' loss' : ' losses'));
    if (session.no_result) {
      line.appendChild(document.createTextNode(', '));
      line.appendChild(el('strong', 'no-result', session.no_result));
      line.appendChild(document.createTextNode(' without a result'));
    }
    box.appendChild(line);
    var wrap = el('div', 'table-scroll');
    var table = el('table', 'modes');
    var head = el('tr');
    ['Game mode', 'Matches', 'Wins', 'Losses', 'No result', 'Streak', 'Rating', 'Change', 'Last 10']
      .forEach(function (title) { var th = el('th', null, title); th.scope = 'col'; head.appendChild(th); });
    var thead = el('thead');
    thead.appendChild(head);
    table.appendChild(thead);
    var body = el('tbody');
    session.modes.forEach(function (mode) {
      noteMode(mode.mode);
      var tr = el('tr');
      var name = el('th', null, mode.mode);
      name.scope = 'row';
      tr.appendChild(name);
      [mode.matches, mode.wins, mode.losses, mode.no_result, streakText(mode.current_streak),
       typed(mode, mode.mmr_now === null ? '' : mode.mmr_now), typed(mode, signed(mode.mmr_change)),
       mode.last10]
        .forEach(function (value) { tr.appendChild(el('td', null, value)); });
      body.appendChild(tr);
    });
    table.appendChild(body);
    wrap.appendChild(table);
    box.appendChild(wrap);
    return box;
  }

  // Tonight's list changes by the matches that came or went: an open match stays open.
  function showTonight(tonight) {
    keepInPlace(function () {
      var box = byId('record');
      box.replaceChildren(record(tonight.latest));
      var list = byId('tonight-matches');
      var have = {};
      Array.prototype.forEach.call(list.children, function (item) { have[item.dataset.key] = item; });
      var wanted = tonight.matches.map(function (match) {
        var key = JSON.stringify(match);
        var item = have[key] || matchItem(withPlayer(match, tonight.player), key);
        delete have[key];
        return item;
      });
      Object.keys(have).forEach(function (key) { have[key].remove(); });
      wanted.forEach(function (item, at) {
        if (list.children[at] !== item) { list.insertBefore(item, list.children[at] || null); }
      });
    });
  }

  var busy = false, again = false;
  function refresh() {
    if (busy) { again = true; return; }
    busy = true;
    fetch('/tonight.json', { cache: 'no-store' })
      .then(function (response) { return response.ok ? response.json() : null; })
      .then(function (tonight) { if (tonight) { showTonight(tonight); } })
      .catch(function () {})
      .then(function () {
        busy = false;
        if (again) { again = false; refresh(); }
      });
  }

  function showGame(state) {
    var line = byId('game');
    line.className = 'game-state' + (state === 'connected' ? ' connected' : '');
    line.textContent = state === 'connected' ? 'The game is connected' :
      state === 'away' ? 'Scorvane is not answering; trying again' : 'Waiting for the game';
    line.dataset.state = state;
  }
  var gameTold = false;
  function gameState() {
    fetch('/game.json', { cache: 'no-store' })
      .then(function (response) { return response.ok ? response.json() : null; })
      .then(function (game) { if (game && !gameTold) { showGame(game.connected ? 'connected' : 'waiting'); } })
      .catch(function () {});
  }

  // A rating typed in the form comes this way too: the watch sends the latest match again once
  // it has read ratings.csv, which is after the form's own "scorvane:ratings".
  var events = new EventSource('/events');
  events.onmessage = refresh;
  events.addEventListener('missed', refresh);
  events.addEventListener('game', function (event) {
    gameTold = true;
    showGame(event.data === 'connected' ? 'connected' : 'waiting');
  });
  // Opened again after the program restarted: the session and the game may have moved on.
  events.onopen = function () { gameTold = false; gameState(); refresh(); };
  events.onerror = function () { showGame('away'); };

  // Every match: a page at a time, older ones on request; a change of filter starts again.
  var list = { next: null, asked: 0 };
  function loadMatches(fresh) {
    var asked = ++list.asked;
    var query = [];
    var mode = byId('mode').value, name = byId('name').value;
    if (mode) { query.push('mode=' + encodeURIComponent(mode)); }
    if (name) { query.push('name=' + encodeURIComponent(name)); }
    if (!fresh && list.next) { query.push('before=' + encodeURIComponent(list.next)); }
    byId('older').disabled = true;
    fetch('/matches.json' + (query.length ? '?' + query.join('&') : ''), { cache: 'no-store' })
      .then(function (response) {
        return response.ok ? response.json() : response.text().then(function (why) { throw new Error(why); });
      })
      .then(function (page) {
        if (asked !== list.asked) { return; }
        var shown = byId('match-list');
        if (fresh) { shown.replaceChildren(); }
        page.matches.forEach(function (match) {
          shown.appendChild(matchItem(withPlayer(match, page.player), match.file));
        });
        list.next = page.next;
        byId('older').hidden = page.next === null;
        byId('list-note').textContent = shown.children.length ? '' :
          (mode || name ? 'No match of this game mode and name.' : 'No match file yet.');
      })
      .catch(function (failure) {
        if (asked !== list.asked) { return; }
        byId('list-note').textContent = 'The list cannot be shown: ' + failure.message;
      })
      .then(function () { byId('older').disabled = false; });
  }
  var typing = 0;
  function filtered() {
    clearTimeout(typing);
    typing = setTimeout(function () { loadMatches(true); }, 250);
  }
  byId('mode').addEventListener('input', filtered);
  byId('name').addEventListener('input', filtered);
  byId('filters').addEventListener('submit', function (event) { event.preventDefault(); loadMatches(true); });
  byId('older').addEventListener('click', function () { loadMatches(false); });
  loadMatches(true);
})();
</script>
)";

} // namespace

// Puts the page together from top to bottom. No match data goes in: the lists start empty and the
// script fills them, so the result depends on ratingForm alone. The form is inserted exactly as
// given, without escaping, so it has to be finished HTML in which any text from a file or a user
// is already escaped.
std::string renderEvening(std::string_view ratingForm) {
    // The charset is declared ahead of any text that needs it. The viewport line makes a phone lay
    // the page out at its own width; without it the phone would take a desktop width and shrink
    // the result, and the wrapping set up in the style would hardly come into play.
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                      "<title>Scorvane</title>\n<style>\n";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n";
    out += kBody;
    // Nothing may be written between this tag and the form, not even a line break. The style hides
    // the box with ":empty", which holds only while it has no content at all, so an empty
    // ratingForm leaves no gap on the page.
    out += "<div id=\"rating-now\" class=\"rating-now\">";
    out += ratingForm;
    out += "</div>\n";
    out += kBodyAfterForm;
    // The script comes after the markup because it runs as soon as the browser reaches it and
    // looks up elements such as "overlay-address" and "copy" at once. Placed in the head it would
    // get null for them and stop at the first use, leaving the page without lists or events.
    out += kScript;
    out += "</body>\n</html>\n";
    return out;
}

// One match as a JSON object, seen from the given player's side. It goes over the rows twice:
// first to find the player's own row and whether anyone won, then to group the rows by team. The
// same match should give the same text each time, since the script recognises tonight's matches by
// their whole content: if a field changes, the old entry is removed and a new, closed one drawn,
// even if the player had it open.
std::string matchJson(const ReadMatch& match, std::string_view file,
                      const std::optional<std::string>& player) {
    // Names and ratings are kept as offsets into match.text, and this cuts them out without
    // copying. The views last only as long as the match does. An offset past the end of the text
    // makes substr throw, while a length that runs over is cut at the end.
    const auto text = [&match](std::uint32_t offset, std::uint32_t length) {
        return std::string_view(match.text).substr(offset, length);
    };
    // Points into match.players, which is not changed here, so it stays valid to the end. It stays
    // null both when no player is given and when the player has no row in this match.
    const PlayerLine* own = nullptr;
    bool decided = false;
    // The loop does not stop at the player's row, because a win may stand further down. With rows
    // A (no win) and B (win) and the player A, own is set at the first row but decided turns true
    // only at the second; stopping early would make the match look as if nobody had won.
    for (const auto& line : match.players) {
        decided = decided || line.stats.win;
        // The name has to match byte for byte, including upper and lower case. If two rows carry
        // the same name, the first one counts. The test of player comes before *player, which must
        // not be read when it is empty.
        if (own == nullptr && player && text(line.nameOffset, line.nameLength) == *player) {
            own = &line;
        }
    }
    // Starts as null and becomes an object with the first key. This JSON type keeps keys in the
    // order they are added, so the order of the lines below is the order in the text.
    Json out;
    // Besides being shown above the rows, the file name is the key the script gives an entry in
    // the list of every match.
    out["file"] = file;
    out["time"] = readableTime(match.time);
    out["mode"] = match.mode();
    // Null stands for "not known" in both fields. It cannot be 0 for the team, since 0 is a real
    // team, the one the page calls Blue. On null the script leaves out the result word and the
    // player's figures and shows the scores of all teams in order.
    if (own == nullptr) {
        out["result"] = nullptr;
        out["own_team"] = nullptr;
    } else {
        // Both flags are needed: a row without a win does not say by itself whether somebody else
        // won.
        const auto outcome = outcomeOf(own->stats.win, decided);
        // These three words are more than labels: the script looks up the wording shown by them
        // and also uses them as class names, which the style colours. A new or renamed one needs a
        // change in all three places. An outcome that is neither a win nor a loss falls through to
        // "no_result".
        out["result"] = outcome == Outcome::win    ? "win"
                        : outcome == Outcome::loss ? "loss"
                                                   : "no_result";
        out["own_team"] = own->stats.team;
    }
    // Each team once, in its number's order, with its rows in the file's order.
    std::map<std::int32_t, Json> teams;
    // Rows may come with the teams mixed. For rows of teams 1, 0, 1 the map ends with team 0
    // holding the second row and team 1 holding the first and third, so the page lists team 0
    // first whatever the file's order.
    for (const auto& line : match.players) {
        const auto& stats = line.stats;
        auto& team = teams[stats.team];
        // Indexing the map adds a null value for a team not met before, so null marks its first
        // row and the head is written once. The team's score is therefore taken from that first
        // row; the scores in its later rows are not looked at.
        if (team.is_null()) {
            team["team"] = stats.team;
            team["score"] = stats.teamScore;
            team["players"] = Json::array();
        }
        // The library reads a braced list as an object only if each entry is a pair that begins
        // with a string; one entry of another shape would turn the whole row into an array. The
        // script tests mvp but prints win as it stands, hence true or false for the one and 1 or 0
        // for the other. The rating stays text just as the file has it, so an empty one remains
        // empty instead of becoming 0.
        team["players"].push_back({{"name", text(line.nameOffset, line.nameLength)},
                                   {"score", stats.score},
                                   {"goals", stats.goals},
                                   {"assists", stats.assists},
                                   {"saves", stats.saves},
                                   {"shots", stats.shots},
                                   {"damage", stats.damage},
                                   {"mvp", stats.mvp != 0},
                                   {"win", stats.win ? 1 : 0},
                                   {"mmr", text(line.ratingOffset, line.ratingLength)}});
    }
    // Set before the loop so that a match without rows still has an empty list. The script calls
    // filter and map on teams without checking, and would fail on a missing value.
    out["teams"] = Json::array();
    // The map is not used after this, so each team is moved out of it instead of copied with all
    // its rows.
    for (auto& [number, team] : teams) {
        out["teams"].push_back(std::move(team));
    }
    return dumped(out);
}

// The answer behind tonight's part of the page: the player, the latest session line and the
// matches. latestLine and each entry of matches must already be complete JSON, since they are
// joined in as they are. One broken piece makes the whole answer unreadable for the browser; the
// script then ignores it and the page keeps showing what it had.
std::string tonightJson(const std::optional<std::string>& player, std::string_view latestLine,
                        const std::vector<std::string>& matches) {
    std::string out = "{\"player\":";
    // The name is the one plain text among the arguments, so it alone is turned into JSON here,
    // which adds the quotes and escapes any quote or backslash inside it. The script attaches this
    // name to each match to find the player's own row.
    out += player ? dumped(Json(*player)) : std::string("null");
    out += ",\"latest\":";
    // An empty line would leave nothing after the colon, which is not valid JSON. Null takes its
    // place, and the script shows it as no match yet tonight.
    out += latestLine.empty() ? std::string_view("null") : latestLine;
    out += ",\"matches\":[";
    for (std::size_t at = 0; at < matches.size(); ++at) {
        // The comma goes before each entry but the first, so no entries give [] and two give
        // [a,b], with none left over at the end. The page lists the matches in the order they have
        // here.
        out += at == 0 ? "" : ",";
        out += matches[at];
    }
    out += "]}";
    return out;
}

} // namespace scorvane::report
