/*
 * Turns a Report into one JSON text: the player and file counts, the totals, then modes, days,
 * hours and weekdays, companions, and last the records. renderJson fills a single ordered object
 * key by key and writes it out once at the end, while the helpers before it build the small values
 * it needs. The work here is choosing between a value and null and turning times, dates and
 * weekday numbers into text; the figures come ready from the report. A reader of the output
 * depends on the key names, so renaming one changes the format.
 */
#include "Json.h"

#include "ReportTexts.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace scorvane::report {
namespace {

// The ratings the player typed in for a mode, in time order.
nlohmann::ordered_json checkpointsJson(const std::vector<CheckpointPoint>& checkpoints) {
    // Starting from array() makes a mode without checkpoints give [], where a default-made value
    // would be written as null.
    auto out = nlohmann::ordered_json::array();
    for (const auto& checkpoint : checkpoints) {
        // Braces holding nothing but pairs that begin with a string become an object, so each
        // point has named members instead of being a list of lists.
        out.push_back({{"stamp", formatStamp(checkpoint.time)}, {"mmr", checkpoint.mmr}});
    }
    return out;
}

// An absent figure becomes null, so a reader can tell it from a real 0.
nlohmann::ordered_json numberOrNull(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// Shared by the modes and the teammates, which keeps the keys of both "avg" objects the same and
// in the same order.
nlohmann::ordered_json averages(const OwnAverages& own) {
    return {{"score", own.score},
            {"goals", own.goals},
            {"assists", own.assists},
            {"saves", own.saves},
            {"shots", own.shots}};
}

} // namespace

std::string renderJson(const Report& report) {
    // Ordered, so the keys read in a sensible order rather than alphabetically.
    nlohmann::ordered_json out;
    out["player"] = report.player;
    out["player_reason"] = report.why;
    out["files"] = report.files;
    out["skipped"] = report.skipped;
    out["copies"] = report.copies;
    out["skipped_folders"] = report.skippedFolders;
    const auto& total = report.total;
    out["total"] = {{"matches", total.matches},  {"wins", total.wins},
                    {"losses", total.losses},    {"no_result", total.noResult},
                    {"win_rate", total.winRate}, {"mvps", total.mvps},
                    {"goals", total.goals},      {"shots", total.shots}};
    out["modes"] = nlohmann::ordered_json::array();
    for (const auto& mode : report.modes) {
        // The averages are handed over by position, so they must stay in the order of OwnAverages'
        // members. mmrPeakTime is read only when mmrPeak has a value; otherwise the peak's stamp
        // is null like the peak itself.
        out["modes"].push_back(
            {{"mode", mode.mode},
             {"matches", mode.matches},
             {"wins", mode.wins},
             {"losses", mode.losses},
             {"no_result", mode.noResult},
             {"win_rate", mode.winRate},
             {"mvps", mode.mvps},
             {"longest_win_streak", mode.longestWinStreak},
             {"current_streak", mode.currentStreak},
             {"mmr_first", numberOrNull(mode.mmrFirst)},
             {"mmr_last", numberOrNull(mode.mmrLast)},
             {"mmr_change", numberOrNull(mode.mmrChange)},
             {"mmr_peak", numberOrNull(mode.mmrPeak)},
             {"mmr_peak_stamp", mode.mmrPeak ? nlohmann::ordered_json(formatStamp(mode.mmrPeakTime))
                                             : nlohmann::ordered_json()},
             {"mmr_source",
              mode.ratingSource == RatingSource::checkpoints ? "typed checkpoints" : "match files"},
             {"checkpoints", checkpointsJson(mode.checkpoints)},
             {"avg", averages({mode.avgScore, mode.avgGoals, mode.avgAssists, mode.avgSaves,
                               mode.avgShots})}});
    }
    out["days"] = nlohmann::ordered_json::array();
    for (const auto& day : report.days) {
        out["days"].push_back({{"date", formatDate(day.date)},
                               {"matches", day.matches},
                               {"wins", day.wins},
                               {"losses", day.losses},
                               {"no_result", day.noResult}});
    }
    // One loop writes both lists; the list's address, compared below, decides between an hour's
    // number and a weekday's name.
    for (const auto& [key, list] :
         {std::pair{"hours", &report.hours}, std::pair{"weekdays", &report.weekdays}}) {
        const bool hours = list == &report.hours;
        // The ordered object keeps its members in a vector, so a key added to out can move the
        // others. The reference is used only until the next key is added.
        auto& slots = out[key] = nlohmann::ordered_json::array();
        for (const auto& slot : *list) {
            slots.push_back({{hours ? "hour" : "weekday",
                              hours ? nlohmann::ordered_json(slot.slot)
                                    : nlohmann::ordered_json(weekdayName(slot.slot))},
                             {"matches", slot.matches},
                             {"wins", slot.wins},
                             {"losses", slot.losses},
                             {"no_result", slot.noResult},
                             {"win_rate", slot.winRate}});
        }
    }
    for (const auto& [key, companions] :
         {std::pair{"teammates", &report.teammates}, std::pair{"opponents", &report.opponents}}) {
        const bool teammates = companions == &report.teammates;
        auto& list = out[key] = nlohmann::ordered_json::array();
        for (const auto& companion : *companions) {
            // The reference is good until the next emplace_back, which may move the entries; the
            // averages are added before that.
            auto& entry =
                list.emplace_back(nlohmann::ordered_json{{"name", companion.name},
                                                         {"matches", companion.matches},
                                                         {"wins", companion.wins},
                                                         {"losses", companion.losses},
                                                         {"no_result", companion.noResult}});
            // Opponents have the same counts but no "avg" key at all, not even a null one.
            if (teammates) {
                entry["avg"] = averages(companion.own);
            }
        }
    }
    const auto& records = report.records;
    // This reference lasts to the end of the function because no further key is added to out after
    // "records".
    auto& best = out["records"] = nlohmann::ordered_json::object();
    for (const auto& [key, record] :
         {std::pair{"score", &records.score}, std::pair{"goals", &records.goals},
          std::pair{"assists", &records.assists}, std::pair{"saves", &records.saves},
          std::pair{"shots", &records.shots}}) {
        // record points to an optional: an empty one keeps its key with null, so all five keys are
        // present in each report.
        best[key] = *record ? nlohmann::ordered_json{{"value", (*record)->value},
                                                     {"stamp", formatStamp((*record)->time)},
                                                     {"mode", (*record)->mode}}
                            : nlohmann::ordered_json();
    }
    // With a longest streak of 0 there is no first or last match to date, so both ends are null
    // while the value stays 0.
    const auto stampOrNull = [&](MatchTime time) {
        return records.winStreak > 0 ? nlohmann::ordered_json(formatStamp(time))
                                     : nlohmann::ordered_json();
    };
    best["win_streak"] = {{"value", records.winStreak},
                          {"from", stampOrNull(records.winStreakFrom)},
                          {"to", stampOrNull(records.winStreakTo)}};
    // Names are whatever bytes the game gave; broken UTF-8 becomes U+FFFD instead of failing.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace scorvane::report
